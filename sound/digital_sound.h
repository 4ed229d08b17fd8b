// Sound Blaster output: one 32 KiB ring of unsigned 8-bit samples played endlessly
// by auto-initialised DMA at about 10,989 samples a second; an interrupt after every
// quarter clears the quarter just played. Sounds are added into the ring by mixing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/file.h"
#include "sound/sound_state.h"

inline constexpr uint32_t kRingSize = 32768;
inline constexpr uint32_t kQuarterSize = 8192;

// DMA channel 1, interrupt line 5: before the configuration is read.
void setDefaultSoundHardware();
// Finds the card and starts endless playback of the silent ring.
void startDigitalSound();
// Ends playback, gives back the ring and the interrupt.
void stopDigitalSound();
// Loads a WAV file (8-bit mono, data from byte 46) into a slot; false without a card
// or when the file does not open or is too short to hold a sound.
bool loadSoundFile(uint8_t slot, std::string_view fileName);
// The same from a file the caller opened and measured.
bool loadSoundFile(uint8_t slot, pc::File& file, uint32_t fileSize);
// Adds a slot's samples into the ring from the byte being played.
void mixSound(const SoundSlot& slot);
// Releases a slot's samples and marks it empty.
void emptySoundSlot(SoundSlot& slot);
