#include "graphics/font.h"

#include <algorithm>
#include <cstring>

#include "graphics/frame_buffer.h"
#include "platform/file.h"
#include "setup/settings.h"

XmsHandle fontHandle = 0;

namespace {

constexpr uint32_t kFontPixels = uint32_t(kFontPictureWidth) * kFontPictureHeight;

bool fontReady() { return fontHandle != 0 && frameBuffer.scratchAllocated; }

// VGA with `normalTextStyle` off writes the 320 x 200 buffer itself at full size.
bool readableStyle() { return videoMode == kVgaMode && !settings.normalTextStyle; }

}  // namespace

bool loadFont() {
    pc::File file;
    if (!file.reset(kFontFileName, pc::dos::OpenMode::Read)) return false;
    // Nothing to read through, or no block to keep it in: the program runs without text.
    if (!frameBuffer.scratchAllocated) return false;
    fontHandle = xmsAllocate(kFontBlockBytes / 1024);
    if (fontHandle == 0) return false;

    clearScratch();
    uint8_t* glyphs = frameBuffer.scratch.data;
    uint8_t header[4] = {0, 0, 0, 0};
    uint32_t headerRead = file.readSome(header, sizeof header);
    uint32_t got = file.readSome(glyphs, kFontPixels);
    // Reads past the end are not checked: the rest repeats the last byte that came in.
    if (got < kFontPixels) {
        uint8_t last = got > 0 ? glyphs[got - 1] : headerRead > 0 ? header[headerRead - 1] : 0;
        std::memset(glyphs + got, last, kFontPixels - got);
    }
    file.close();

    xmsFillMove(xmsRecord, kFontBlockBytes, 0, frameBuffer.scratch.address.packed(), fontHandle, 0);
    xmsMove(xmsRecord);
    return true;
}

void drawText(std::string_view text, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) {
    if (!fontReady()) return;
    xmsFillMove(xmsRecord, kFontBlockBytes, fontHandle, 0, 0, frameBuffer.scratch.address.packed());
    xmsMove(xmsRecord);
    const uint8_t* glyphs = frameBuffer.scratch.data;

    const size_t length = std::min<size_t>(text.size(), 255);
    const bool readable = readableStyle();
    const bool letterByLetter = settings.animatedHints && letterDelay > 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = uint8_t(text[i]);
        const uint8_t* cell = glyphs + (c / 80) * kGlyphHeight * kFontPictureWidth + (c % 80) * kGlyphWidth;
        const int advance = int(i) * kGlyphAdvance;
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            const uint8_t* row = cell + gy * kFontPictureWidth;
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                const uint8_t p = row[gx];
                if (p == 0) continue;
                const auto colour = uint8_t(colourBase + p - 1);
                if (readable) {
                    const int column = x / 2 + gx + advance;
                    const int line = y / 2 + gy;
                    if (column >= 0 && column < 320 && line >= 0 && line < 200) frameRow(line)[column] = colour;
                } else {
                    putPixel(uint16_t(x + gx + advance), uint16_t(y + gy), colour);
                }
            }
        }
        if (letterByLetter) {
            waitTicks(letterDelay);
            if (settings.intelligentDisplay) copyRowsToScreen(uint16_t(y), textLastLine(y));
            else showFrame();
        }
    }
}

uint16_t textLastLine(int16_t y) {
    if (readableStyle()) return uint16_t(2 * (y / 2 + kGlyphHeight - 1));
    return uint16_t(y + kGlyphHeight - 1);
}
