#include <gtest/gtest.h>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

pc::MachineConfig card(uint16_t port = 0x220) {
    pc::MachineConfig c;
    c.soundBlaster = {true, port, 5, 1};
    return c;
}

}  // namespace

TEST(Dsp, ResetAnswersAaAfterAMoment) {
    TestMachine t(card());
    pc::outb(0x226, 1);
    pc::outb(0x226, 0);
    t.machine().advance(200);
    EXPECT_TRUE(pc::inb(0x22E) & 0x80);
    EXPECT_EQ(pc::inb(0x22A), 0xAA);
    EXPECT_FALSE(pc::inb(0x22E) & 0x80);  // nothing more to read
    // Version 2.01.
    pc::outb(0x22C, 0xE1);
    EXPECT_EQ(pc::inb(0x22A), 0x02);
    EXPECT_EQ(pc::inb(0x22A), 0x01);
}

TEST(Dsp, WriteBusyBitShowsAfterEachByte) {
    TestMachine t(card());
    EXPECT_FALSE(pc::inb(0x22C) & 0x80);
    pc::outb(0x22C, 0xD1);
    EXPECT_TRUE(pc::inb(0x22C) & 0x80);
    EXPECT_FALSE(pc::inb(0x22C) & 0x80);
}

TEST(Dsp, AbsentCardAnswersNothing) {
    TestMachine t(card(0x240));
    for (uint16_t p = 0x220; p <= 0x22F; ++p) EXPECT_EQ(pc::inb(p), 0xFF) << p;
    pc::MachineConfig none;
    none.soundBlaster.present = false;
    TestMachine u(none);
    for (uint16_t p : {0x226, 0x22A, 0x22C, 0x22E, 0x388}) EXPECT_EQ(pc::inb(p), 0xFF) << p;
}

TEST(Dsp, InterruptWaitsForItsAcknowledge) {
    TestMachine t(card());
    int seen = 0;
    pc::setVector(0x0D, pc::installCode([&](pc::Regs&) {
                      ++seen;
                      pc::outb(0x20, 0x20);
                  }));
    pc::outb(0x21, pc::inb(0x21) & ~0x20);
    pc::outb(0x22C, 0xF2);
    EXPECT_EQ(seen, 1);
    pc::outb(0x22C, 0xF2);  // not acknowledged: the line is still up
    EXPECT_EQ(seen, 1);
    pc::inb(0x22E);
    pc::outb(0x22C, 0xF2);
    EXPECT_EQ(seen, 2);
}

// Channel 1 playing a 4 KiB ring: the count read through the flip-flop goes down
// by one a byte at the DSP's rate, and the interrupt comes after each block.
TEST(Dma, CountFollowsTheDspAndInterruptsEachBlock) {
    TestMachine t(card());
    // The DMA reads a heap block at 1000:0000, behind one that fills the heap below it.
    ASSERT_TRUE(pc::heapAllocate(0x10000 - 0x6000));
    ASSERT_EQ(pc::heapAllocate(0x1000).address, (pc::FarPtr{0x1000, 0}));
    int interrupts = 0;
    pc::setVector(0x0D, pc::installCode([&](pc::Regs&) {
                      ++interrupts;
                      pc::inb(0x22E);
                      pc::outb(0x20, 0x20);
                  }));
    pc::outb(0x21, pc::inb(0x21) & ~0x20);
    pc::outb(0x0A, 5);
    pc::outb(0x0C, 0);
    pc::outb(0x0B, 0x59);
    pc::outb(0x02, 0x00);
    pc::outb(0x02, 0x00);
    pc::outb(0x83, 0x01);  // 10000h
    pc::outb(0x03, 0xFF);
    pc::outb(0x03, 0x0F);
    pc::outb(0x0A, 1);
    for (uint8_t b : {0xD1, 0x40, 0xA5, 0x48, 0xFF, 0x03, 0x1C}) pc::outb(0x22C, b);  // 1 KiB blocks
    uint64_t start = t.machine().now();
    auto count = [] {
        uint8_t low = pc::inb(0x03);
        return uint16_t(low | pc::inb(0x03) << 8);
    };
    EXPECT_EQ(count(), 0x0FFF);
    // 100 bytes at 91 us each.
    t.machine().advance(start + uint64_t(100) * 91 * pc::kPitHz / 1000000 + 20 - t.machine().now());
    uint16_t c = count();
    EXPECT_GE(c, 0x0FFF - 101);
    EXPECT_LE(c, 0x0FFF - 100);
    EXPECT_EQ(interrupts, 0);
    t.machine().advance(uint64_t(1024) * 91 * pc::kPitHz / 1000000);
    EXPECT_EQ(interrupts, 1);
    t.machine().advance(uint64_t(3 * 1024) * 91 * pc::kPitHz / 1000000);
    EXPECT_EQ(interrupts, 4);
    c = count();  // round the 4 KiB once: auto-initialised
    EXPECT_GE(c, 0x0FFF - 102);
    EXPECT_LE(c, 0x0FFF - 99);
    // Paused, the count stands still.
    pc::outb(0x22C, 0xD0);
    c = count();
    t.machine().advance(10000);
    EXPECT_EQ(count(), c);
}

// The detection of the FM chip by its timer, at 388h and at the card's base + 8.
TEST(Opl, TimerOneSetsTheStatusBits) {
    TestMachine t(card());
    for (uint16_t base : {uint16_t(0x388), uint16_t(0x228)}) {
        SCOPED_TRACE(base);
        auto reg = [&](uint8_t r, uint8_t v) {
            pc::outb(base, r);
            pc::outb(uint16_t(base + 1), v);
        };
        reg(4, 0x60);
        reg(4, 0x80);
        EXPECT_EQ(pc::inb(base) & 0xE0, 0x00);
        reg(2, 0xFF);
        reg(4, 0x21);
        t.machine().advance(200);  // 80 us and more
        EXPECT_EQ(pc::inb(base) & 0xE0, 0xC0);
        reg(4, 0x60);
        reg(4, 0x80);
        EXPECT_EQ(pc::inb(base) & 0xE0, 0x00);
    }
}
