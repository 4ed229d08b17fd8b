// Build-time tool: takes the 8 x 16 glyphs of the window's text screen from PC console
// fonts (PSF, gzipped or not, the first that has a character wins) and draws only what
// none of them has from a monospaced TrueType font; writes them as a C++ table, one
// entry per code point:
//   {0x0041, {0x00, ...16 rows, bit 7 the left column...}},
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 16;
// The font's whole line, descender to the top of its box-drawing glyphs, fills the
// 16 rows; its advance fills the 8 columns.
constexpr int kBaselineRow = 13;
// Coverage from which a pixel of a letter is set (of 255): thin strokes stay whole.
constexpr int kTextThreshold = 96;

// Every code point the text screen can show: ASCII, code page 852, the PC's symbols.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x0020, 0x007E}, {0x00A0, 0x017F}, {0x02C0, 0x02DF}, {0x2000, 0x206F}, {0x2190, 0x21FF},
    {0x2200, 0x22FF}, {0x2300, 0x23FF}, {0x2500, 0x25FF}, {0x2600, 0x266F},
};

using Glyph = uint8_t[kHeight];

struct Scale {
    double xPpem, yPpem;
    double shiftUp;  // pixels, to put the line's top on row 0
};

Scale scaleOf(FT_Face face) {
    FT_Load_Char(face, 0x2588, FT_LOAD_NO_SCALE);  // the full block spans the whole line
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    double em = face->units_per_EM;
    double advance = double(face->glyph->advance.x);
    double lineUnits = double(box.yMax - box.yMin);
    Scale s;
    s.xPpem = kWidth * em / advance;
    s.yPpem = kHeight * em / lineUnits;
    s.shiftUp = kBaselineRow - box.yMax * s.yPpem / em;
    return s;
}

// Box-drawing and block characters are drawn unhinted so that their lines reach the
// cell's edges; everything else is hinted for a crisp monochrome glyph.
bool joinsEdges(char32_t c) { return c >= 0x2500 && c <= 0x259F; }

bool render(FT_Face face, char32_t code, Glyph& g) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (!index) return false;
    bool box = joinsEdges(code);
    FT_Int32 flags = box ? FT_LOAD_RENDER | FT_LOAD_NO_HINTING : FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(face, index, flags)) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    for (auto& row : g) row = 0;
    for (unsigned y = 0; y < bm.rows; ++y) {
        int row = kBaselineRow - slot->bitmap_top + int(y);
        if (row < 0 || row >= kHeight) continue;
        const unsigned char* src = bm.buffer + int(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) {
            bool set = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[x / 8] & (0x80 >> (x % 8))) != 0
                                                           : src[x] >= (box ? 128 : kTextThreshold);
            if (!set) continue;
            int column = slot->bitmap_left + int(x);
            if (column >= 0 && column < kWidth) g[row] |= uint8_t(0x80 >> column);
        }
    }
    return true;
}

using BitmapFont = std::map<char32_t, std::array<uint8_t, kHeight>>;

std::vector<uint8_t> readGzipped(const char* path) {
    std::vector<uint8_t> bytes;
    gzFile f = gzopen(path, "rb");
    if (!f) return bytes;
    uint8_t block[65536];
    int n;
    while ((n = gzread(f, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + n);
    gzclose(f);
    return bytes;
}

// The glyph of every character a PSF font's table of Unicode values names; false when
// the file is not an 8 x 16 PSF font with such a table.
bool readPsf(const char* path, BitmapFont& font) {
    std::vector<uint8_t> b = readGzipped(path);
    auto u16 = [&](size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
    size_t glyphs, size, first, table;
    bool psf2 = b.size() >= 32 && u32(0) == 0x864AB572;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {  // PSF 1
        if (!(b[2] & 0x02) || b[3] != kHeight) return false;
        glyphs = (b[2] & 0x01) ? 512 : 256;
        size = kHeight;
        first = 4;
    } else if (psf2) {
        if (!(u32(12) & 1) || u32(24) != kHeight || u32(28) != kWidth) return false;
        glyphs = u32(16);
        size = u32(20);
        first = u32(8);
    } else {
        return false;
    }
    table = first + glyphs * size;
    if (b.size() < table) return false;
    size_t at = table;
    for (size_t g = 0; g < glyphs && at < b.size(); ++g) {
        std::array<uint8_t, kHeight> rows;
        for (int r = 0; r < kHeight; ++r) rows[r] = b[first + g * size + r];
        bool sequence = false;  // combined sequences follow: not single characters
        std::vector<char32_t> codes;
        for (;;) {
            char32_t c;
            if (psf2) {
                if (at >= b.size()) break;
                uint8_t lead = b[at];
                if (lead == 0xFF) {
                    ++at;
                    break;
                }
                if (lead == 0xFE) {
                    sequence = true;
                    ++at;
                    continue;
                }
                int len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                c = len == 1 ? lead : lead & (0x7F >> len);
                for (int i = 1; i < len && at + i < b.size(); ++i) c = (c << 6) | (b[at + i] & 0x3F);
                at += size_t(len);
            } else {
                if (at + 1 >= b.size()) break;
                unsigned v = u16(at);
                at += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) {
                    sequence = true;
                    continue;
                }
                c = v;
            }
            if (!sequence) codes.push_back(c);
        }
        // A glyph that stands for several line or block characters (a single line for
        // the double one too) is a stand-in: those come from a font that has them.
        size_t lines = size_t(std::count_if(codes.begin(), codes.end(), joinsEdges));
        for (char32_t c : codes)
            if (!(lines > 1 && joinsEdges(c))) font.emplace(c, rows);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_text_font OUTPUT.inc FONT.ttf [CONSOLE.psf[.gz]...]\n");
        return 2;
    }
    const char* output = argv[1];
    const char* trueType = argv[2];
    std::vector<BitmapFont> bitmaps;
    for (int i = 3; i < argc; ++i) {
        bitmaps.emplace_back();
        if (!readPsf(argv[i], bitmaps.back())) {
            std::fprintf(stderr, "make_text_font: %s is not an 8 x 16 PSF font with a Unicode table\n", argv[i]);
            return 1;
        }
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, trueType, 0, &face)) {
        std::fprintf(stderr, "make_text_font: cannot read %s\n", trueType);
        return 1;
    }
    Scale scale = scaleOf(face);
    FT_Set_Char_Size(face, FT_F26Dot6(scale.xPpem * 64 + 0.5), FT_F26Dot6(scale.yPpem * 64 + 0.5), 72, 72);
    FT_Vector shift{0, FT_Pos(scale.shiftUp * 64 + 0.5)};
    FT_Set_Transform(face, nullptr, &shift);
    std::FILE* out = std::fopen(output, "w");
    if (!out) {
        std::fprintf(stderr, "make_text_font: cannot write %s\n", output);
        return 1;
    }
    std::fprintf(out, "// Generated by make_text_font from PC console fonts and %s; do not edit.\n",
                 face->family_name ? face->family_name : "a TrueType font");
    for (auto [first, last] : kRanges) {
        for (char32_t c = first; c <= last; ++c) {
            Glyph g;
            bool found = false;
            for (const BitmapFont& font : bitmaps) {
                if (auto it = font.find(c); it != font.end()) {
                    std::copy(it->second.begin(), it->second.end(), g);
                    found = true;
                    break;
                }
            }
            if (!found && !render(face, c, g)) continue;
            std::fprintf(out, "{0x%04X, {", unsigned(c));
            for (int r = 0; r < kHeight; ++r) std::fprintf(out, "0x%02X%s", g[r], r + 1 < kHeight ? ", " : "");
            std::fprintf(out, "}},\n");
        }
    }
    bool ok = std::fclose(out) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
