// The BIOS timer: int 08h keeps the tick count at 0040:006C and chains to int 1Ch;
// int 1Ah reads and sets it.
#include <chrono>
#include <ctime>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

constexpr FarPtr kTickCount{kBiosDataSegment, 0x006C};
constexpr FarPtr kMidnightFlag{kBiosDataSegment, 0x0070};

void timerInterrupt(Regs&) {
    uint32_t ticks = peekd(kTickCount) + 1;
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        pokeb(kMidnightFlag, 1);
    }
    poked(kTickCount, ticks);
    Regs user;
    intr(0x1C, user);
    outb(0x20, 0x20);
}

void timeService(Regs& r) {
    Machine::get().poll();
    switch (r.ah()) {
    case 0x00: {
        uint32_t t = peekd(kTickCount);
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
    default:
        return;
    }
}

uint32_t startSeconds(const MachineConfig& c) {
    if (c.startSeconds) return *c.startSeconds;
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
    setVector(0x08, installBiosCode(timerInterrupt));
    setVector(0x1A, installBiosCode(timeService));
}

}  // namespace pc::internal
