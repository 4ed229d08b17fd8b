// The Web Audio host: the DSP, the FM chip and the speaker mixed as the native audio
// host mixes them (host/audio_mix) at the page's audio rate, handed to the page's
// AudioWorklet in blocks of about 5 ms; without this host the page makes no audio
// context at all. The devices fill the timeline only once the page's audio runs (after
// the first touch, click, key or pad button) and the program has made a sound: until
// then nobody hears the FM chip and it is not emulated.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/host/audio_mix.h"
#include "platform/host/web/web.h"

namespace pc::internal {
namespace {

constexpr double kSlotsPerSecond = double(kPitHz) / double(kClocksPerSlot);
constexpr double kBlockSeconds = 0.005;
constexpr double kBehindSeconds = 0.1;  // what is kept of the timeline after a long pause

// The page's audio rate, 0 while its audio does not run.
EM_JS(int, pageAudioRate, (), { return korvandaPage.audioRate(); });
EM_JS(void, playAudio, (const int16_t* samples, int count),
      { korvandaPage.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });
EM_JS(void, startSound, (), { korvandaPage.startAudio(); });
EM_JS(void, wantSound, (), { korvandaPage.wantAudio(); });

class WebAudioHost : public Host {
public:
    explicit WebAudioHost(SoundHardware& hw) : hw_(hw) {}

    void pump() override {
        if (!listening_) {
            rate_ = pageAudioRate();
            if (!rate_ || !soundStarted(hw_)) return;
            listening_ = true;
            hw_.listen();
            mix_.moveTo(double(hw_.timeline().finished));
            block_.reserve(size_t(rate_ * kBlockSeconds * 4));
        }
        hw_.renderUpToNow();
        const AudioTimeline& t = hw_.timeline();
        double end = double(t.finished);
        if (end - mix_.position() > double(AudioTimeline::kSize) / 2)
            mix_.moveTo(end - kBehindSeconds * kSlotsPerSecond);
        if (end - mix_.position() < kBlockSeconds * kSlotsPerSecond) return;
        block_.clear();
        mix_.mix(t, kSlotsPerSecond / rate_, rate_, block_);
        if (!block_.empty()) playAudio(block_.data(), int(block_.size()));
    }

private:
    SoundHardware& hw_;
    bool listening_ = false;
    int rate_ = 0;
    HostMix mix_;
    std::vector<int16_t> block_;
};

}  // namespace

void webStartSound() { startSound(); }

void attachWebAudio(Machine& m) {
    if (!m.config().audio) return;
    SoundHardware* hw = soundHardware();
    if (!hw) return;
    m.addHost(std::make_unique<WebAudioHost>(*hw));
    wantSound();
}

}  // namespace pc::internal
