#include "platform/devices/sound/opl.h"

#include <adplug/nemuopl.h>
#ifdef KORVANDA_ADPLUG_SONAME
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "platform/devices/sound/audio_timeline.h"
#include "platform/devices/sound/wav_writer.h"

namespace pc {
namespace {

constexpr size_t kChunk = 1024;

// With every key off the chip never falls quite silent: the phase generators run on
// and released envelopes leave a few steps of output. Within this level (about
// -54 dBFS) for this long (82 ms, longer than the period of any audible tone) after
// the last register write, the chip is at rest.
constexpr int kRestLevel = 64;
constexpr uint64_t kRestSamples = 4096;

// Timer periods: 80 us and 320 us a count, in PIT clocks (x 1193180 / 1e6).
uint64_t timerPeriod(int timer, uint8_t preset) {
    // Preset FFh on the first timer is one count, 80 us, or 95 clocks.
    uint64_t us = uint64_t(256 - preset) * (timer == 0 ? 80 : 320);
    return us * kPitHz / 1000000u;
}

// The emulator, from libadplug loaded at its first use: a program that never plays FM
// sound does not load it. Null when the library is not there (the chip stays silent).
std::unique_ptr<Copl> makeEmulator(int rate) {
#ifdef KORVANDA_ADPLUG_SONAME
    using Construct = void (*)(void* at, int rate);
    static const auto construct = []() -> Construct {
        void* library = ::dlopen(KORVANDA_ADPLUG_SONAME, RTLD_NOW | RTLD_LOCAL);
        void* found = library ? ::dlsym(library, "_ZN8CNemuoplC1Ei") : nullptr;  // CNemuopl::CNemuopl(int)
        if (!found) std::fprintf(stderr, "pc: no FM sound: %s\n", ::dlerror());
        return reinterpret_cast<Construct>(found);
    }();
    if (!construct) return nullptr;
    void* at = ::operator new(sizeof(CNemuopl));
    construct(at, rate);
    // Used and destroyed through Copl's virtual functions only, which the library defines.
    return std::unique_ptr<Copl>(static_cast<CNemuopl*>(at));
#else
    return std::make_unique<CNemuopl>(rate);
#endif
}

}  // namespace

Copl* Opl2::chip() {
    if (!chip_ && !chipMissing_) {
        chip_ = makeEmulator(int(kSlotRate));
        chipMissing_ = !chip_;
        if (chip_) chip_->init();
    }
    return chip_.get();
}

Opl2::Opl2(Machine& m) : m_(m) {
    m_.mapPorts(0x388, 0x389, this);
    // The moment a running timer's flag rises: a program polling the status sees it then.
    m_.addWakeSource([this](uint64_t now) {
        uint64_t next = kNever;
        for (int t = 0; t < 2; ++t) {
            uint8_t bit = t == 0 ? 0x40 : 0x20;
            if (!timerRunning_[t] || (flags_ & bit) || (registers_[4] & bit)) continue;
            uint64_t due = timerStart_[t] + timerPeriod(t, registers_[2 + t]);
            if (due > now) next = std::min(next, due);
        }
        return next;
    });
    stereo_.resize(2 * kChunk);
    mono_.resize(kChunk);
    renderedSlot_ = m_.now() / kClocksPerSlot;
}

Opl2::~Opl2() { m_.mapPorts(0x388, 0x389, nullptr); }

void Opl2::setOutputs(AudioTimeline* timeline, WavWriter* capture) {
    // The old outputs get their sound up to now before they are replaced.
    catchUp(m_.now());
    timeline_ = timeline;
    capture_ = capture;
    rendering_ = timeline_ || capture_;
    renderedSlot_ = m_.now() / kClocksPerSlot;
}

void Opl2::catchUp(uint64_t clock) {
    uint64_t target = clock / kClocksPerSlot;
    if (!rendering_) {
        renderedSlot_ = target;
        return;
    }
    // A chip at rest holds its last sample until the next register write; only a
    // capture needs it emulated.
    if (resting()) {
        for (uint64_t s = std::max(renderedSlot_, target > AudioTimeline::kSize ? target - AudioTimeline::kSize : 0);
             s < target; ++s)
            timeline_->putFm(s, lastSample_);
        renderedSlot_ = std::max(renderedSlot_, target);
        return;
    }
    while (renderedSlot_ < target) {
        size_t n = size_t(std::min<uint64_t>(target - renderedSlot_, kChunk));
        if (Copl* c = chip()) c->update(stereo_.data(), int(n));
        else std::fill_n(stereo_.begin(), 2 * n, int16_t(0));
        // In OPL2 mode both outputs carry the same signal.
        for (size_t i = 0; i < n; ++i) {
            mono_[i] = stereo_[2 * i];
            quietSamples_ = std::abs(mono_[i]) <= kRestLevel ? quietSamples_ + 1 : 0;
        }
        lastSample_ = mono_[n - 1];
        if (timeline_)
            for (size_t i = 0; i < n; ++i) timeline_->putFm(renderedSlot_ + i, mono_[i]);
        if (capture_) capture_->write16(mono_.data(), n);
        renderedSlot_ += n;
    }
}

bool Opl2::resting() const { return !capture_ && quietSamples_ >= kRestSamples && !keyOn(); }

bool Opl2::keyOn() const {
    for (int channel = 0; channel < 9; ++channel)
        if (registers_[0xB0 + channel] & 0x20) return true;
    return (registers_[0xBD] & 0x20) && (registers_[0xBD] & 0x1F);
}

uint8_t Opl2::status() {
    uint64_t now = m_.now();
    for (int t = 0; t < 2; ++t) {
        if (!timerRunning_[t]) continue;
        uint8_t bit = t == 0 ? 0x40 : 0x20;
        bool masked = registers_[4] & bit;
        // A flag once set stays until the program resets it; an expired first timer reads as C0h.
        if (!masked && now >= timerStart_[t] + timerPeriod(t, registers_[2 + t])) flags_ |= bit;
    }
    return uint8_t(flags_ ? (flags_ | 0x80) : 0x00);
}

uint8_t Opl2::read(uint16_t port) {
    if (port == 0x388) return status();
    return 0xFF;
}

void Opl2::write(uint16_t port, uint8_t value) {
    if (port == 0x388) {
        address_ = value;
        return;
    }
    catchUp(m_.now());
    registers_[address_] = value;
    if (address_ == 0x04) {
        if (value & 0x80) {  // reset the flags; running timers count from now
            flags_ = 0;
            for (int t = 0; t < 2; ++t)
                if (timerRunning_[t]) timerStart_[t] = m_.now();
            return;
        }
        for (int t = 0; t < 2; ++t) {
            bool start = value & (1 << t);
            if (start && !timerRunning_[t]) timerStart_[t] = m_.now();
            timerRunning_[t] = start;
        }
        return;
    }
    if (address_ == 0x02 || address_ == 0x03) return;
    quietSamples_ = 0;
    if (Copl* c = chip()) c->write(address_, value);
}

}  // namespace pc
