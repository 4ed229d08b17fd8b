// The bitmap font, texts by number and the cursor on the screen, through a probe that
// starts the front end's graphics and draws with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace {

// A 640 x 48 OBR font: 'A' has its left column and top row in shade 1, 'B' is solid
// shade 2, every other glyph is empty.
std::string fontFile() {
    return fixtures::obr(640, 48, [](int x, int y) {
        int code = (y / 12) * 80 + x / 8, gx = x % 8, gy = y % 12;
        uint8_t shade = 0;
        if (code == 'A' && (gx == 0 || gy == 0)) shade = 1;
        if (code == 'B') shade = 2;
        return shade;
    });
}

// Two records: text 1 is "AB" long and "BA" short, padded with zeros.
std::string textsFile() {
    std::string record0(120, '\0'), record1(120, '\0');
    record1.replace(0, 2, "AB");
    record1.replace(80, 2, "BA");
    return record0 + record1;
}

using fixtures::Bmp;

Bmp runProbe(const std::string& mode, const std::string& cursorFile = {}) {
    e2e::Folder f;
    if (!cursorFile.empty()) f.write("kurzor.obr", cursorFile);
    f.write("GRAFIKA/fontsvga.obr", fontFile());
    f.write("texty.def", textsFile());
    auto r = e2e::run(f, "font_probe", {mode}, "wait 15\nsnap shot.bmp\nwait 200\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(f.exists("shot.bmp")) << mode;
    return fixtures::readBmp(f.read("shot.bmp"));
}

}  // namespace

TEST(FontOnScreen, TextAndDefinedTextIn640x400) {
    Bmp shot = runProbe("vesa");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    struct Pixel {
        int x, y, index;
    };
    const Pixel pixels[] = {
        {100, 40, 16},  {100, 51, 16},  {107, 40, 16},  {101, 41, 0},  {108, 40, 0},  // 'A' from base 16
        {109, 40, 17},  {116, 51, 17},  {117, 45, 0},   {109, 52, 0},                 // 'B', 9 pixels on
        {200, 300, 32}, {209, 300, 33}, {216, 311, 33}, {218, 300, 0},                // text 1, long
        {320, 200, 2},  {324, 200, 2},  {321, 201, 3},  {327, 207, 1},                // built-in cursor
    };
    for (const Pixel& p : pixels) EXPECT_EQ(shot.at(p.x, p.y), p.index) << p.x << "," << p.y;
}

TEST(FontOnScreen, ReadableAndHalfSizeTextIn320x200) {
    struct Pixel {
        const char* mode;
        int x, y, index;
    };
    const Pixel pixels[] = {
        // Readable: full-size glyphs from (50, 20), 9 columns apart; text 1 short "BA".
        {"vga", 50, 20, 16},
        {"vga", 50, 31, 16},
        {"vga", 51, 21, 0},
        {"vga", 59, 20, 17},
        {"vga", 66, 31, 17},
        {"vga", 100, 150, 33},
        {"vga", 107, 161, 33},
        {"vga", 109, 150, 32},
        {"vga", 109, 151, 32},
        // Half size: the same text at half its size, text 1 long "AB".
        {"half", 50, 20, 16},
        {"half", 50, 25, 16},
        {"half", 53, 20, 16},
        {"half", 51, 21, 0},
        {"half", 54, 20, 17},
        {"half", 58, 25, 17},
        {"half", 59, 20, 0},
        {"half", 100, 150, 32},
        {"half", 104, 150, 33},
        {"half", 108, 155, 33},
    };
    for (const char* mode : {"vga", "half"}) {
        Bmp shot = runProbe(mode);
        ASSERT_EQ(shot.width, 320) << mode;
        ASSERT_EQ(shot.height, 200) << mode;
        for (const Pixel& p : pixels) {
            if (std::string(p.mode) != mode) continue;
            EXPECT_EQ(shot.at(p.x, p.y), p.index) << mode << " " << p.x << "," << p.y;
        }
    }
}

TEST(FontOnScreen, CursorPictureFromTheFolder) {
    // 2 x 2: colour 9, transparent, transparent, colour 10.
    Bmp shot = runProbe("vesa", std::string("\x00\x01\x00\x01\x09\x00\x00\x0A", 8));
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(shot.at(320, 200), 9);
    EXPECT_EQ(shot.at(321, 200), 0);
    EXPECT_EQ(shot.at(321, 201), 10);
    EXPECT_EQ(shot.at(324, 200), 0);  // no built-in arrow
}
