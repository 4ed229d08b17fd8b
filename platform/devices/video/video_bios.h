// The video BIOS, int 10h, in the card's ROM: one dispatcher, functions registered by
// the parts of the card that own them (VGA, VESA, the text screen).
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::internal {

void setVideoFunction(uint8_t ah, Handler h);
// AX=4Fxxh requests of the VESA BIOS go to AH=4Fh's function.

// The current BIOS video mode (0040:0049).
uint8_t videoMode();
void setVideoModeByte(uint8_t mode);

// The dispatcher at int 10h with functions 00h and 0Fh on the mode byte alone; the
// text screen and the VGA register theirs after it.
void installVideoBios(Machine& m);

}  // namespace pc::internal
