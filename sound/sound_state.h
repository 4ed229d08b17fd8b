// The sound module's state in one record: the 256 sound slots, the Sound Blaster's
// ring and port, and the FM card and its music player.
#pragma once

#include <cstdint>

#include "platform/machine/memory.h"
#include "sound/cmf_player.h"

// The menus' timing record of a slot: a sound is loaded only when it may be, played
// with a rule against retriggering, and known to be sounding from the clock and its
// estimated duration.
struct SoundSlotState {
    uint16_t durationTicks = 0;
    bool playing = false;
    uint32_t startTick = 0;
    bool loaded = false;
};

// One loaded sound: `length` + 1 converted samples (signed, -32..+31); length 0 = empty.
struct SoundSlot {
    uint16_t length = 0;
    pc::HeapBlock samples;  // length + 2 bytes
    SoundSlotState effect;
};

struct SoundState {
    SoundSlot soundSlots[256];
    bool soundCardPresent = false;
    uint16_t dspBasePort = 0;
    pc::HeapBlock ringBuffer;
    uint16_t quarterIndex = 255;

    bool fmCardFound = false;
    uint16_t musicBasePort = 0;
    uint16_t irqSeen = 0;
    bool musicActive = false;
    CmfPlayer musicPlayer;
};

namespace module_records {
inline SoundState sound;
}  // namespace module_records
// The module's one record (a plain address: no guard on each use in the drawing loops).
inline SoundState& soundState() { return module_records::sound; }
// Everything back to its start value (a new program run).
void resetSoundState();
