// The Web Audio host: the DSP, the FM chip and the speaker mixed as the native audio
// host mixes them (host/audio_mix) at the page's audio rate into a ring in shared
// memory, which the page's AudioWorklet reads on its own thread: the page's main
// thread is not in the way of the sound. Without this host the page makes no audio
// context at all. The devices fill the timeline only once the page's audio runs
// (after the first touch, click, key or pad button) and the program has made a sound:
// until then nobody hears the FM chip and it is not emulated. After half a second
// below about -54 dBFS the sound sleeps (the page suspends its audio context and no
// samples are written) until the next sound.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/host/audio_mix.h"
#include "platform/host/web/page_link.h"
#include "platform/host/web/web.h"

namespace pc::internal {
namespace {

constexpr double kSlotsPerSecond = double(kPitHz) / double(kClocksPerSlot);
constexpr double kBlockSeconds = 0.004;
constexpr auto kPumpEvery = std::chrono::milliseconds(4);
constexpr double kBehindSeconds = 0.1;  // what is kept of the timeline after a long pause
// Room in the ring (a third of a second; a power of two, so that the counts of samples
// written and read may wrap); the AudioWorklet keeps far less of it queued.
constexpr size_t kRingSamples = 16384;
constexpr double kNapSeconds = 0.5;
constexpr int kQuiet = 64;

class WebAudioHost : public Host {
public:
    explicit WebAudioHost(SoundHardware& hw) : hw_(hw) {}

    void pump() override {
        lastPump_ = std::chrono::steady_clock::now();
        if (!listening_) {
            rate_ = int(loadPageWord(PageWord::audioRate));
            if (!rate_ || !soundStarted(hw_)) return;
            listening_ = true;
            hw_.listen();
            mix_.moveTo(double(hw_.timeline().finished));
            block_.reserve(size_t(rate_ * kBlockSeconds * 4));
            ring_.assign(kRingSamples, 0);
            storePageWord(PageWord::ring, uint32_t(reinterpret_cast<uintptr_t>(ring_.data())));
            storePageWord(PageWord::ringSize, uint32_t(ring_.size()));
        }
        hw_.renderUpToNow();
        const AudioTimeline& t = hw_.timeline();
        double end = double(t.finished);
        if (end - mix_.position() > double(AudioTimeline::kSize) / 2)
            mix_.moveTo(end - kBehindSeconds * kSlotsPerSecond);
        if (end - mix_.position() < kBlockSeconds * kSlotsPerSecond) return;
        block_.clear();
        mix_.mix(t, kSlotsPerSecond / rate_, rate_, block_);
        if (!block_.empty()) play();
    }

    // While the sound plays, the ring is topped up every few milliseconds.
    std::chrono::steady_clock::time_point pumpBy() override {
        if (!listening_ || napping_) return std::chrono::steady_clock::time_point::max();
        return lastPump_ + kPumpEvery;
    }

private:
    void play() {
        bool loud = false;
        int peak = int(loadPageWord(PageWord::audioPeak));
        for (int16_t v : block_) {
            int level = v < 0 ? -int(v) : int(v);
            loud = loud || level > kQuiet;
            peak = std::max(peak, level);
        }
        storePageWord(PageWord::audioPeak, uint32_t(peak));
        pageWord(PageWord::audioFrames).fetch_add(uint32_t(block_.size()));
        pageWord(PageWord::audioBlocks).fetch_add(1);
        silent_ = loud ? 0 : silent_ + block_.size();
        if (silent_ > size_t(kNapSeconds * rate_)) {
            if (!napping_) {
                napping_ = true;
                storePageWord(PageWord::audioNapping, 1);
                MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.nap(1); });
            }
            return;
        }
        if (napping_) {
            napping_ = false;
            storePageWord(PageWord::audioNapping, 0);
            MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.nap(0); });
        }
        // What finds no room is dropped: the AudioWorklet is not taking samples.
        uint32_t write = loadPageWord(PageWord::ringWrite);
        uint32_t room = uint32_t(kRingSamples) - (write - loadPageWord(PageWord::ringRead));
        size_t n = std::min<size_t>(block_.size(), room);
        for (size_t i = 0; i < n; ++i) ring_[(write + i) % kRingSamples] = block_[i];
        storePageWord(PageWord::ringWrite, write + uint32_t(n));
    }

    SoundHardware& hw_;
    bool listening_ = false;
    bool napping_ = false;
    size_t silent_ = 0;  // samples below kQuiet in a row
    int rate_ = 0;
    HostMix mix_;
    std::vector<int16_t> block_;
    std::vector<int16_t> ring_;
    std::chrono::steady_clock::time_point lastPump_;
};

}  // namespace

void attachWebAudio(Machine& m) {
    if (!m.config().audio) return;
    SoundHardware* hw = soundHardware();
    if (!hw) return;
    m.addHost(std::make_unique<WebAudioHost>(*hw));
    MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.wantAudio(); });
}

}  // namespace pc::internal
