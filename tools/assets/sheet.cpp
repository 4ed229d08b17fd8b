/*
 * Lays captioned pictures out in rows on one RGB canvas. drawSheet goes through the pictures
 * twice: first to find each one's place and the size of the sheet, then to draw, since the canvas
 * allocates its pixels when it is made. Canvas drops pixels that fall outside the sheet, so the
 * drawing loops do not check the sheet's bounds themselves.
 */
#include "tools/assets/sheet.h"

#include <algorithm>
#include <cctype>

namespace assets {

namespace {

constexpr uint32_t kMargin = 8, kScale = 2, kGlyphW = 3, kGlyphH = 5;
// A character is 3 dots and a gap of 1, doubled: 8 pixels. The label strip is 5 * 2 + 6 = 16
// pixels high; drawSheet starts the text 3 below the picture, which leaves 3 under it.
constexpr uint32_t kAdvance = (kGlyphW + 1) * kScale, kLabelH = kGlyphH * kScale + 6;
constexpr uint8_t kBackground[3] = {40, 40, 48}, kInk[3] = {230, 230, 230};

// 3 x 5 glyphs, a row a string of three cells, '#' ink.
struct Glyph {
    char c;
    const char* rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."}, {'C', ".###..#..#...##"}, {'D', "##.#.##.##.###."},
    {'E', "####..##.#..###"}, {'F', "####..##.#..#.."}, {'G', ".###..#.##.#.##"}, {'H', "#.##.#####.##.#"},
    {'I', "###.#..#..#.###"}, {'J', "..#..#..##.#.#."}, {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"},
    {'M', "#.########.##.#"}, {'N', "##.#.##.##.##.#"}, {'O', ".#.#.##.##.#.#."}, {'P', "##.#.###.#..#.."},
    {'Q', ".#.#.##.###..##"}, {'R', "##.#.###.#.##.#"}, {'S', ".###...#...###."}, {'T', "###.#..#..#..#."},
    {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."}, {'W', "#.##.########.#"}, {'X', "#.##.#.#.#.##.#"},
    {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"}, {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"},
    {'2', "##...#.#.#..###"}, {'3', "##...#.#...###."}, {'4', "#.##.####..#..#"}, {'5', "####..##...###."},
    {'6', ".###..####.####"}, {'7', "###..#.#..#..#."}, {'8', "####.#####.####"}, {'9', "####.####..###."},
    {'.', ".............#."}, {'-', "......###......"}, {'_', "............###"}, {'?', "##...#.#.....#."},
    {' ', "..............."},
};

const char* glyphRows(char c) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    // Goes one call deep, because the table has an entry for '?'; without that entry it would
    // recurse without end.
    return glyphRows('?');
}

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height) : sheet_{width, height, std::vector<uint8_t>(size_t(width) * height * 3)} {
        for (size_t i = 0; i < sheet_.rgb.size(); i += 3) std::copy_n(kBackground, 3, &sheet_.rgb[i]);
    }
    // The coordinates are unsigned, so the two upper tests cover every way out of the sheet.
    void set(uint32_t x, uint32_t y, const uint8_t* rgb) {
        if (x < sheet_.width && y < sheet_.height) std::copy_n(rgb, 3, &sheet_.rgb[(size_t(y) * sheet_.width + x) * 3]);
    }
    void drawPicture(const SheetPicture& p, uint32_t x0, uint32_t y0) {
        for (uint32_t y = 0; y < p.image.header.height(); ++y) {
            std::span<const uint8_t> row = p.image.row(y);
            for (uint32_t x = 0; x < row.size(); ++x) {
                const formats::PaletteEntry e = p.palette[row[x]];
                const uint8_t rgb[3] = {e.red, e.green, e.blue};
                set(x0 + x, y0 + y, rgb);
            }
        }
    }
    void drawLabel(const std::string& text, uint32_t x0, uint32_t y0) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char* rows = glyphRows(text[i]);
            // Walks the sheet's pixels and divides back to glyph cells, so a cell becomes a 2 x 2
            // square: gx 4 and 5 both read column 2.
            for (uint32_t gy = 0; gy < kGlyphH * kScale; ++gy)
                for (uint32_t gx = 0; gx < kGlyphW * kScale; ++gx)
                    if (rows[(gy / kScale) * kGlyphW + gx / kScale] == '#')
                        set(x0 + uint32_t(i) * kAdvance + gx, y0 + gy, kInk);
        }
    }
    // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
    Sheet take() { return std::move(sheet_); }

private:
    Sheet sheet_;
};

}  // namespace

uint32_t labelWidth(const std::string& name) { return uint32_t(name.size()) * kAdvance; }

Sheet drawSheet(const std::vector<SheetPicture>& pictures, uint32_t rowWidth) {
    struct Place {
        uint32_t x, y;
    };
    std::vector<Place> places;
    uint32_t x = kMargin, y = kMargin, rowHeight = 0, width = 0;
    for (const SheetPicture& p : pictures) {
        // A name wider than its picture widens the place, so that the label does not run into the
        // next one.
        const uint32_t w = std::max(p.image.header.width(), labelWidth(p.name));
        const uint32_t h = p.image.header.height() + kLabelH;
        // x > kMargin means that the row already holds a picture; a picture too wide for any row
        // therefore stays in the row it opens. With rowWidth 1280 and x at 1000, a width of 272
        // still fits (1000 + 272 + 8 = 1280) and 273 breaks the row.
        if (x > kMargin && x + w + kMargin > rowWidth) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += w + kMargin;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, h);
    }
    // With no pictures width is still 0, and the sheet is 9 x 16 pixels of background rather than
    // one without a size.
    Canvas canvas(std::max(width, 1u + kMargin), y + rowHeight + kMargin);
    for (size_t i = 0; i < pictures.size(); ++i) {
        canvas.drawPicture(pictures[i], places[i].x, places[i].y);
        canvas.drawLabel(pictures[i].name, places[i].x, places[i].y + pictures[i].image.header.height() + 3);
    }
    return canvas.take();
}

}  // namespace assets
