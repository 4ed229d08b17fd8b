/*
 * Draws horizontal lines against the right screen edge, in rows above 100, and moves a highlight
 * through them, two rows a step. Phase, position, stride and last tick live in the shared graphics
 * state. Phase 0 means that no sweep runs, so the next step picks one: 1 up, 2 down, 3 both.
 */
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
void effectLine(int row, int length, uint8_t colour) { fillPixels(uint16_t(639 - length), 639, uint16_t(row), colour); }

}  // namespace

int effectLineLength(int n) { return kLineLengths[size_t(n)]; }

void updateMenuEffect() {
    GraphicsState& g = graphicsState();
    if (settings.mainMenuEffect && readClockTicks() != g.lastEffectTick) {
        if (g.effectPhase == 0) {
            g.effectPhase = uint8_t(1 + randomNumber(3));
            g.effectPosition = 2;
            g.effectStride = uint8_t(4 / g.videoMode);
        }
        // The redrawn pattern also wipes the last step's highlight, so it has to come first.
        for (int n = 100; n >= 1; --n)
            if (n % g.effectStride == 0) effectLine(100 - n, effectLineLength(n), kEffectLineColour);

        g.effectPosition = uint8_t(g.effectPosition + 2);
        const int p = g.effectPosition;
        // With stride 4, position 4 gets a highlight and 6 is skipped, as no line lies there.
        if (p % g.effectStride == 0) {
            const bool upward = g.effectPhase == 1 || g.effectPhase == 3;
            const bool downward = g.effectPhase == 2 || g.effectPhase == 3;
            // At 102 the row would be -2 and the index past the table; that step only ends the
            // sweep.
            if (upward && p != 102) effectLine(100 - p, effectLineLength(p), kEffectHighlightColour);
            if (downward && p <= 99) effectLine(p, effectLineLength(100 - p), kEffectHighlightColour);
        }
        if (p >= 102) g.effectPhase = 0;

        if (settings.intelligentDisplay) copyLinesToScreen(0, 100);
        else showFrame();
        g.lastEffectTick = readClockTicks();
    }
    if (settings.mouseTrackingCorner != 0) drawMagnifier(g.cursorX, g.cursorY);
}

void restartMenuEffect() { graphicsState().effectPhase = 0; }
