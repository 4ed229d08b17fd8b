// The menus' sound effects: each slot of the sample table with its timing record,
// so a sound is loaded only when it may be, played with a rule against retriggering,
// and known to be sounding from the clock and its estimated duration.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/sound_state.h"

void resetEffectSlots();
bool loadEffect(uint8_t slot, std::string_view fileName);
bool isEffectSounding(uint8_t slot);
uint16_t ticksSinceEffectStart(uint8_t slot);
void playEffect(uint8_t slot, uint16_t minGapTicks, bool retrigger);
void freeEffect(uint8_t slot);
void freeAllEffects();

// The duration estimate of a sound file of `fileSize` bytes, in clock ticks.
uint16_t estimateDurationTicks(uint32_t fileSize);
