/*
 * Plays loaded sounds as effects and judges by the clock whether they still sound, since the mixer
 * reports no end. Loading stores an estimated duration, playing records the start tick, and later
 * queries compare the two. A slot must be loaded before it can play.
 */
#include "sound/effects.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "base/clock.h"
#include "base/settings.h"
#include "platform/machine/memory.h"
#include "platform/runtime/file.h"
#include "sound/digital_sound.h"

namespace {

constexpr float kEstimateSamplesPerSecond = 11040.0f;
constexpr long double kTicksPerSecond = 18.2L;

uint32_t ticksSince(uint8_t slot) {
    // The distance counts in both directions: start 130 and clock 100 give 30.
    int64_t d = int64_t(readClockTicks()) - int64_t(soundState().soundSlots[slot].effect.startTick);
    return uint32_t(std::llabs(d));
}

}  // namespace

uint16_t estimateDurationTicks(uint32_t fileSize) {
    // 22,124 bytes give 22,080 / 11,040 * 18.2 = 36.4, rounded to 36 ticks.
    long double ticks = (static_cast<long double>(int64_t(fileSize) - 44) /
                         static_cast<long double>(kEstimateSamplesPerSecond)) *
                        kTicksPerSecond;
    // Round to nearest, halves to even; the word keeps the low 16 bits.
    int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    long long rounded = std::llrintl(ticks);
    std::fesetround(previous);
    return uint16_t(rounded);
}

void resetEffectSlots() {
    for (auto& s : soundState().soundSlots) s.effect.loaded = false;
}

bool loadEffect(uint8_t slot, std::string_view fileName) {
    if (!settings.soundsEnabled) return false;
    if (isEffectSounding(slot)) return false;
    // Comes before the heap check, so that the old sound's memory counts as free.
    freeEffect(slot);
    // One open: the size decides whether the sound fits, then the samples are read.
    pc::File f;
    if (!f.reset(fileName, pc::dos::OpenMode::Read)) return false;
    const uint32_t size = f.size();
    if (pc::heapLargestFree() < size) return false;
    if (!loadSoundFile(slot, f, size)) return false;
    SoundSlotState& s = soundState().soundSlots[slot].effect;
    s.loaded = true;
    s.playing = false;
    s.startTick = 0;
    s.durationTicks = estimateDurationTicks(size);
    return true;
}

bool isEffectSounding(uint8_t slot) {
    SoundSlotState& s = soundState().soundSlots[slot].effect;
    // The flag lapses here, on the first query after the estimated time.
    if (s.playing) s.playing = ticksSince(slot) <= s.durationTicks;
    if (!s.loaded) s.playing = false;
    return s.playing;
}

uint16_t ticksSinceEffectStart(uint8_t slot) { return uint16_t(ticksSince(slot)); }

void playEffect(uint8_t slot, uint16_t minGapTicks, bool retrigger) {
    SoundSlotState& s = soundState().soundSlots[slot].effect;
    if (!settings.soundsEnabled || !s.loaded) return;
    if (!retrigger) {
        if (isEffectSounding(slot)) return;
    } else if (ticksSinceEffectStart(slot) <= minGapTicks) {
        // With a gap of 3, a call 3 ticks after the start is refused and one after 4 plays.
        return;
    }
    mixSound(soundState().soundSlots[slot]);
    s.startTick = readClockTicks();
    s.playing = true;
}

void freeEffect(uint8_t slot) {
    SoundSlotState& s = soundState().soundSlots[slot].effect;
    // An unloaded slot is left alone, so freeing twice is harmless.
    if (!s.loaded) return;
    emptySoundSlot(soundState().soundSlots[slot]);
    s.loaded = false;
}

void freeAllEffects() {
    // The counter is an int because a uint8_t could never reach 256 and end the loop.
    for (int slot = 0; slot < 256; ++slot) freeEffect(uint8_t(slot));
}
