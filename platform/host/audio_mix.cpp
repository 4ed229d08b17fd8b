// The soft limiter of the host mix.
#include "platform/host/audio_mix.h"

#include <cmath>

#include "platform/machine/speaker.h"

namespace pc::internal {

double softLimit(double level) {
    double size = std::abs(level);
    if (size <= kLimiterKnee) return level;
    // The room is 3000, so a level of 32500 lies one room above the knee and comes out at 29500 +
    // 3000 * tanh(1), about 31785.
    constexpr double kRoom = kLimiterCeiling - kLimiterKnee;
    // tanh has the slope 1 at the knee, so the bend starts without a corner.
    double bent = kLimiterKnee + kRoom * std::tanh((size - kLimiterKnee) / kRoom);
    return level < 0 ? -bent : bent;
}

int16_t deviceSample(double level) { return int16_t(std::lround(softLimit(level))); }

bool soundStarted(SoundHardware& hw) {
    if (speakerHasSounded()) return true;
    if (SoundBlaster* sb = hw.soundBlaster(); sb && sb->playing()) return true;
    Opl2* opl = hw.opl();
    return opl && opl->keyOn();
}

void HostMix::mix(const AudioTimeline& t, double step, int rate, std::vector<int16_t>& out) {
    double end = double(t.finished);
    uint32_t hz = speakerTone();
    // Each sample reads slots s and s + 1, and both must lie before the end. With 10 slots
    // finished, position 8.5 still reads 8 and 9, while 9.0 waits for a later call.
    while (position_ + 1 < end) {
        uint64_t s = uint64_t(position_);
        double f = position_ - double(s);
        double a = mixedLevel(t, s), b = mixedLevel(t, s + 1);
        double v = a + (b - a) * f;
        if (hz) {
            speakerPhase_ += double(hz) / rate;
            // Only the fraction of a cycle is kept, and it outlives the call, so the square wave
            // runs on without a jump between buffers.
            speakerPhase_ -= std::floor(speakerPhase_);
            v += speakerPhase_ < 0.5 ? kSpeakerLevel : -kSpeakerLevel;
        }
        out.push_back(deviceSample(v));
        position_ += step;
    }
}

}  // namespace pc::internal
