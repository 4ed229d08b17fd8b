// The off-screen frame buffer in 640 x 400 coordinates, the two graphics modes and
// text mode, the copy to video memory through the VESA window, pixels, lines and
// saved bands.
#pragma once

#include <cstdint>

#include "graphics/graphics_state.h"

// A line of the frame buffer in the mode's own resolution (320 or 640 bytes).
inline uint8_t* frameRow(int row) {
    const GraphicsState& g = graphicsState();
    if (g.videoMode == kVgaMode) return g.frameBuffer.blocks[0].data + ptrdiff_t(row) * 320;
    return g.frameBuffer.blocks[row / 100].data + ptrdiff_t(row % 100) * 640;
}
inline int frameWidth() { return graphicsState().videoMode == kVgaMode ? 320 : 640; }
inline int frameHeight() { return graphicsState().videoMode == kVgaMode ? 200 : 400; }

bool allocateFrameBuffer();
void freeFrameBuffer();
// Frees the scratch buffer alone (the start-up fallback after a failed allocation).
void freeScratchBuffer();

void setVgaMode();
bool setVesaMode();
void setTextMode();
void setVesaWindow(uint16_t position);
void waitForVerticalRetrace();

void copyLinesToScreen(uint16_t first, uint16_t last);
// copyLinesToScreen of a range of 640 x 400 lines in both modes: a range of exactly
// 200 lines, which the copy would take as VGA lines, is made one longer.
void copyRowsToScreen(uint16_t first, uint16_t last);
void showFrame();
void clearFrame();

void putPixel(uint16_t x, uint16_t y, uint8_t colour);
// Pixels x1..x2 of row y, as a putPixel of each leaves them.
void fillPixels(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour);
uint8_t getPixel(uint16_t x, uint16_t y);
void drawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
// The line with a shadow `shadeStep` darker to its right and, with `lowerShadow`, one
// three steps darker below.
void drawShadowedLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, bool lowerShadow,
                      uint8_t shadeStep);

void saveBand(uint16_t top, uint8_t height);
void restoreBand(uint16_t top, uint8_t height);
void clearScratch();

// Not even the 320 x 200 frame buffer can be allocated: "!Err9" in text mode, exit 2.
[[noreturn]] void reportNoFrameBuffer();
