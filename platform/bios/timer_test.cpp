#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/cpu.h"
#include "platform/runtime/crt.h"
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

namespace {

uint32_t readTicks() {
    pc::Regs r;
    pc::intr(0x1A, r);
    return (uint32_t(r.cx) << 16) | r.dx;
}

bool keyWaiting() {
    pc::Regs r;
    r.setAh(0x01);
    pc::intr(0x16, r);
    return !r.zero;
}

// Where a wait ends: the machine's clock and the tick count.
struct End {
    uint64_t clock;
    uint32_t ticks;
    bool operator==(const End&) const = default;
};

End waitOut(const char* script, const std::function<void()>& wait) {
    pc::MachineConfig config;
    config.startSeconds = 0;
    TestMachine t(config);
    std::string error;
    EXPECT_TRUE(t.script(script, error)) << error;
    wait();
    return {t.machine().now(), pc::peekd(pc::FarPtr{0x40, 0x6C})};
}

}  // namespace

// The waits that pass over polls at which nothing happens end at the very clock a
// poll after poll would have reached: a key waited for, a spin on the tick count
// (told from one by a call between the reads), a delay.
TEST(Timer, WaitsThatPassOverPollsEndWhereEachPollWould) {
    const char* script = "wait 50\nkey a\n";
    End polled = waitOut(script, [] {
        while (!keyWaiting()) {
        }
    });
    End waited = waitOut(script, [] {
        pc::Regs r;  // int 16h 00h: the BIOS waits for the key
        pc::intr(0x16, r);
    });
    EXPECT_EQ(waited, polled);
    auto spin = [](bool between) {
        return [between] {
            for (int n = 0; n < 7; ++n) {
                uint32_t start = readTicks();
                while (readTicks() == start) {
                    pc::Regs r;
                    if (between) pc::intr(0x60, r);  // a call that is no poll
                }
            }
        };
    };
    EXPECT_EQ(waitOut("", spin(false)), waitOut("", spin(true)));
    EXPECT_EQ(waitOut("", spin(false)).ticks, 7u);
    End delayed = waitOut("", [] { pc::crt::delay(700); });
    End stepped = waitOut("", [] {
        pc::Machine& m = pc::Machine::get();
        const uint64_t end = m.now() + 700ull * pc::kPitHz / 1000;
        while (m.now() < end) m.poll();
    });
    EXPECT_EQ(delayed, stepped);
}

// A wait for a key through a thousand script waits of 100,000,000 ticks each: the
// ticks that only count pass in steps, the count wraps at midnight as one by one.
TEST(Timer, LongScriptWaitsPassTheTicksThatOnlyCount) {
    std::string script;
    for (int i = 0; i < 1000; ++i) script += "wait 100000000\n";
    script += "key a\n";
    End end = waitOut(script.c_str(), [] {
        pc::Regs r;
        pc::intr(0x16, r);
        EXPECT_EQ(r.al(), 'a');
    });
    const uint64_t ticks = 1000ull * 100000000ull;
    EXPECT_GE(end.clock, ticks * 65536);
    EXPECT_LE(end.clock, (ticks + 1) * 65536);
    EXPECT_EQ(end.ticks, uint32_t(ticks % pc::kTicksPerDay));
}
