#include "graphics/magnifier.h"

#include "base/settings.h"
#include "graphics/frame_buffer.h"

// 1 and 2 follow the setup program's labels: "Pravý dolní roh" and "Levý dolní roh".
MagnifierPlace magnifierPlace(uint8_t corner) {
    switch (corner) {
    case 1: return {true, 511, 271};
    case 2: return {true, 0, 271};
    case 3: return {true, 0, 0};
    case 4: return {true, 511, 0};
    default: return {};
    }
}

void drawMagnifier(int16_t x, int16_t y) {
    const MagnifierPlace place = magnifierPlace(settings.mouseTrackingCorner);
    if (!place.shown) return;
    for (int i = 0; i < kMagnifierSize; ++i)
        for (int j = 0; j < kMagnifierSize; ++j) {
            // Source pixels left of or above the screen wrap to large numbers and read 0.
            const uint8_t colour = getPixel(uint16_t(x - 32 + j / 2), uint16_t(y - 32 + i / 2));
            putPixel(uint16_t(place.left + j), uint16_t(place.top + i), colour);
        }
    if (settings.intelligentDisplay) copyLinesToScreen(place.top, uint16_t(place.top + kMagnifierSize - 1));
    else showFrame();
}
