// OBR pictures drawn into the frame buffer: placed by an anchor, shrunk by a
// percentage, one index left out as transparent, blended by an opacity.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/picture_placement.h"

// The per-component tolerance of the blend colour search that the program uses.
inline constexpr uint8_t kColourTolerance = 5;

// How a picture's pixels meet the frame buffer: the palette index a draw leaves out,
// and how near a blend's colour must come to a palette entry, per component.
struct PictureColours {
    uint8_t transparentColour = 0;
    uint8_t colourTolerance = kColourTolerance;
};

// False when the file does not open; then nothing is drawn. A picture wider than the
// row buffer is refused the same way before any row is read. `lastLine`, when given,
// gets the last 640 x 400 line the picture reaches (kept when nothing is drawn).
bool drawPicture(std::string_view name, int16_t x, int16_t y, uint8_t scalePercent, uint8_t opacityPercent,
                 uint8_t anchor, PictureColours colours, int* lastLine = nullptr);

// clearFrame() and then drawPicture() at full size and opacity from the top-left, in
// one pass where the picture fills whole rows of the frame.
bool drawBackdrop(std::string_view name, int16_t x, int16_t y, uint8_t transparentColour);

// The first palette index within `colourTolerance` of the mix of two entries, 0 when
// none is: the plain search over the working palette.
uint8_t findBlendColour(uint8_t source, uint8_t destination, uint8_t percentage,
                        uint8_t colourTolerance = kColourTolerance);
