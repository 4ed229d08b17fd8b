// The working palette (8-bit components), SSP palette files, the DAC, scaling and
// the fade to black.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/ssp.h"
#include "graphics/graphics_state.h"

// One DAC entry from 6-bit components, through ports 3C8h and 3C9h.
void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// Reads an SSP file into the working palette and the DAC; false when it does not open.
bool loadPaletteFile(std::string_view name);
// As loadPaletteFile, in grey when `colourDisplay` is off.
void loadPalette(std::string_view name);
// Scales every component by its percentage (100 keeps it), at most 255; destructive.
void scalePalette(uint8_t red, uint8_t green, uint8_t blue);
// Fades the working palette to black in `steps` steps, `pause` ticks apart.
void fadeOut(uint8_t steps, uint16_t pause);
