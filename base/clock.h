// The BIOS clock as the rooms read it: the tick count of int 1Ah, 18.2 ticks a second.
#pragma once

#include <cstdint>

uint32_t readClockTicks();
// Waits until the tick count is `n` away from where it was.
void waitTicks(uint16_t n);
