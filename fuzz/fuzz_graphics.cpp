#include "fuzz/fuzz_graphics.h"

#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "base/xms.h"
#include "base/settings.h"

namespace fuzz {

void startGraphics(bool vesa) {
    settings = Settings{};
    settings.windowGranularityShift = 16;
    settings.windowOffsetMask = 0xFFFF;
    frameBuffer = FrameBuffer{};
    fontHandle = 0;
    currentWindow = 0;
    mousePresent = false;
    startExtendedMemory();
    videoMode = vesa ? kVesaMode : kVgaMode;
    if (vesa) setVesaMode();
    else setVgaMode();
    allocateFrameBuffer();
}

}  // namespace fuzz
