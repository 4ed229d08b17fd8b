#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

TEST(Pic, MaskingPriorityAndEndOfInterrupt) {
    TestMachine t;
    auto& m = t.machine();
    std::vector<int> seen;
    auto handlerFor = [&](int line) { return pc::installCode([&seen, line](pc::Regs&) { seen.push_back(line); }); };
    pc::setVector(0x0D, handlerFor(5));   // IRQ 5
    pc::setVector(0x0B, handlerFor(3));   // IRQ 3
    pc::setVector(0x72, handlerFor(10));  // IRQ 10 on the slave

    uint8_t master = pc::inb(0x21);
    EXPECT_TRUE(master & 0x20);  // line 5 masked as the BIOS leaves it
    m.raiseIrq(5);
    m.deliverInterrupts();
    EXPECT_TRUE(seen.empty());
    pc::outb(0x21, uint8_t(master & ~0x20));  // unmasking delivers the pending request
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 5);

    // Without an end of interrupt, line 5 stays in service and blocks itself and line 7...
    m.raiseIrq(5);
    m.deliverInterrupts();
    EXPECT_EQ(seen.size(), 1u);
    // ...but a more urgent line gets through.
    pc::outb(0x21, uint8_t(pc::inb(0x21) & ~0x08));
    m.raiseIrq(3);
    m.deliverInterrupts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], 3);
    pc::outb(0x20, 0x20);  // ends line 3
    pc::outb(0x20, 0x20);  // ends line 5, the pending 5 comes in
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], 5);
    pc::outb(0x20, 0x20);

    // The slave: line 10 needs both its own mask bit and the cascade open.
    pc::outb(0xA1, uint8_t(pc::inb(0xA1) & ~0x04));
    m.raiseIrq(10);
    m.deliverInterrupts();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3], 10);
    pc::outb(0xA0, 0x20);
    pc::outb(0x20, 0x20);
}

TEST(Pic, InterruptsWaitForSti) {
    TestMachine t;
    int calls = 0;
    pc::setVector(0x0D, pc::installCode([&](pc::Regs&) {
                      ++calls;
                      pc::outb(0x20, 0x20);
                  }));
    pc::outb(0x21, uint8_t(pc::inb(0x21) & ~0x20));
    pc::disableInterrupts();
    t.machine().raiseIrq(5);
    t.machine().deliverInterrupts();
    EXPECT_EQ(calls, 0);
    pc::enableInterrupts();
    EXPECT_EQ(calls, 1);
}
