#include "graphics/font.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/settings.h"
#include "graphics/frame_buffer.h"
#include "platform/runtime/file.h"

namespace {

constexpr uint32_t kFontPixels = uint32_t(kFontPictureWidth) * kFontPictureHeight;

bool fontReady() { return graphicsState().fontHandle != 0 && graphicsState().frameBuffer.scratchAllocated; }

// VGA with `normalTextStyle` off writes the 320 x 200 buffer itself at full size.
bool readableStyle() { return graphicsState().videoMode == kVgaMode && !settings.normalTextStyle; }

// The eight shades of a glyph row drawn at once where they all lie on the screen: a
// shade p becomes colour base + p - 1 byte by byte, and shade 0 keeps the frame's byte.
void drawGlyphRow(uint8_t* target, const uint8_t* shades, uint8_t colourBase) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = ~kLow7, kOnes = 0x0101010101010101ull;
    uint64_t p, frame;
    std::memcpy(&p, shades, 8);
    if (p == 0) return;
    std::memcpy(&frame, target, 8);
    const uint64_t add = kOnes * uint8_t(colourBase - 1);
    const uint64_t colours = ((p & kLow7) + (add & kLow7)) ^ ((p ^ add) & kHigh);
    const uint64_t drawn = (((((p & kLow7) + kLow7) | p) & kHigh) >> 7) * 0xFF;
    frame = (colours & drawn) | (frame & ~drawn);
    std::memcpy(target, &frame, 8);
}

// The lines of a text at full size whose top is at line y of a frame `height` lines
// tall: the frame's line for each glyph row, null where it is off the frame.
struct TextLines {
    uint8_t* line[kGlyphHeight];
    TextLines(int y, int height) {
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            line[gy] = y + gy >= 0 && y + gy < height ? frameRow(y + gy) : nullptr;
    }
};

// A glyph at full size with its left edge at column x of a frame `width` pixels wide;
// pixels off it are left out.
void drawGlyph(const uint8_t* cell, int x, const TextLines& lines, uint8_t colourBase, int width) {
    const bool whole = x >= 0 && x + kGlyphWidth <= width;
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
        uint8_t* target = lines.line[gy];
        if (!target) continue;
        const uint8_t* shades = cell + gy * kFontPictureWidth;
        if (whole) {
            drawGlyphRow(target + x, shades, colourBase);
            continue;
        }
        for (int gx = 0; gx < kGlyphWidth; ++gx)
            if (shades[gx] != 0 && x + gx >= 0 && x + gx < width) target[x + gx] = uint8_t(colourBase + shades[gx] - 1);
    }
}

// The half-size style of 320 x 200: every glyph pixel through putPixel, so several fall
// on one screen pixel and the last one drawn wins.
void drawHalfSizeGlyph(const uint8_t* cell, int x, int y, uint8_t colourBase) {
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
        const uint8_t* shades = cell + gy * kFontPictureWidth;
        for (int gx = 0; gx < kGlyphWidth; ++gx)
            if (shades[gx] != 0) putPixel(uint16_t(x + gx), uint16_t(y + gy), uint8_t(colourBase + shades[gx] - 1));
    }
}

}  // namespace

void freeFont() {
    GraphicsState& g = graphicsState();
    if (g.fontHandle) {
        xmsFree(g.fontHandle);
        g.fontHandle = 0;
    }
}

bool loadFont() {
    GraphicsState& g = graphicsState();
    pc::File file;
    if (!file.reset(kFontFileName, pc::dos::OpenMode::Read)) return false;
    // Nothing to read through, or no block to keep it in: the program runs without text.
    if (!g.frameBuffer.scratchAllocated) return false;
    g.fontHandle = xmsAllocate(kFontBlockBytes / 1024);
    if (g.fontHandle == 0) return false;

    clearScratch();
    uint8_t* glyphs = g.frameBuffer.scratch.data;
    uint8_t header[4] = {0, 0, 0, 0};
    uint32_t headerRead = file.readSome(header, sizeof header);
    uint32_t got = file.readSome(glyphs, kFontPixels);
    // Reads past the end are not checked: the rest repeats the last byte that came in.
    if (got < kFontPixels) {
        uint8_t last = got > 0 ? glyphs[got - 1] : headerRead > 0 ? header[headerRead - 1] : 0;
        std::memset(glyphs + got, last, kFontPixels - got);
    }
    file.close();

    xmsFillMove(baseState().xmsRecord, kFontBlockBytes, 0, g.frameBuffer.scratch.address.packed(), g.fontHandle, 0);
    xmsMove(baseState().xmsRecord);
    return true;
}

void drawText(std::string_view text, int16_t x, int16_t y, uint8_t colourBase, uint8_t letterDelay) {
    GraphicsState& g = graphicsState();
    if (!fontReady()) return;
    xmsFillMove(baseState().xmsRecord, kFontBlockBytes, g.fontHandle, 0, 0, g.frameBuffer.scratch.address.packed());
    // The fetch again would bring the same bytes: nothing moved in extended memory and
    // nothing else wrote the scratch buffer since.
    if (!g.fontInScratch || g.fontFetchedAt != baseState().xmsGeneration) {
        g.fontInScratch = xmsMove(baseState().xmsRecord);
        g.fontFetchedAt = baseState().xmsGeneration;
    }
    const uint8_t* glyphs = g.frameBuffer.scratch.data;

    const size_t length = std::min<size_t>(text.size(), 255);
    const bool readable = readableStyle();
    const bool letterByLetter = settings.animatedHints && letterDelay > 0;
    const bool fullSize = readable || g.videoMode == kVesaMode;
    const int left = readable ? x / 2 : x;
    const TextLines lines(readable ? y / 2 : y, fullSize ? frameHeight() : 0);
    for (size_t i = 0; i < length; ++i) {
        const auto c = uint8_t(text[i]);
        const uint8_t* cell = glyphs + (c / 80) * kGlyphHeight * kFontPictureWidth + (c % 80) * kGlyphWidth;
        const int advance = int(i) * kGlyphAdvance;
        if (fullSize) drawGlyph(cell, left + advance, lines, colourBase, frameWidth());
        else drawHalfSizeGlyph(cell, x + advance, y, colourBase);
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
