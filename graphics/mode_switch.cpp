#include "graphics/mode_switch.h"

#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/menu_effect.h"
#include "graphics/palette.h"
#include "setup/input.h"

namespace {

// Sets a mode and allocates its buffers; when its blocks do not fit, gives back what
// came and answers false.
bool enterMode(VideoMode mode) {
    graphicsState().videoMode = mode;
    if (mode == kVgaMode) setVgaMode();
    else setVesaMode();  // its result is not looked at: VESA answered at start-up
    if (allocateFrameBuffer()) return true;
    freeFrameBuffer();
    return false;
}

}  // namespace

void switchVideoMode() {
    GraphicsState& g = graphicsState();
    const VideoMode from = g.videoMode;
    freeFrameBuffer();
    freeFont();
    restartMenuEffect();
    const VideoMode to = from == kVesaMode ? kVgaMode : g.vesaAvailable ? kVesaMode : kVgaMode;
    // The new mode's blocks may no longer fit (sounds loaded since): then back to the
    // mode it came from, or VGA when that is all that fits.
    if (!enterMode(to) && (to == from || !enterMode(from)) && (from == kVgaMode || !enterMode(kVgaMode)))
        reportNoFrameBuffer();
    loadFont();
    clearFrame();
    loadPalette(g.currentPaletteName);
    saveUnderCursor();
    if (g.mousePresent) {
        mouseResetHidden();
        mouseSetPosition(320, 100);
    }
}
