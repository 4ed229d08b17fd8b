// The bitmap font: 256 glyphs of 8 x 12 shades in one 640 x 48 OBR picture, kept in a
// 32 kB extended-memory block and fetched into the scratch buffer for a text unless the
// scratch buffer still holds it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/xms.h"

inline constexpr std::string_view kFontFileName = "GRAFIKA\\fontsvga.obr";
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 12;
inline constexpr int kGlyphAdvance = 9;
inline constexpr int kFontPictureWidth = 640;
inline constexpr int kFontPictureHeight = 48;
inline constexpr uint32_t kFontBlockBytes = 32768;

// Gives the font's block back (with the frame buffer, before a mode switch or at exit).
void freeFont();

// Loads the font picture into a new block; called right after the frame buffer is
// allocated. False when the file does not open; also false, with no block kept, when
// there is no scratch buffer to read it through or the block is refused.
bool loadFont();

// Draws `text` (code page 852, at most 255 characters) with its top-left corner at
// (x, y) of the 640 x 400 space. Glyph shade p is drawn in (colourBase + p - 1) mod
// 256. With `animatedHints` on and a delay above 0 each character is shown after a
// wait of `letterDelay` ticks. Without a loaded font nothing is drawn.
void drawText(std::string_view text, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay);

// The last 640 x 400 line that a text drawn at line y covers: the readable style of
// the 320 x 200 mode draws its glyphs at full size, twice as tall.
uint16_t textLastLine(int16_t y);
