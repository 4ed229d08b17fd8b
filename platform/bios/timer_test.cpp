/*
 * Runs the BIOS timer on a test machine whose time moves only by advance and poll, then reads the
 * tick count and midnight flag from low memory. A fixed start time makes the expected counts
 * exact, with 65536 PIT clocks to a tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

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
    // Advances by just the ticks left in the day, so the count lands on 0.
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
        // The BIOS handler sends its own end-of-interrupt, so this one sends it only on the other
        // three ticks.
        if (fast % 4 == 0) pc::callFar(bios, r);  // the BIOS gets every fourth tick
        else pc::outb(0x20, 0x20);
    }));
    pc::outb(0x43, 0x36);
    pc::outb(0x40, 0x00);
    pc::outb(0x40, 0x40);  // 16384: four times the BIOS rate
    t.machine().advance(65536ull * 5);
    // 5 * 65536 / 16384 is 20 fast ticks, and a quarter of them reach the BIOS count.
    EXPECT_EQ(fast, 20);
    EXPECT_EQ(pc::peekd(pc::FarPtr{0x40, 0x6C}), 5u);
}
