// The menus' sound effects: beside each slot of the sample table a timing record,
// so a sound is loaded only when it may be, played with a rule against retriggering,
// and known to be sounding from the clock and its estimated duration.
#pragma once

#include <cstdint>
#include <string_view>

struct SoundSlotState {
    uint16_t durationTicks = 0;
    bool playing = false;
    uint32_t startTick = 0;
    bool loaded = false;
};

extern SoundSlotState effectSlots[256];

void resetEffectSlots();
bool loadEffect(uint8_t slot, std::string_view fileName);
bool isEffectSounding(uint8_t slot);
uint16_t ticksSinceEffectStart(uint8_t slot);
void playEffect(uint8_t slot, uint16_t minGapTicks, bool retrigger);
void freeEffect(uint8_t slot);
void freeAllEffects();

// The duration estimate of a sound file of `fileSize` bytes, in clock ticks.
uint16_t estimateDurationTicks(uint32_t fileSize);
