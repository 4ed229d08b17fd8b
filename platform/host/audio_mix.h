// The host's mix of the machine's sound sources: a level for each, chosen so that the
// loudest sounds of the demo together stay below full scale, and a soft limiter for
// the rare peak of other content that would still go past it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"

namespace pc::internal {

// The DSP's 8-bit samples arrive as +-32768; the OPL2's music peaks near 20,000. The
// FM chip sounds twice as loud as the DSP, as it always has.
inline constexpr double kDspLevel = 0.5;
inline constexpr double kFmLevel = 1.0;
// The DSP and the FM chip at a slot, at their levels, before the limiter.
inline double mixedLevel(const AudioTimeline& t, uint64_t slot) {
    return kDspLevel * double(t.dsp(slot)) + kFmLevel * double(t.fm(slot));
}
// The PC speaker's square wave of the text-mode tools.
inline constexpr double kSpeakerLevel = 5000;

// Levels up to the knee pass unchanged; above it they bend towards the ceiling, which
// lies below full scale and which they never pass.
inline constexpr double kLimiterKnee = 29500;
inline constexpr double kLimiterCeiling = 32500;

double softLimit(double level);
// A mixed level as a device sample: limited, rounded.
int16_t deviceSample(double level);

// Something the host would hear: the DSP playing, a key on the FM chip (a melodic
// channel or a rhythm instrument), the speaker's tone.
bool soundStarted(SoundHardware& hw);

// The timeline read at the device's rate: the sources mixed at their levels, the
// speaker's square wave added, limited, and resampled by linear steps.
class HostMix {
public:
    double position() const { return position_; }
    void moveTo(double slot) { position_ = slot; }
    // Appends the samples up to the timeline's end, `step` slots apart, at `rate` a second.
    void mix(const AudioTimeline& t, double step, int rate, std::vector<int16_t>& out);

private:
    double position_ = 0;
    double speakerPhase_ = 0;
};

}  // namespace pc::internal
