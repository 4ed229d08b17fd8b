// The host's mix of the machine's sound sources: a level for each, chosen so that the
// loudest sounds of the demo together stay below full scale, and a soft limiter for
// the rare peak of other content that would still go past it.
#pragma once

#include <cstdint>

namespace pc::internal {

// The DSP's 8-bit samples arrive as +-32768; the OPL2's music peaks near 20,000. The
// FM chip sounds twice as loud as the DSP, as it always has.
inline constexpr double kDspLevel = 0.5;
inline constexpr double kFmLevel = 1.0;
// The PC speaker's square wave of the text-mode tools.
inline constexpr double kSpeakerLevel = 5000;

// Levels up to the knee pass unchanged; above it they bend towards the ceiling, which
// lies below full scale and which they never pass.
inline constexpr double kLimiterKnee = 29500;
inline constexpr double kLimiterCeiling = 32500;

double softLimit(double level);
// A mixed level as a device sample: limited, rounded.
int16_t deviceSample(double level);

}  // namespace pc::internal
