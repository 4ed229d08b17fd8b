/*
 * Overwrites the shared sound record with a freshly default-constructed one.
 */
#include "sound/sound_state.h"

void resetSoundState() { soundState() = SoundState{}; }
