#include "graphics/menu_effect.h"

#include <array>
#include <cmath>

#include "base/clock.h"
#include "base/random.h"
#include "base/settings.h"
#include "graphics/cursor.h"
#include "graphics/frame_buffer.h"
#include "graphics/magnifier.h"

namespace {

const std::array<int, 101> kLineLengths = [] {
    std::array<int, 101> lengths{};
    for (int n = 1; n <= 100; ++n) lengths[size_t(n)] = int(std::nearbyint(std::log(double(n)) * 20.0));
    return lengths;
}();

// A line of `length` + 1 pixels ending at column 639.
void effectLine(int row, int length, uint8_t colour) {
    for (int k = 0; k <= length; ++k) putPixel(uint16_t(639 - k), uint16_t(row), colour);
}

}  // namespace

int effectLineLength(int n) { return kLineLengths[size_t(n)]; }

void updateMenuEffect() {
    if (settings.mainMenuEffect && readClockTicks() != graphicsState().lastEffectTick) {
        if (graphicsState().effectPhase == 0) {
            graphicsState().effectPhase = uint8_t(1 + randomNumber(3));
            graphicsState().effectPosition = 2;
            graphicsState().effectStride = uint8_t(4 / graphicsState().videoMode);
        }
        for (int n = 100; n >= 1; --n)
            if (n % graphicsState().effectStride == 0) effectLine(100 - n, effectLineLength(n), kEffectLineColour);

        graphicsState().effectPosition = uint8_t(graphicsState().effectPosition + 2);
        const int p = graphicsState().effectPosition;
        if (p % graphicsState().effectStride == 0) {
            const bool upward = graphicsState().effectPhase == 1 || graphicsState().effectPhase == 3;
            const bool downward = graphicsState().effectPhase == 2 || graphicsState().effectPhase == 3;
            if (upward && p != 102) effectLine(100 - p, effectLineLength(p), kEffectHighlightColour);
            if (downward && p <= 99) effectLine(p, effectLineLength(100 - p), kEffectHighlightColour);
        }
        if (p >= 102) graphicsState().effectPhase = 0;

        if (settings.intelligentDisplay) copyLinesToScreen(0, 100);
        else showFrame();
        graphicsState().lastEffectTick = readClockTicks();
    }
    if (settings.mouseTrackingCorner != 0) drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
}

void restartMenuEffect() { graphicsState().effectPhase = 0; }
