/*
 * Draws the mouse cursor into the frame buffer and keeps the pixels it covers, so that it can be
 * taken off again. updateMouseCursor reads the mouse, lets moveCursor restore the old place, save
 * the new one and draw there, then sends the changed lines or the whole frame to the screen. The
 * position, the image and the saved pixels are shared state: the saved pixels belong to the
 * current position, so that must not change between saving and restoring. Positions count 400
 * lines; direct VGA drawing halves them for the 320 x 200 buffer.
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

uint8_t cursorImage[kCursorSize][kCursorSize] = {};
uint8_t underCursor[kCursorSize][kCursorSize] = {};
int16_t cursorX = 0, cursorY = 0;

namespace {

// VGA with `normalCursor` off writes the 320 x 200 buffer itself at full size.
bool directCursor() { return videoMode == kVgaMode && !settings.normalCursor; }

// The frame-buffer byte of cursor pixel (px, py) with the cursor at (x, y), or null
// when a direct write would fall outside the 320 x 200 buffer.
uint8_t* directPixel(int x, int y, int px, int py) {
    // Only the position is halved, not the pixel offset: x = 101 with px = 3 gives column 53. At x
    // = 639 pixel 0 lands in column 319 and the next one is already outside.
    const int column = x / 2 + px;
    const int line = y / 2 + py;
    if (column < 0 || column >= 320 || line < 0 || line >= 200) return nullptr;
    return frameRow(line) + column;
}

}  // namespace

// The shape is a small arrow with its tip at pixel 0, 0 and a separate five-pixel cross centred on
// 7, 7. What stays 0 is transparent in drawCursor.
void setBuiltInCursor() {
    std::memset(cursorImage, 0, sizeof cursorImage);
    for (int k = 0; k <= 4; ++k) {
        cursorImage[0][k] = 2;
        cursorImage[k][0] = 2;
    }
    for (int k = 1; k <= 5; ++k) cursorImage[k][k] = 3;
    for (int k = 5; k <= 9; ++k) {
        cursorImage[7][k] = 1;
        cursorImage[k][7] = 1;
    }
}

bool loadCursor(std::string_view name) {
    pc::File file;
    if (file.reset(name, pc::dos::OpenMode::Read)) {
        uint8_t headerBytes[formats::kObrHeaderSize];
        file.read(headerBytes, sizeof headerBytes);
        const formats::ObrHeader header = *formats::decodeObrHeader(headerBytes);
        // This limit keeps the copied rows inside cursorImage; a larger picture gets the built-in
        // cursor and a false result, as does a file that cannot be opened.
        if (header.maxX < kCursorSize && header.maxY < kCursorSize) {
            std::memset(cursorImage, 0, sizeof cursorImage);
            uint8_t pixels[kCursorSize * kCursorSize];
            file.read(pixels, uint32_t(header.pixelCount()));
            for (uint32_t row = 0; row < header.height(); ++row)
                std::memcpy(cursorImage[row], pixels + row * header.width(), header.width());
            file.close();
            return true;
        }
        file.close();
    }
    setBuiltInCursor();
    return false;
}

void saveUnderCursor() {
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            if (direct) {
                // Pixels outside the buffer keep their old saved value, which does no harm since
                // restoreUnderCursor skips the same ones at an unchanged position.
                if (const uint8_t* p = directPixel(cursorX, cursorY, px, py)) underCursor[py][px] = *p;
            } else {
                underCursor[py][px] = getPixel(uint16_t(cursorX + px), uint16_t(cursorY + py));
            }
        }
}

void restoreUnderCursor() {
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            if (direct) {
                if (uint8_t* p = directPixel(cursorX, cursorY, px, py)) *p = underCursor[py][px];
            } else {
                putPixel(uint16_t(cursorX + px), uint16_t(cursorY + py), underCursor[py][px]);
            }
        }
}

void drawCursor(int16_t x, int16_t y) {
    const bool direct = directCursor();
    for (int py = 0; py < kCursorSize; ++py)
        for (int px = 0; px < kCursorSize; ++px) {
            const uint8_t colour = cursorImage[py][px];
            if (colour == 0) continue;
            if (direct) {
                if (uint8_t* p = directPixel(x, y, px, py)) *p = colour;
            } else {
                putPixel(uint16_t(x + px), uint16_t(y + py), colour);
            }
        }
    // Recorded so that the next restoreUnderCursor works on the place just drawn; the pixels there
    // must have been saved beforehand.
    cursorX = x;
    cursorY = y;
}

void moveCursor(int16_t x, int16_t y) {
    restoreUnderCursor();
    // Set between the two calls because restoring needs the old position and saving the new one.
    cursorX = x;
    cursorY = y;
    saveUnderCursor();
    drawCursor(x, y);
    if (settings.mouseTrackingCorner != 0) drawMagnifier(x, y);
}

void updateMouseCursor() {
    if (!mousePresent) return;
    int x = mouseX();
    int y = 2 * mouseY();  // driver rows 0..199 to 0..399
    if (x == cursorX && y == cursorY && !cursorRedrawNeeded) return;
    cursorRedrawNeeded = false;
    if (videoMode == kVesaMode) {
        if (x > 639) {
            x = 639;
            // The driver is moved back too; otherwise the next reading would again lie beyond the
            // edge.
            mouseSetPosition(639, uint16_t(y / 2));
        }
        if (y > 399) {
            y = 399;
            mouseSetPosition(uint16_t(x), 199);
        }
    }
    // Taken before moveCursor overwrites it, since the old lines have to be sent out as well.
    const int oldY = cursorY;
    moveCursor(int16_t(x), int16_t(y));

    // Below line 200 of the VESA screen the whole frame goes out.
    if (videoMode == kVesaMode && cursorY > 200) {
        showFrame();
    } else if (settings.intelligentDisplay) {
        // The lines around both places: where the cursor was taken off and where it is.
        const int reach = (2 / videoMode) * 32 + settings.extraMouseRedrawLines;
        const int top = std::min<int>(oldY, cursorY), bottom = std::max<int>(oldY, cursorY);
        copyRowsToScreen(uint16_t(std::max(0, top - reach)), uint16_t(bottom + reach));
    } else {
        showFrame();
    }
}

uint16_t cursorLastLine() {
    // A direct cursor pixel covers two of the 400 lines, so the buffer line is doubled: for
    // cursorY = 101 the last line is 2 * (50 + kCursorSize - 1).
    return uint16_t(directCursor() ? 2 * (cursorY / 2 + kCursorSize - 1) : cursorY + kCursorSize - 1);
}
