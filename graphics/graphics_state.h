// The graphics module's state in one record: the frame buffer and the screen mode, the
// mouse cursor, the working palette, the kept blend, the font's block and the corner
// animation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/xms.h"
#include "formats/ssp.h"
#include "platform/machine/memory.h"

enum VideoMode : uint8_t {
    kVgaMode = 1,   // 320 x 200 x 256, BIOS mode 13h
    kVesaMode = 2,  // 640 x 400 x 256, VESA mode 0100h
};

inline constexpr uint32_t kFrameBlockSize = 64000;

struct FrameBuffer {
    // VGA: block 0, 200 lines of 320; VESA: four blocks of 100 lines of 640.
    pc::HeapBlock blocks[4];
    pc::HeapBlock scratch;  // 100 rows of 640, for the font and saved bands
    bool scratchAllocated = false;
};

using Palette = formats::Palette;

inline constexpr int kCursorSize = 16;

// What each pair of palette indices gives when a picture is blended over the frame, for
// the palette, opacity, transparent index and tolerance it was built for; pairs are
// searched as they first turn up.
struct BlendTable {
    Palette palette{};
    uint8_t percentage = 0, transparent = 0, tolerance = 0;
    // By picture index << 8 | frame index: 0x100 | the index the frame gets, with 0x200
    // where the search gave the transparent index; 0 not searched yet. Empty until the
    // first blend.
    std::vector<uint16_t> results;
    // For each component (red, green, blue) and value, the 256 palette entries within the
    // tolerance as bits: [(component * 256 + value) * 4 + word].
    std::vector<uint64_t> sets;
};

struct GraphicsState {
    VideoMode videoMode = kVgaMode;
    FrameBuffer frameBuffer;
    uint16_t currentWindow = 0;
    // Whether 640 x 400 may be switched on at run time; whether a mouse answered.
    bool vesaAvailable = false;
    bool mousePresent = false;
    // Set when the frame is cleared: the cursor is drawn anew at its next update although
    // the mouse did not move.
    bool cursorRedrawNeeded = false;

    // Palette indices, [row][column]; 0 is transparent.
    uint8_t cursorImage[kCursorSize][kCursorSize] = {};
    // The frame-buffer pixels last saved from under the cursor, [row][column].
    uint8_t underCursor[kCursorSize][kCursorSize] = {};
    // The cursor's top-left pixel; (0, 0) at start.
    int16_t cursorX = 0, cursorY = 0;

    // The last palette loaded or scaled; drawing, blending and screenshots read it.
    Palette workingPalette{};
    // The last palette file that opened, reloaded after a screen-mode switch.
    std::string currentPaletteName;
    BlendTable blendTable;

    // The font's extended-memory block, 0 when none; freed with the frame buffer.
    XmsHandle fontHandle = 0;
    // Set while the scratch buffer holds the font as fetched at the extended-memory
    // generation fontFetchedAt; whatever else writes the scratch buffer clears it.
    bool fontInScratch = false;
    uint32_t fontFetchedAt = 0;

    // Corner animation: phase 0 starts a new sweep, 1 upward, 2 downward, 3 both.
    uint8_t effectPhase = 0;
    uint8_t effectPosition = 2;  // 2..102, even
    uint8_t effectStride = 2;    // 4 div VideoMode
    uint32_t lastEffectTick = 0;
};

namespace module_records {
inline GraphicsState graphics;
}  // namespace module_records
// The module's one record (a plain address: no guard on each use in the drawing loops).
inline GraphicsState& graphicsState() { return module_records::graphics; }
// Everything back to its start value (a new program run).
void resetGraphicsState();
