// The program's pseudo-random generator: a 32-bit linear congruential sequence,
// seeded once from the clock at start-up (it picks the corner animation's phase).
#pragma once

#include <cstdint>

#include "base/base_state.h"

// Seeds the generator from the BIOS tick count.
void randomize();
// A number from 0 to range - 1 (0 when range is 0).
uint16_t randomNumber(uint16_t range);
