// The magnifier: a 128 x 128 window in a screen corner showing the 64 x 64 pixels
// around the cursor twice enlarged.
#pragma once

#include <cstdint>

inline constexpr int kMagnifierSize = 128;

struct MagnifierPlace {
    bool shown = false;
    uint16_t left = 0, top = 0;
};

// The window's place for a `mouseTrackingCorner` value: 1 bottom right, 2 bottom
// left, 3 top left, 4 top right; other values show none.
MagnifierPlace magnifierPlace(uint8_t corner);
// Draws the window, enlarging the pixels around the cursor's top-left pixel (x, y),
// into the frame buffer (cursor included) and shows its lines.
void drawMagnifier(int16_t x, int16_t y);
