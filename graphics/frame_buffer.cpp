/*
 * Keeps the picture in heap blocks and copies finished parts of it to video memory at A0000.
 * Callers draw in 640 x 400 coordinates; in VGA mode both coordinates are halved on the way to the
 * block, in VESA mode four blocks of 100 lines hold the picture. The video mode in the shared
 * graphics state picks the path nearly everywhere, so it has to match the blocks that were
 * allocated. Drawing changes the blocks alone and shows after a copy. A further scratch block
 * holds saved bands.
 */
#include "graphics/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "base/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"

namespace {

constexpr uint32_t kVideoMemory = 0xA0000;
constexpr uint32_t kWindowSize = 0x10000;

uint8_t* videoMemory() { return pc::memoryAt(kVideoMemory); }

// Follows the current mode, so blocks have to be freed before videoMode changes; otherwise the
// count is that of the other mode.
int blockCount() { return graphicsState().videoMode == kVgaMode ? 1 : 4; }

// Drops the registers the BIOS returns; setVesaMode needs AX back and so makes its own call.
void videoBios(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    pc::intr(0x10, r);
}

// One 640-byte line of the VESA frame to video memory, split where it runs past the
// end of the 64 KB window.
void copyVesaLine(int line) {
    const uint8_t* source = frameRow(line);
    uint32_t address = uint32_t(line) * 640;
    uint32_t remaining = 640;
    const uint32_t shift = settings.windowGranularityShift;
    while (remaining > 0) {
        auto position = uint16_t(uint64_t(address) >> shift);
        auto offset = uint16_t(address & settings.windowOffsetMask);
        uint32_t piece = std::min<uint32_t>(remaining, kWindowSize - offset);
        // Selecting a window costs a BIOS call, so it is made only when the position changes.
        if (position != graphicsState().currentWindow) {
            setVesaWindow(position);
            graphicsState().currentWindow = position;
        }
        std::memcpy(videoMemory() + offset, source, piece);
        address += piece;
        source += piece;
        remaining -= piece;
    }
}

}  // namespace

// The size tests are strict: a largest free block of exactly 256000 bytes is refused for VESA. The
// result tells of the picture blocks alone; a missing scratch block shows only in
// scratchAllocated.
bool allocateFrameBuffer() {
    GraphicsState& g = graphicsState();
    bool allocated = false;
    if (g.videoMode == kVgaMode) {
        if (pc::heapLargestFree() > kFrameBlockSize) {
            g.frameBuffer.blocks[0] = pc::heapAllocate(kFrameBlockSize);
            allocated = bool(g.frameBuffer.blocks[0]);
        }
    } else if (pc::heapLargestFree() > 4 * kFrameBlockSize) {
        allocated = true;
        for (auto& block : g.frameBuffer.blocks) {
            block = pc::heapAllocate(kFrameBlockSize);
            allocated = allocated && bool(block);
        }
    }
    // A new scratch block does not hold the font, whatever the old one held.
    g.fontInScratch = false;
    if (pc::heapLargestFree() > kFrameBlockSize) {
        g.frameBuffer.scratch = pc::heapAllocate(kFrameBlockSize);
        g.frameBuffer.scratchAllocated = bool(g.frameBuffer.scratch);
    } else {
        g.frameBuffer.scratchAllocated = false;
    }
    return allocated;
}

void freeScratchBuffer() {
    GraphicsState& g = graphicsState();
    if (g.frameBuffer.scratchAllocated) pc::heapFree(g.frameBuffer.scratch);
    g.frameBuffer.scratch = {};
    g.frameBuffer.scratchAllocated = false;
}

void freeFrameBuffer() {
    for (int i = 0; i < blockCount(); ++i) {
        pc::heapFree(graphicsState().frameBuffer.blocks[i]);
        graphicsState().frameBuffer.blocks[i] = {};
    }
    freeScratchBuffer();
}

void setVgaMode() { videoBios(0x0013); }

bool setVesaMode() {
    pc::Regs r;
    r.ax = 0x4F02;
    r.bx = 0x0100;
    pc::intr(0x10, r);
    // VESA answers 4Fh in AL for a supported function and 0 in AH for success.
    return r.ax == 0x004F;
}

void setTextMode() {
    videoBios(0x0003);
    videoBios(0x1201, 0x0033);  // grey-scale summing off
}

// The position counts in granularity units, not bytes. currentWindow is left to the caller to
// update.
void setVesaWindow(uint16_t position) { videoBios(0x4F05, 0x0000, position); }

// Bit 3 of the status port is set during the retrace, so a call made within one returns at once.
void waitForVerticalRetrace() {
    while (!(pc::inb(0x3DA) & 0x08)) {
    }
}

void copyLinesToScreen(uint16_t first, uint16_t last) {
    int from = first, to = last;
    // A range of exactly 200 lines is already in VGA lines.
    if (graphicsState().videoMode == kVgaMode && to - from != 199) {
        from /= 2;
        to /= 2;
    }
    // The wait comes before the test for an empty range, so an empty range waits too.
    if (settings.waitForRetrace) waitForVerticalRetrace();
    if (to < from) return;
    if (graphicsState().videoMode == kVgaMode) {
        to = std::min(to, 199);
        for (int line = from; line <= to; ++line) std::memcpy(videoMemory() + line * 320, frameRow(line), 320);
    } else {
        to = std::min(to, 399);
        for (int line = from; line <= to; ++line) copyVesaLine(line);
    }
}

void copyRowsToScreen(uint16_t first, uint16_t last) {
    // 200..399 becomes 200..400, which is halved to 100..200 and then clamped to 199.
    if (graphicsState().videoMode == kVgaMode && last - first == 199) ++last;
    copyLinesToScreen(first, last);
}

void showFrame() {
    if (graphicsState().videoMode == kVgaMode)
        std::memcpy(videoMemory(), graphicsState().frameBuffer.blocks[0].data, kFrameBlockSize);
    else copyLinesToScreen(0, 399);
}

void clearFrame() {
    GraphicsState& g = graphicsState();
    for (int i = 0; i < blockCount(); ++i)
        if (g.frameBuffer.blocks[i]) std::memset(g.frameBuffer.blocks[i].data, 0, kFrameBlockSize);
    g.cursorRedrawNeeded = true;
}

void putPixel(uint16_t x, uint16_t y, uint8_t colour) {
    if (x > 639 || y > 399) return;
    if (graphicsState().videoMode == kVgaMode) frameRow(y / 2)[x / 2] = colour;
    else frameRow(y)[x] = colour;
}

// In VGA mode 3..4 sets bytes 1 and 2. The early return on x1 keeps the clamped x2 from falling
// below it.
void fillPixels(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour) {
    if (y > 399 || x1 > 639 || x2 < x1) return;
    x2 = std::min<uint16_t>(x2, 639);
    if (graphicsState().videoMode == kVgaMode)
        std::memset(frameRow(y / 2) + x1 / 2, colour, size_t(x2 / 2) - size_t(x1 / 2) + 1);
    else std::memset(frameRow(y) + x1, colour, size_t(x2) - size_t(x1) + 1);
}

uint8_t getPixel(uint16_t x, uint16_t y) {
    if (x > 639 || y > 399) return 0;
    if (graphicsState().videoMode == kVgaMode) return frameRow(y / 2)[x / 2];
    return frameRow(y)[x];
}

// Only the x ends are swapped, and a line with y1 > y2 is drawn level at y1. Each column gets a
// vertical run as long as the slope, at least one pixel: from (0, 0) to (2, 4) the slope is 2, and
// column 1 gets rows 2 and 3.
void drawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) y2 = y1;
    const long double k = (long double)(y2 - y1) / (x1 == x2 ? 1 : x2 - x1);
    const long double run = std::max(k, 1.0L);
    // The counter is wider than x2, so the loop also ends for x2 = 65535.
    for (uint32_t x = x1; x <= x2; ++x) {
        long double yStart = std::nearbyint(k * (long double)(x - x1) + y1);
        long double yEnd = std::nearbyint(yStart + run - 1);
        for (long double y = yStart; y <= yEnd; ++y) putPixel(uint16_t(x), uint16_t(int32_t(y)), colour);
    }
}

void drawShadowedLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, bool lowerShadow,
                      uint8_t shadeStep) {
    // The shadows are drawn first so that the line itself covers them where they overlap. The
    // subtraction wraps: colour 3 less 5 is 254.
    if (lowerShadow) drawLine(x1, uint16_t(y1 + 1), x2, uint16_t(y2 + 1), uint8_t(colour - 3 * shadeStep));
    drawLine(uint16_t(x1 + 1), y1, uint16_t(x2 + 1), y2, uint8_t(colour - shadeStep));
    drawLine(x1, y1, x2, y2, colour);
}

namespace {

// Calls `copy(y, scratchRow)` for every line of a band.
template <typename Copy>
void forBandLines(uint16_t top, uint8_t height, Copy copy) {
    int h = std::min<int>(height, 99);
    int bottom = std::min<int>(top + h, 399);
    if (bottom < top || !graphicsState().frameBuffer.scratchAllocated) return;
    // The band is height + 1 lines, set against the end of the scratch block: height 22 uses rows
    // 77..99. Restoring needs the same top and height to find the rows again.
    for (int y = top; y <= bottom; ++y)
        copy(y, graphicsState().frameBuffer.scratch.data + ptrdiff_t(99 - h + (y - top)) * 640);
}

}  // namespace

// A band row is 640 pixels in both modes: the VGA frame's line y / 2 gives each of its
// pixels twice, and takes back the second of each pair (the one putPixel writes last).
void saveBand(uint16_t top, uint8_t height) {
    graphicsState().fontInScratch = false;
    forBandLines(top, height, [](int y, uint8_t* row) {
        if (graphicsState().videoMode == kVesaMode) {
            std::memcpy(row, frameRow(y), 640);
            return;
        }
        const uint8_t* line = frameRow(y / 2);
        for (int x = 0; x < 640; ++x) row[x] = line[x / 2];
    });
}

void restoreBand(uint16_t top, uint8_t height) {
    forBandLines(top, height, [](int y, uint8_t* row) {
        if (graphicsState().videoMode == kVesaMode) {
            std::memcpy(frameRow(y), row, 640);
            return;
        }
        uint8_t* line = frameRow(y / 2);
        // Two band rows fall on each VGA line, and the later one stays.
        for (int x = 0; x < 320; ++x) line[x] = row[2 * x + 1];
    });
}

void clearScratch() {
    graphicsState().fontInScratch = false;
    if (graphicsState().frameBuffer.scratchAllocated)
        std::memset(graphicsState().frameBuffer.scratch.data, 0, kFrameBlockSize);
}

namespace {

std::string kb(uint32_t value) { return std::to_string(value) + " kB"; }

}  // namespace

void reportNoFrameBuffer() {
    // Text mode has to come first so that the console lines can be read.
    setTextMode();
    pc::dos::writeConsoleLine("!Err9: Nedostatek konvenci pameti pro blok obrazovky VGA (" +
                              std::to_string(kFrameBlockSize) + " B)!");
    pc::dos::writeConsoleLine(" MemAvail: " + kb(pc::heapFreeBytes() / 1024));
    pc::dos::writeConsoleLine(" MaxAvail: " + kb(pc::heapLargestFree() / 1024));
    pc::dos::terminate(2);
}
