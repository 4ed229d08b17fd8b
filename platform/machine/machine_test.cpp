#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/machine/machine_impl.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class CountingHost : public pc::Host {
public:
    CountingHost(int descriptor, Clock::time_point pumpBy, int& pumps)
        : descriptor_(descriptor), pumpBy_(pumpBy), pumps_(pumps) {}
    void pump() override { ++pumps_; }
    int inputDescriptor() override { return descriptor_; }
    Clock::time_point pumpBy() override { return pumpBy_; }

private:
    int descriptor_;
    Clock::time_point pumpBy_;
    int& pumps_;
};

pc::MachineConfig realClock() {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::Real;
    config.audio = false;
    return config;
}

struct Sleep {
    std::vector<int> watched;
    std::chrono::nanoseconds span{};
    int pumps = 0;
};

// The sleep of the real clock's poll once the program has polled a while with the
// host given, writing to a port before each poll or not.
Sleep idleSleep(int descriptor, Clock::time_point pumpBy, int ready, bool writes = false,
                const std::function<void(pc::Machine&)>& setUp = {}) {
    pc::Machine m(realClock());
    if (setUp) setUp(m);
    Sleep sleep;
    m.addHost(std::make_unique<CountingHost>(descriptor, pumpBy, sleep.pumps));
    int sleeps = 0;
    m.impl().inputWait = [&](std::vector<pollfd>& watched, std::chrono::nanoseconds span) {
        sleep.watched.clear();
        for (const pollfd& p : watched) sleep.watched.push_back(p.fd);
        sleep.span = span;
        ++sleeps;
        return ready;
    };
    // A poll that finds the wall clock ahead catches up without sleeping.
    for (int i = 0; i < 10000 && sleeps < 12; ++i) {
        sleep.pumps = 0;
        if (writes) m.portWrite(0x300, 0);
        m.poll();
    }
    EXPECT_EQ(sleeps, 12);
    return sleep;
}

}  // namespace

// A waiting program's poll sleeps until the next event (the timer's tick, 55 ms after
// the start), watching the hosts' input descriptors, instead of waking every
// millisecond; a host whose input has no descriptor keeps the millisecond, and one that
// holds a frame back gets its moment.
TEST(RealClockPoll, SleepsUntilTheNextEventOrTheHostsInput) {
    const auto never = Clock::time_point::max();
    struct Case {
        const char* what;
        int descriptor;
        std::chrono::milliseconds pumpIn;
        std::vector<int> watched;
        std::chrono::milliseconds atLeast, atMost;
    };
    for (const Case& c : {
             Case{"an input descriptor", 9, 0ms, {9}, 20ms, 56ms},
             Case{"no input", pc::Host::kNoInput, 0ms, {}, 20ms, 56ms},
             Case{"input without a descriptor", pc::Host::kPolledInput, 0ms, {}, 0ms, 1ms},
             Case{"a frame held back", pc::Host::kNoInput, 5ms, {}, 0ms, 5ms},
         }) {
        Sleep s = idleSleep(c.descriptor, c.pumpIn == 0ms ? never : Clock::now() + c.pumpIn, 0);
        EXPECT_EQ(s.watched, c.watched) << c.what;
        EXPECT_GE(s.span, c.atLeast) << c.what;
        EXPECT_LE(s.span, c.atMost) << c.what;
    }
}

// A program that writes to a port between its polls is at work, not waiting: its polls
// keep to a millisecond.
TEST(RealClockPoll, AProgramAtWorkSleepsAMillisecondAtMost) {
    EXPECT_LE(idleSleep(9, Clock::time_point::max(), 0, true).span, 1ms);
}

// Input that ends the sleep is pumped at once, though the hosts were pumped a moment ago.
TEST(RealClockPoll, InputIsPumpedAtOnce) { EXPECT_EQ(idleSleep(9, Clock::time_point::max(), 1).pumps, 1); }

// Timer interrupts the handler says no one sees (55 ms apart here) do not end the
// sleep; the first one it does not vouch for does. They count only while they would be
// taken at once.
TEST(RealClockPoll, SleepsPastTimerInterruptsNoOneSees) {
    const auto never = Clock::time_point::max();
    struct Case {
        const char* what;
        uint64_t unseen;
        bool masked;
        std::chrono::milliseconds atLeast, atMost;
    };
    for (const Case& c : {
             Case{"none unseen", 0, false, 20ms, 56ms},
             Case{"three unseen", 3, false, 165ms, 221ms},
             Case{"three unseen, the line masked", 3, true, 20ms, 56ms},
         }) {
        Sleep s = idleSleep(pc::Host::kNoInput, never, 0, false, [&c](pc::Machine& m) {
            m.setUnseenTicks([&c] { return c.unseen; });
            if (c.masked) m.portWrite(0x21, 0x01);
        });
        EXPECT_GE(s.span, c.atLeast) << c.what;
        EXPECT_LE(s.span, c.atMost) << c.what;
    }
}

// A waiting program sleeps until the next event, once an event: after each wake its
// next polls pass without a sleep (it goes on after what woke it), then the poll takes
// it for a wait again. Input a host takes at its pump ends the wait as input through a
// descriptor does.
TEST(RealClockPoll, ThePollsAfterAWakeOrInputPassWithoutASleep) {
    pc::Machine m(realClock());
    struct InputHost : pc::Host {
        pc::Machine& m;
        bool deliver = false;
        explicit InputHost(pc::Machine& machine) : m(machine) {}
        void pump() override {
            if (deliver) m.inputArrived();
            deliver = false;
        }
    };
    auto owned = std::make_unique<InputHost>(m);
    InputHost& host = *owned;
    m.addHost(std::move(owned));
    struct Sleep {
        int pollsBefore;  // since the sleep before it
        std::chrono::nanoseconds span;
    };
    std::vector<Sleep> sleeps;
    int polls = 0;
    m.impl().inputWait = [&](std::vector<pollfd>&, std::chrono::nanoseconds span) {
        sleeps.push_back({polls, span});
        polls = 0;
        return 0;
    };
    for (int i = 0; i < 100000 && sleeps.size() < 20; ++i, ++polls) m.poll();
    ASSERT_EQ(sleeps.size(), 20u);
    // The first sleeps are a millisecond at most (the program may be at its own work).
    for (size_t i = 10; i < sleeps.size(); ++i) {
        EXPECT_EQ(sleeps[i].pollsBefore, 9) << "sleep " << i;
        EXPECT_GT(sleeps[i].span, 20ms) << "sleep " << i;
    }
    host.deliver = true;  // at the next pump, at most 2 ms on
    for (const auto end = Clock::now() + 1s; host.deliver && Clock::now() < end; ++polls) m.poll();
    ASSERT_FALSE(host.deliver) << "pumped";
    const size_t taken = sleeps.size();
    for (int i = 0; i < 100000 && sleeps.size() < taken + 1; ++i, ++polls) m.poll();
    ASSERT_EQ(sleeps.size(), taken + 1);
    EXPECT_GE(sleeps[taken].pollsBefore, 9);
    EXPECT_LE(sleeps[taken].span, 1ms);
}

// A frame due before the machine sleeps is shown then, not at a wake a pump interval
// on; input that pump takes ends the poll without a sleep.
TEST(RealClockPoll, AFrameDueIsShownBeforeTheSleep) {
    for (const bool withInput : {false, true}) {
        pc::Machine m(realClock());
        struct FrameHost : pc::Host {
            pc::Machine& m;
            bool due = false, input = false;
            int pumps = 0;
            explicit FrameHost(pc::Machine& machine) : m(machine) {}
            void pump() override {
                ++pumps;
                if (due && input) m.inputArrived();
                due = false;
            }
            Clock::time_point pumpBy() override { return due ? Clock::now() - 1ms : Clock::time_point::max(); }
        };
        auto owned = std::make_unique<FrameHost>(m);
        FrameHost& host = *owned;
        m.addHost(std::move(owned));
        std::vector<std::pair<std::chrono::nanoseconds, int>> sleeps;  // and the pumps before each
        m.impl().inputWait = [&](std::vector<pollfd>&, std::chrono::nanoseconds span) {
            sleeps.emplace_back(span, host.pumps);
            return 0;
        };
        for (int i = 0; i < 100000 && sleeps.size() < 20; ++i) m.poll();
        ASSERT_EQ(sleeps.size(), 20u);
        host.due = true;
        host.input = withInput;
        const int pumps = host.pumps;
        size_t before = 0;
        for (int i = 0; i < 100 && host.due; ++i) {  // the polls after a wake pass first
            before = sleeps.size();
            m.poll();
        }
        EXPECT_FALSE(host.due) << "shown";
        EXPECT_EQ(host.pumps, pumps + 1);
        if (withInput) {
            EXPECT_EQ(sleeps.size(), before) << "the input ends the poll";
        } else {
            ASSERT_EQ(sleeps.size(), before + 1);
            EXPECT_GT(sleeps.back().first, 20ms) << "on to the next event";
            EXPECT_EQ(sleeps.back().second, pumps + 1) << "shown before it";
        }
    }
}

// While a port read polls the machine, its wake sources know which port the program
// reads (a status a wait watches), and only then.
TEST(RealClockPoll, WakeSourcesSeeThePortBeingRead) {
    pc::Machine m(realClock());
    std::vector<int> seen;
    m.addWakeSource([&](uint64_t) {
        seen.push_back(m.portBeingRead());
        return pc::kNever;
    });
    m.impl().inputWait = [](std::vector<pollfd>&, std::chrono::nanoseconds) { return 0; };
    for (int i = 0; i < 10000 && seen.size() < 3; ++i) m.portRead(0x3DA);
    for (int i = 0; i < 10000 && seen.size() < 6; ++i) m.poll();
    EXPECT_EQ(seen, (std::vector<int>{0x3DA, 0x3DA, 0x3DA, -1, -1, -1}));
    EXPECT_EQ(m.portBeingRead(), -1);
}
