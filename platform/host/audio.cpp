// The audio host (SDL2): the DSP, the FM chip and the speaker mixed and resampled to
// the device's rate. The program's thread fills a lock-free queue at each pump; the
// device's callback only reads it. The device is opened at the first sound, so a
// program that makes none never touches it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"
#include "platform/host/audio_mix.h"
#include "platform/host/quiet_stderr.h"
#include "platform/machine/internal.h"
#include "platform/machine/speaker.h"

namespace pc::internal {
namespace {

// One producer (the program's thread), one consumer (the audio callback).
class SampleQueue {
public:
    explicit SampleQueue(size_t capacity) : buffer_(capacity) {}
    size_t size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
    size_t capacity() const { return buffer_.size(); }
    void push(const int16_t* samples, size_t count) {
        size_t head = head_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i) buffer_[(head + i) % buffer_.size()] = samples[i];
        head_.store(head + count, std::memory_order_release);
    }
    size_t pop(int16_t* out, size_t count) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        size_t n = std::min(count, head_.load(std::memory_order_acquire) - tail);
        for (size_t i = 0; i < n; ++i) out[i] = buffer_[(tail + i) % buffer_.size()];
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

private:
    std::vector<int16_t> buffer_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

constexpr double kSlotsPerSecond = double(kPitHz) / double(kClocksPerSlot);
constexpr double kTargetLatency = 0.060;  // seconds queued ahead of the device
// Room for the burst that follows a moment in which the program could not run.
constexpr double kMaxLatency = 0.250;
constexpr double kMaxRateAdjust = 0.005;
// While the device plays, the queue is topped up at least this often, whether or not
// the machine has anything else to do.
constexpr auto kRefillEvery = std::chrono::milliseconds(30);

class AudioHost : public Host {
public:
    explicit AudioHost(SoundHardware& hw) : hw_(hw), queue_(size_t(1) << 16) { batch_.reserve(4096); }

    // Opens the device once the program first makes a sound; a missing device is told
    // once, in one line.
    bool openAtFirstSound() {
        if (device_) return true;
        if (triedToOpen_ || !soundStarted(hw_)) return false;
        triedToOpen_ = true;
        std::string reason;
        {
            QuietStandardError quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                reason = SDL_GetError();
            } else if (!open()) {
                reason = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
        if (!reason.empty()) std::fprintf(stderr, "pc: no audio device (%s); the sound is not heard\n", reason.c_str());
        return device_ != 0;
    }

    // Opens the device and starts it; false when there is none.
    bool open() {
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 480;  // 10 ms at 48 kHz
        want.callback = &AudioHost::callback;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) return false;
        rate_ = have.freq;
        step_ = kSlotsPerSecond / rate_;
        target_ = size_t(rate_ * kTargetLatency) + have.samples;
        maximum_ = size_t(rate_ * kMaxLatency) + have.samples;
        std::vector<int16_t> silence(target_, 0);
        queue_.push(silence.data(), silence.size());
        hw_.listen();
        mix_.moveTo(double(hw_.timeline().finished));
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    std::chrono::steady_clock::time_point pumpBy() override {
        if (!device_) return std::chrono::steady_clock::time_point::max();
        return lastPump_ + kRefillEvery;
    }

    void pump() override {
        if (!openAtFirstSound()) return;
        lastPump_ = std::chrono::steady_clock::now();
        hw_.renderUpToNow();
        const AudioTimeline& t = hw_.timeline();
        double end = double(t.finished);
        // Fallen far behind (a long pause of the program): keep only the newest part.
        if (end - mix_.position() > double(AudioTimeline::kSize) / 2) mix_.moveTo(end - kMaxLatency * kSlotsPerSecond);
        batch_.clear();
        // The device's clock and the machine's drift apart a little: a small change of
        // the resampling step keeps the queue near its target instead of dropping.
        double error = (double(queue_.size()) - double(target_)) / double(target_);
        mix_.mix(t, step_ * (1.0 + std::clamp(error * 0.01, -kMaxRateAdjust, kMaxRateAdjust)), rate_, batch_);
        // Keep the latency steady: what does not fit is dropped from the oldest end.
        size_t queued = queue_.size();
        size_t room = queued < maximum_ ? maximum_ - queued : 0;
        size_t skip = batch_.size() > room ? batch_.size() - room : 0;
        queue_.push(batch_.data() + skip, batch_.size() - skip);
    }

    void shutdown() override {
        // Pumps are at least 2 ms apart: a short run can make its first sound and end
        // between two of them, and is told of a missing device all the same.
        openAtFirstSound();
        if (!device_) return;
        QuietStandardError quiet;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        static_cast<AudioHost*>(self)->fill(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
    }

    void fill(int16_t* out, size_t count) {
        size_t n = queue_.pop(out, count);
        if (n) last_ = out[n - 1];
        // Ran dry: fade the last level out instead of dropping to zero at once.
        for (size_t i = n; i < count; ++i) {
            last_ = last_ * 0.995f;
            out[i] = int16_t(last_);
        }
    }

    SoundHardware& hw_;
    SDL_AudioDeviceID device_ = 0;
    bool triedToOpen_ = false;
    int rate_ = 48000;
    SampleQueue queue_;
    double step_ = 1;
    HostMix mix_;
    size_t target_ = 0, maximum_ = 0;
    std::vector<int16_t> batch_;
    std::chrono::steady_clock::time_point lastPump_;
    float last_ = 0;  // callback only
};

}  // namespace

void attachAudioHost(Machine& m) {
    if (!m.config().audio) return;
    SoundHardware* hw = soundHardware();
    if (!hw) return;
    m.addHost(std::make_unique<AudioHost>(*hw));
}

}  // namespace pc::internal
