/*
 * Steps a 32-bit state kept in one global and scales it to a range.
 */
#include "base/random.h"

#include "base/clock.h"

uint32_t randomSeed = 0;

void randomize() { randomSeed = readClockTicks(); }

uint16_t randomNumber(uint16_t range) {
    randomSeed = randomSeed * 134775813u + 1u;
    // Takes the high half of the product: state 0x80000000 with range 10 gives 5.
    return uint16_t((uint64_t(randomSeed) * range) >> 32);
}
