/*
 * Reads the BIOS tick counter and busy-waits on it.
 */
#include "base/clock.h"

#include <cstdlib>

#include "platform/machine/cpu.h"

uint32_t readClockTicks() {
    pc::Regs r;
    r.ax = 0x0000;
    pc::intr(0x1A, r);
    return (uint32_t(r.cx) << 16) | r.dx;
}

void waitTicks(uint16_t n) {
    const int64_t start = readClockTicks();
    // The absolute difference also ends the wait when the count drops back to zero at midnight.
    while (std::llabs(int64_t(readClockTicks()) - start) < n) {
    }
}
