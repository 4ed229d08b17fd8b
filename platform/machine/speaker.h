// The PC speaker as the host hears it: a square wave mixed into the host's audio
// only (the capture files do not record it).
#pragma once

#include <cstdint>

namespace pc::internal {

// Sets the speaker tone in Hz; 0 switches it off.
void setSpeakerTone(uint32_t hz);
// The tone now sounding, 0 when off.
uint32_t speakerTone();
// Whether a tone has sounded since the start, however short.
bool speakerHasSounded();

}  // namespace pc::internal
