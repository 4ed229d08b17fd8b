// The text screen drawn for the window host (PC_TEXT=window): 80 x 25 cells of 8 x 16
// pixels in the 16 text colours, blinking characters and a blinking cursor. The
// glyphs are the PC console fonts' 8 x 16 bitmaps, taken at build time (fontgen/make_text_font).
#include <algorithm>
#include <array>
#include <chrono>

#include "platform/devices/video/text_screen.h"
#include "platform/devices/video/vga.h"
#include "platform/host/hosts.h"

namespace pc::internal {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kImageWidth = kTextColumns * kCellWidth;
constexpr int kImageHeight = kTextRows * kCellHeight;
// The cursor's scan lines in a 16-line cell, as the BIOS sets them for mode 03h.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// About 3.7 blinks a second for the cursor, half that for blinking characters.
constexpr auto kCursorHalfPeriod = std::chrono::milliseconds(267);

struct GlyphEntry {
    char32_t code;
    uint8_t rows[kCellHeight];
};

constexpr GlyphEntry kGlyphs[] = {
#include "text_font_glyphs.inc"
};

using Glyph = std::array<uint8_t, kCellHeight>;

// The glyph of every character byte, looked up once by the character it shows.
const std::array<Glyph, 256>& glyphTable() {
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> t{};
        for (int ch = 0; ch < 256; ++ch) {
            char32_t code = textGlyph(uint8_t(ch));
            auto it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), code,
                                       [](const GlyphEntry& e, char32_t c) { return e.code < c; });
            if (it != std::end(kGlyphs) && it->code == code)
                std::copy(std::begin(it->rows), std::end(it->rows), t[ch].begin());
        }
        return t;
    }();
    return table;
}

// The 16 text colours of the CGA palette, as 6-bit DAC values.
constexpr uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

bool renderText(ScreenImage& image) {
    if (image.width != kImageWidth || image.height != kImageHeight) {
        image.width = kImageWidth;
        image.height = kImageHeight;
        image.pixels.assign(size_t(kImageWidth) * kImageHeight, 0);
        image.dac.fill(0);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) image.dac[size_t(i * 3 + k)] = kTextColours[i][k];
    }
    auto phase = std::chrono::steady_clock::now().time_since_epoch() / kCursorHalfPeriod;
    bool cursorOn = phase % 2 == 0;
    bool blinkOn = phase % 4 < 2;

    const auto& glyphs = glyphTable();
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            uint16_t cell = textCell(column, row);
            uint8_t attr = uint8_t(cell >> 8);
            uint8_t fg = attr & 0x0F;
            uint8_t bg = (attr >> 4) & 0x07;  // bit 7 blinks the character
            bool hidden = (attr & 0x80) && !blinkOn;
            const Glyph& g = glyphs[cell & 0xFF];
            uint8_t* dst = image.pixels.data() + size_t(row * kCellHeight) * kImageWidth + size_t(column * kCellWidth);
            for (int y = 0; y < kCellHeight; ++y, dst += kImageWidth) {
                uint8_t bits = hidden ? 0 : g[size_t(y)];
                for (int x = 0; x < kCellWidth; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }

    TextCursor cursor = textCursor();
    if (cursor.visible && cursorOn && cursor.column >= 0 && cursor.column < kTextColumns && cursor.row >= 0 &&
        cursor.row < kTextRows) {
        uint8_t fg = uint8_t(textCell(cursor.column, cursor.row) >> 8) & 0x0F;
        for (int y = kCursorFirstLine; y <= kCursorLastLine; ++y) {
            uint8_t* dst = image.pixels.data() + size_t(cursor.row * kCellHeight + y) * kImageWidth +
                           size_t(cursor.column * kCellWidth);
            std::fill(dst, dst + kCellWidth, fg);
        }
    }
    return true;
}

}  // namespace

void installTextWindow(Machine& m) {
    if (m.config().text == TextDisplay::Window) renderTextScreen = renderText;
    else renderTextScreen = nullptr;
}

}  // namespace pc::internal
