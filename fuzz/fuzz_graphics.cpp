/*
 * Sets the window values for 64 KB steps (1 << 16, mask 0xFFFF), then starts extended memory, the
 * video mode and its frame buffer.
 */
#include "fuzz/fuzz_graphics.h"

#include "graphics/frame_buffer.h"
#include "base/xms.h"
#include "base/settings.h"

namespace fuzz {

void startGraphics(bool vesa) {
    settings.windowGranularityShift = 16;
    settings.windowOffsetMask = 0xFFFF;
    startExtendedMemory();
    graphicsState().videoMode = vesa ? kVesaMode : kVgaMode;
    if (vesa) setVesaMode();
    else setVgaMode();
    allocateFrameBuffer();
}

}  // namespace fuzz
