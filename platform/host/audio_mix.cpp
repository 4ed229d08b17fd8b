// The soft limiter of the host mix.
#include "platform/host/audio_mix.h"

#include <cmath>

namespace pc::internal {

double softLimit(double level) {
    double size = std::abs(level);
    if (size <= kLimiterKnee) return level;
    constexpr double kRoom = kLimiterCeiling - kLimiterKnee;
    // tanh has the slope 1 at the knee, so the bend starts without a corner.
    double bent = kLimiterKnee + kRoom * std::tanh((size - kLimiterKnee) / kRoom);
    return level < 0 ? -bent : bent;
}

int16_t deviceSample(double level) { return int16_t(std::lround(softLimit(level))); }

}  // namespace pc::internal
