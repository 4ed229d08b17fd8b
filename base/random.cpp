/*
 * Produces numbers from one shared seed that each draw advances.
 */
#include "base/random.h"

#include "base/clock.h"

void randomize() { baseState().randomSeed = readClockTicks(); }

uint16_t randomNumber(uint16_t range) {
    baseState().randomSeed = baseState().randomSeed * 134775813u + 1u;
    // Scales by the high half: seed 0x80000000 with range 10 gives 5.
    return uint16_t((uint64_t(baseState().randomSeed) * range) >> 32);
}
