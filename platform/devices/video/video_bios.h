// The video BIOS, int 10h: one dispatcher, functions registered by the devices that
// own them (the graphics card, the text screen).
#pragma once

#include <cstdint>

#include "platform/machine/cpu.h"

namespace pc::internal {

void setVideoFunction(uint8_t ah, Handler h);
// AX=4Fxxh requests of the VESA BIOS go to AH=4Fh's function.

// The current BIOS video mode (0040:0049).
uint8_t videoMode();
void setVideoModeByte(uint8_t mode);

}  // namespace pc::internal
