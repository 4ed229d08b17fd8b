// The Web Audio host: the DSP, the FM chip and the speaker mixed at the chip's rate
// (49,716 a second) and handed to the page in blocks of about 20 ms, which it plays
// back to back a little ahead of the audio clock (the browser resamples).
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/host/web/web.h"
#include "platform/machine/speaker.h"

namespace pc::internal {
namespace {

constexpr size_t kBlockSlots = 1024;  // about 20 ms
constexpr float kFmGain = 2;
constexpr float kSpeakerLevel = 5000;

// The page drops the block while its audio is not running yet (no click or key so far)
// or when it already holds enough ahead (the virtual clock runs faster than the wall).
EM_JS(void, playAudio, (const float* samples, int count, int rate),
      { korvandaPage.play(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), rate); });

class WebAudioHost : public Host {
public:
    explicit WebAudioHost(SoundHardware& hw) : hw_(hw) {
        block_.reserve(kBlockSlots * 4);
        hw_.listen();
        position_ = hw_.timeline().finished;
    }

    void pump() override {
        hw_.renderUpToNow();
        const AudioTimeline& t = hw_.timeline();
        // Fallen far behind (a long pause of the program): keep only the newest part.
        if (t.finished - position_ > AudioTimeline::kSize / 2) position_ = t.finished - kBlockSlots;
        if (t.finished - position_ < kBlockSlots) return;
        uint32_t hz = speakerTone();
        block_.clear();
        for (; position_ < t.finished; ++position_) {
            float v = float(t.dsp(position_)) + kFmGain * float(t.fm(position_));
            if (hz) {
                speakerPhase_ += double(hz) / kSlotRate;
                speakerPhase_ -= std::floor(speakerPhase_);
                v += speakerPhase_ < 0.5 ? kSpeakerLevel : -kSpeakerLevel;
            }
            block_.push_back(std::clamp(v, -32768.0f, 32767.0f) / 32768.0f);
        }
        playAudio(block_.data(), int(block_.size()), int(kSlotRate));
    }

private:
    SoundHardware& hw_;
    uint64_t position_ = 0;
    double speakerPhase_ = 0;
    std::vector<float> block_;
};

}  // namespace

void attachWebAudio(Machine& m) {
    if (!m.config().audio) return;
    SoundHardware* hw = soundHardware();
    if (!hw) return;
    m.addHost(std::make_unique<WebAudioHost>(*hw));
}

}  // namespace pc::internal
