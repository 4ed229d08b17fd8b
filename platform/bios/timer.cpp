// The BIOS timer: int 08h keeps the tick count at 0040:006C and chains to int 1Ch;
// int 1Ah reads and sets it.
#include <chrono>
#include <ctime>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::internal {
namespace {

constexpr FarPtr kTickCount{kBiosDataSegment, 0x006C};
constexpr FarPtr kMidnightFlag{kBiosDataSegment, 0x0070};

void timerInterrupt(Regs&) {
    uint32_t ticks = peekd(kTickCount) + 1;
    // The count wraps to 0 at midnight, and the flag keeps the event until int 1Ah reports it.
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        pokeb(kMidnightFlag, 1);
    }
    poked(kTickCount, ticks);
    Regs user;
    intr(0x1C, user);
    // The end-of-interrupt goes out only after the int 1Ch handler has returned.
    outb(0x20, 0x20);
}

// Reads of the tick count one right after another, with no other call between, that
// saw the same count: past a few of them the program is taken to spin on the clock
// until it changes (a busy wait for the next tick), and the polls at which nothing is
// due pass at once.
constexpr uint32_t kSpinReads = 8;

void timeService(Regs& r) {
    Machine& m = Machine::get();
    auto& s = m.impl();
    const bool backToBack = r.ah() == 0x00 && s.calls == s.callsAtClockRead + 1;
    if (backToBack && s.sameClockReads >= kSpinReads) m.idlePoll(kNever, true);
    else m.poll();
    switch (r.ah()) {
    case 0x00: {
        uint32_t t = peekd(kTickCount);
        s.sameClockReads = backToBack && t == s.lastClockRead ? s.sameClockReads + 1 : 0;
        s.lastClockRead = t;
        s.callsAtClockRead = s.calls;
        r.cx = uint16_t(t >> 16);
        r.dx = uint16_t(t);
        r.setAl(peekb(kMidnightFlag));
        pokeb(kMidnightFlag, 0);
        return;
    }
    case 0x01:
        poked(kTickCount, (uint32_t(r.cx) << 16) | r.dx);
        pokeb(kMidnightFlag, 0);
        return;
    default: return;
    }
}

uint32_t startSeconds(const MachineConfig& c) {
    if (c.startSeconds) return *c.startSeconds;
    // A virtual clock starts at midnight unless told otherwise, so runs do not depend on the time
    // of day.
    if (c.clock == ClockMode::Virtual) return 0;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace

void installTimerBios(Machine& m) {
    uint64_t ticks = uint64_t(startSeconds(m.config())) * kPitHz / 65536;
    poked(kTickCount, uint32_t(ticks % kTicksPerDay));
    const FarPtr handler = installBiosCode(timerInterrupt);
    setVector(0x08, handler);
    // While int 08h is this handler and nothing hangs on int 1Ch, a tick only counts.
    m.setQuietTicks([handler](uint64_t n) {
        if (getVector(0x08).linear() != handler.linear() || hasCode(getVector(0x1C))) return false;
        uint64_t t = uint64_t(peekd(kTickCount)) + n;
        if (t >= kTicksPerDay) {
            t %= kTicksPerDay;
            pokeb(kMidnightFlag, 1);
        }
        poked(kTickCount, uint32_t(t));
        return true;
    });
    setVector(0x1A, installBiosCode(timeService));
}

}  // namespace pc::internal
