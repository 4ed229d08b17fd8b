/*
 * Keeps a 16 x 16 pointer drawn in the frame buffer and sends the lines it touches to the screen.
 * The picture, the pixels saved from under it and its position all live in the graphics state. A
 * move puts the saved pixels back at the old place, saves those at the new one and only then
 * draws, so calls in another order would leave traces of the pointer behind.
 */
#include "graphics/cursor.h"

#include <algorithm>
#include <cstring>

#include "base/settings.h"
#include "formats/obr.h"
#include "graphics/frame_buffer.h"
#include "graphics/magnifier.h"
#include "platform/runtime/file.h"
#include "setup/input.h"

namespace {

// VGA with `normalCursor` off writes the 320 x 200 buffer itself at full size.
bool directCursor() { return graphicsState().videoMode == kVgaMode && !settings.normalCursor; }

// The frame-buffer byte of cursor pixel (px, py) with the cursor at (x, y), or null
// when a direct write would fall outside the 320 x 200 buffer.
uint8_t* directPixel(int x, int y, int px, int py) {
    // Only the position is halved, not px and py, so the cursor covers 16 x 16 buffer pixels: at x
    // 600 it takes columns 300 to 315.
    const int column = x / 2 + px;
    const int line = y / 2 + py;
    if (column < 0 || column >= 320 || line < 0 || line >= 200) return nullptr;
    return frameRow(line) + column;
}

}  // namespace

void setBuiltInCursor() {
    GraphicsState& g = graphicsState();
    std::memset(g.cursorImage, 0, sizeof g.cursorImage);
    for (int k = 0; k <= 4; ++k) {
        g.cursorImage[0][k] = 2;
        g.cursorImage[k][0] = 2;
    }
    for (int k = 1; k <= 5; ++k) g.cursorImage[k][k] = 3;
    for (int k = 5; k <= 9; ++k) {
        g.cursorImage[7][k] = 1;
        g.cursorImage[k][7] = 1;
    }
}

bool loadCursor(std::string_view name) {
    GraphicsState& g = graphicsState();
    pc::File file;
    if (file.reset(name, pc::dos::OpenMode::Read)) {
        uint8_t headerBytes[formats::kObrHeaderSize];
        file.read(headerBytes, sizeof headerBytes);
        const formats::ObrHeader header = *formats::decodeObrHeader(headerBytes);
        // maxX and maxY are the last column and row, so 15 still fits; this also keeps
        // pixelCount() within the 256 bytes of the buffer below.
        if (header.maxX < kCursorSize && header.maxY < kCursorSize) {
            std::memset(g.cursorImage, 0, sizeof g.cursorImage);
            uint8_t pixels[kCursorSize * kCursorSize];
            file.read(pixels, uint32_t(header.pixelCount()));
            // The file packs rows at the picture's own width: in a 3 x 2 picture row 1 starts at
            // byte 3. Image bytes beyond stay zero.
            for (uint32_t row = 0; row < header.height(); ++row)
                std::memcpy(g.cursorImage[row], pixels + size_t(row) * header.width(), header.width());
            file.close();
            return true;
        }
        file.close();
    }
    setBuiltInCursor();
    return false;
}

void saveUnderCursor() {
    GraphicsState& g = graphicsState();
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            if (direct) {
                if (const uint8_t* p = directPixel(g.cursorX, g.cursorY, px, py)) g.underCursor[py][px] = *p;
            } else {
                g.underCursor[py][px] = getPixel(uint16_t(g.cursorX + px), uint16_t(g.cursorY + py));
            }
        }
}

// Puts the bytes back right only while the position, the video mode and normalCursor are as they
// were at the save.
void restoreUnderCursor() {
    GraphicsState& g = graphicsState();
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            if (direct) {
                if (uint8_t* p = directPixel(g.cursorX, g.cursorY, px, py)) *p = g.underCursor[py][px];
            } else {
                putPixel(uint16_t(g.cursorX + px), uint16_t(g.cursorY + py), g.underCursor[py][px]);
            }
        }
}

void drawCursor(int16_t x, int16_t y) {
    GraphicsState& g = graphicsState();
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            const uint8_t colour = g.cursorImage[py][px];
            if (colour == 0) continue;
            if (direct) {
                if (uint8_t* p = directPixel(x, y, px, py)) *p = colour;
            } else {
                putPixel(uint16_t(x + px), uint16_t(y + py), colour);
            }
        }
    g.cursorX = x;
    g.cursorY = y;
}

void moveCursor(int16_t x, int16_t y) {
    restoreUnderCursor();
    graphicsState().cursorX = x;
    graphicsState().cursorY = y;
    // Before the draw, or the cursor's own pixels would be saved as background.
    saveUnderCursor();
    drawCursor(x, y);
    if (settings.mouseTrackingCorner != 0) drawMagnifier(x, y);
}

void updateMouseCursor() {
    GraphicsState& g = graphicsState();
    if (!g.mousePresent) return;
    int x = mouseX();
    int y = 2 * mouseY();  // driver rows 0..199 to 0..399
    if (x == g.cursorX && y == g.cursorY && !g.cursorRedrawNeeded) return;
    g.cursorRedrawNeeded = false;
    if (g.videoMode == kVesaMode) {
        if (x > 639) {
            x = 639;
            // The driver is moved too, or the next pass would read the far position again.
            mouseSetPosition(639, uint16_t(y / 2));
        }
        if (y > 399) {
            y = 399;
            mouseSetPosition(uint16_t(x), 199);
        }
    }
    // moveCursor overwrites cursorY, so the old line is kept first.
    const int oldY = g.cursorY;
    moveCursor(int16_t(x), int16_t(y));

    // Below line 200 of the VESA screen the whole frame goes out.
    if ((g.videoMode == kVesaMode && g.cursorY > 200) || !settings.intelligentDisplay) {
        showFrame();
        return;
    }
    // The lines around both places: where the cursor was taken off and where it is.
    const int reach = (2 / g.videoMode) * 32 + settings.extraMouseRedrawLines;
    const int top = std::min<int>(oldY, g.cursorY), bottom = std::max<int>(oldY, g.cursorY);
    copyRowsToScreen(uint16_t(std::max(0, top - reach)), uint16_t(bottom + reach));
}

uint16_t cursorLastLine() {
    return uint16_t(directCursor() ? 2 * (graphicsState().cursorY / 2 + kCursorSize - 1)
                                   : graphicsState().cursorY + kCursorSize - 1);
}
