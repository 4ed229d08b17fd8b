#include <gtest/gtest.h>

#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

TEST(Vectors, SaveReplaceAndRestore) {
    TestMachine t;
    pc::FarPtr old = pc::getVector(0x60);
    int calls = 0;
    pc::FarPtr mine = pc::installCode([&](pc::Regs& r) {
        ++calls;
        r.ax = 0x1234;
    });
    pc::setVector(0x60, mine);
    EXPECT_EQ(pc::getVector(0x60), mine);
    // The table is real memory at 0000:0000.
    EXPECT_EQ(pc::peekw(pc::FarPtr{0, 0x60 * 4}), mine.offset);
    EXPECT_EQ(pc::peekw(pc::FarPtr{0, 0x60 * 4 + 2}), mine.segment);
    pc::Regs r;
    pc::intr(0x60, r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.ax, 0x1234);
    pc::setVector(0x60, old);
    pc::Regs r2;
    pc::intr(0x60, r2);
    EXPECT_EQ(calls, 1);
}

TEST(Vectors, SignatureBesideResidentCodeReadsBack) {
    TestMachine t;
    uint16_t seg = pc::allocateResidentSegment(0x100);
    ASSERT_NE(seg, 0);
    const char sig[] = "FMDRV";
    for (int i = 0; i < 5; ++i) pc::pokeb(pc::FarPtr{seg, uint16_t(0x103 + i)}, uint8_t(sig[i]));
    pc::installCodeAt(pc::FarPtr{seg, 0x200}, [](pc::Regs& r) { r.ax = 7; });
    pc::setVector(0x80, pc::FarPtr{seg, 0x200});
    pc::FarPtr v = pc::getVector(0x80);
    std::string read;
    for (int i = 0; i < 5; ++i) read += char(pc::peekb(pc::FarPtr{v.segment, uint16_t(0x103 + i)}));
    EXPECT_EQ(read, "FMDRV");
}

TEST(Pic, MaskingPriorityAndEndOfInterrupt) {
    TestMachine t;
    auto& m = t.machine();
    std::vector<int> seen;
    auto handlerFor = [&](int line) {
        return pc::installCode([&seen, line](pc::Regs&) { seen.push_back(line); });
    };
    pc::setVector(0x0D, handlerFor(5));  // IRQ 5
    pc::setVector(0x0B, handlerFor(3));  // IRQ 3
    pc::setVector(0x72, handlerFor(10)); // IRQ 10 on the slave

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

TEST(Timer, TickCountFollowsTheVirtualClock) {
    pc::MachineConfig config;
    config.startSeconds = 0;
    TestMachine t(config);
    pc::FarPtr ticks{0x40, 0x6C};
    EXPECT_EQ(pc::peekd(ticks), 0u);
    t.machine().advance(65536ull * 10);
    EXPECT_EQ(pc::peekd(ticks), 10u);
    // Every poll moves time on by one quantum: 1024 polls make a tick.
    for (int i = 0; i < 1024; ++i) t.machine().poll();
    EXPECT_EQ(pc::peekd(ticks), 11u);
}

TEST(Timer, MidnightWraps) {
    pc::MachineConfig config;
    config.startSeconds = 23 * 3600 + 59 * 60 + 59;
    TestMachine t(config);
    pc::FarPtr ticks{0x40, 0x6C};
    uint32_t start = pc::peekd(ticks);
    EXPECT_EQ(start, uint32_t(uint64_t(86399) * pc::kPitHz / 65536));
    t.machine().advance(65536ull * (pc::kTicksPerDay - start));
    EXPECT_EQ(pc::peekd(ticks), 0u);
    EXPECT_EQ(pc::peekb(pc::FarPtr{0x40, 0x70}), 1);
    pc::Regs r;  // int 1Ah 00h reports and clears the midnight flag
    pc::intr(0x1A, r);
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ(pc::peekb(pc::FarPtr{0x40, 0x70}), 0);
}

TEST(Timer, ReprogrammedRateDrivesInterruptEight) {
    pc::MachineConfig config;
    config.startSeconds = 0;
    TestMachine t(config);
    int fast = 0;
    pc::FarPtr bios = pc::getVector(0x08);
    pc::setVector(0x08, pc::installCode([&](pc::Regs& r) {
        ++fast;
        if (fast % 4 == 0) pc::callFar(bios, r);  // the BIOS gets every fourth tick
        else pc::outb(0x20, 0x20);
    }));
    pc::outb(0x43, 0x36);
    pc::outb(0x40, 0x00);
    pc::outb(0x40, 0x40);  // 16384: four times the BIOS rate
    t.machine().advance(65536ull * 5);
    EXPECT_EQ(fast, 20);
    EXPECT_EQ(pc::peekd(pc::FarPtr{0x40, 0x6C}), 5u);
}
