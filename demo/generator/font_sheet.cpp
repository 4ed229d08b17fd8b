// The font picture: the 256 glyphs of code page 852 in 8 x 12 cells, 80 cells a row,
// each pixel a shade (0 background, 1 full ink, 2 and 3 the smooth edge). Letters come
// from DejaVu Sans Mono through FreeType; line and block graphics are drawn here so
// that they join from cell to cell.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "demo/generator/generator.h"
#include "platform/machine/cp852.h"

namespace demo {

namespace {

// kBaseline counts from the top of the cell: ink standing on the baseline ends in row 9, which
// leaves rows 10 and 11 for descenders.
constexpr int kCellW = 8, kCellH = 12, kBaseline = 10;

// The symbols DOS shows for the codes 1..31 and 127.
constexpr char32_t kLowSymbols[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

struct Arms {
    char32_t c;
    int up, down, left, right;  // 0 none, 1 single, 2 double
};
// Each entry gives a character's line kind towards the four cell edges. 0x2510, for example, has
// single arms down and left.
constexpr Arms kBoxes[] = {
    {0x2502, 1, 1, 0, 0}, {0x2524, 1, 1, 1, 0}, {0x2563, 2, 2, 2, 0}, {0x2551, 2, 2, 0, 0}, {0x2557, 0, 2, 2, 0},
    {0x255D, 2, 0, 2, 0}, {0x2510, 0, 1, 1, 0}, {0x2514, 1, 0, 0, 1}, {0x2534, 1, 0, 1, 1}, {0x252C, 0, 1, 1, 1},
    {0x251C, 1, 1, 0, 1}, {0x2500, 0, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x255A, 2, 0, 0, 2}, {0x2554, 0, 2, 0, 2},
    {0x2569, 2, 0, 2, 2}, {0x2566, 0, 2, 2, 2}, {0x2560, 2, 2, 0, 2}, {0x2550, 0, 0, 2, 2}, {0x256C, 2, 2, 2, 2},
    {0x2518, 1, 0, 1, 0}, {0x250C, 0, 1, 0, 1},
};

using Cell = std::array<std::array<uint8_t, kCellW>, kCellH>;

// Draws the character if it is a known box or block symbol and returns true; otherwise leaves the
// cell untouched and returns false, which sends the caller to the font.
bool drawGraphic(char32_t c, Cell& cell) {
    for (const Arms& a : kBoxes) {
        if (a.c != c) continue;
        // Single lines use column 3 and row 5, double lines columns 2 and 5 and rows 4 and 7. The
        // fixed positions make neighbouring cells meet.
        auto vertical = [&](int kind, int y0, int y1) {
            if (kind == 1)
                for (int y = y0; y <= y1; ++y) cell[y][3] = 1;
            if (kind == 2)
                for (int y = y0; y <= y1; ++y) cell[y][2] = cell[y][5] = 1;
        };
        auto horizontal = [&](int kind, int x0, int x1) {
            if (kind == 1)
                for (int x = x0; x <= x1; ++x) cell[5][x] = 1;
            if (kind == 2)
                for (int x = x0; x <= x1; ++x) cell[4][x] = cell[7][x] = 1;
        };
        // An arm runs past the centre to the far line of a crossing double arm, so corners close.
        // For 0x2557 the left arm fills rows 4 and 7 up to column 5, and the down arm starts at
        // row 4.
        vertical(a.up, 0, a.left == 2 || a.right == 2 ? 7 : 5);
        vertical(a.down, a.left == 2 || a.right == 2 ? 4 : 5, kCellH - 1);
        horizontal(a.left, 0, a.up == 2 || a.down == 2 ? 5 : 3);
        horizontal(a.right, a.up == 2 || a.down == 2 ? 2 : 3, kCellW - 1);
        return true;
    }
    auto fill = [&](int x0, int y0, int x1, int y1, auto on) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (on(x, y)) cell[y][x] = 1;
    };
    switch (c) {
    case 0x2591:
        // Lights 2 of 8 pixels in each row, a quarter of the cell. The pattern repeats every 4
        // columns and 2 rows, which divide 8 and 12, so it continues across cells.
        fill(0, 0, 7, 11, [](int x, int y) { return (x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1); });
        return true;
    case 0x2592: fill(0, 0, 7, 11, [](int x, int y) { return (x + y) % 2 == 0; }); return true;
    case 0x2593:
        // The exact inverse of the quarter pattern: three quarters are lit.
        fill(0, 0, 7, 11, [](int x, int y) { return !((x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1)); });
        return true;
    case 0x2588: fill(0, 0, 7, 11, [](int, int) { return true; }); return true;
    case 0x2584: fill(0, 6, 7, 11, [](int, int) { return true; }); return true;
    case 0x2580: fill(0, 0, 7, 5, [](int, int) { return true; }); return true;
    case 0x25A0: fill(1, 3, 6, 8, [](int, int) { return true; }); return true;
    default: return false;
    }
}

// Maps 0..255 coverage to a shade; among the inked shades a lower number is stronger. 200 gives 1,
// 120 gives 2, 60 gives 3 and 20 leaves background.
uint8_t shade(int coverage) {
    if (coverage >= 170) return 1;
    if (coverage >= 95) return 2;
    if (coverage >= 40) return 3;
    return 0;
}

void drawLetter(FT_Face face, char32_t c, Cell& cell) {
    FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 means the font has no such glyph; the cell stays blank.
    if (index == 0) return;
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT)) return;
    // The strength is in 1/64 pixel, so 20 is about a third of a pixel. It changes the outline and
    // must come before rendering.
    FT_Outline_Embolden(&face->glyph->outline, 20);  // a little weight for the small size
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return;
    FT_GlyphSlot g = face->glyph;
    int advance = int(std::lround(g->advance.x / 64.0));
    // Centres the advance width in the cell: an advance of 7 gives (8 - 7 + 1) / 2 = 1, to which
    // the glyph's own left bearing is added.
    int left = (kCellW - advance + 1) / 2 + g->bitmap_left;
    // A glyph that rises 8 pixels above the baseline starts in row 2.
    int top = kBaseline - g->bitmap_top;
    // Tall letters (capitals with an accent) keep their baseline and lose what
    // sticks out of the cell.
    int rows = int(g->bitmap.rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < int(g->bitmap.width); ++x) {
            int tx = left + x, ty = top + y;
            if (tx < 0 || tx >= kCellW || ty < 0 || ty >= kCellH) continue;
            uint8_t s = shade(g->bitmap.buffer[y * g->bitmap.pitch + x]);
            if (s && (cell[ty][tx] == 0 || s < cell[ty][tx])) cell[ty][tx] = s;
        }
}

}  // namespace

// Throws when FreeType or the font is not available.
Indexed makeFontSheet() {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) ||
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, &face))
        throw std::runtime_error("DejaVu Sans Mono is missing");
    FT_Set_Pixel_Sizes(face, 0, 11);
    // 640 is 80 cells of 8 pixels; 256 codes need four rows of 12, hence 48.
    Indexed sheet{640, 48, std::vector<uint8_t>(640 * 48, 0)};
    for (int code = 0; code < 256; ++code) {
        char32_t c = code < 32 ? kLowSymbols[code] : code == 127 ? 0x2302 : pc::cp852ToUnicode(uint8_t(code));
        // Code 0 and both kinds of space keep the zeroed background.
        if (c == 0 || c == 0x20 || c == 0xA0) continue;
        Cell cell{};
        // The drawn graphics go first, so the font is asked only for what drawGraphic does not
        // know.
        if (!drawGraphic(c, cell)) drawLetter(face, c, cell);
        // Code 200 lands in column 40 of row 2, at pixel 320, 24.
        int cx = (code % 80) * kCellW, cy = (code / 80) * kCellH;
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x) sheet.pixels[size_t(cy + y) * 640 + cx + x] = cell[y][x];
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return sheet;
}

}  // namespace demo
