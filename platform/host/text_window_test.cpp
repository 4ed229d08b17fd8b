// The text screen as the window draws it: cells of 8 x 16 pixels in the text colours.
#include <gtest/gtest.h>

#include "platform/devices/video/text_screen.h"
#include "platform/devices/video/vga.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;
namespace in = pc::internal;

namespace {

pc::MachineConfig windowText() {
    pc::MachineConfig c;
    c.text = pc::TextDisplay::Window;
    return c;
}

// Pixels of one cell, row by row, as the colour indices the window shows.
std::vector<uint8_t> cellPixels(const in::ScreenImage& image, int column, int row) {
    std::vector<uint8_t> p;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) p.push_back(image.pixels[size_t((row * 16 + y) * image.width + column * 8 + x)]);
    return p;
}

TEST(TextWindow, OnlyWithTextInTheWindow) {
    {
        TestMachine t;
        EXPECT_FALSE(in::renderTextScreen);
    }
    TestMachine t(windowText());
    ASSERT_TRUE(in::renderTextScreen);
    in::ScreenImage image;
    ASSERT_TRUE(in::renderTextScreen(image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 400);
    // The 16 text colours: light grey, yellow and white in the DAC's 6 bits.
    EXPECT_EQ(image.dac[7 * 3], 42);
    EXPECT_EQ(image.dac[14 * 3 + 2], 21);
    EXPECT_EQ(image.dac[15 * 3 + 1], 63);
}

TEST(TextWindow, CellsInTheirColours) {
    TestMachine t(windowText());
    in::setTextCell(0, 0, 0xDB, 0x1E);                               // full block, yellow on blue
    in::setTextCell(1, 0, ' ', 0x4F);                                // space, white on red
    in::setTextCell(2, 0, 'A', 0x0A);                                // light green on black
    for (int c = 3; c <= 5; ++c) in::setTextCell(c, 0, 0xCD, 0x07);  // double horizontal line
    in::setTextCell(79, 24, 0xBA, 0x0F);                             // double vertical line
    in::setTextCursor(40, 12);
    in::ScreenImage image;
    ASSERT_TRUE(in::renderTextScreen(image));

    for (uint8_t p : cellPixels(image, 0, 0)) EXPECT_EQ(p, 14);
    for (uint8_t p : cellPixels(image, 1, 0)) EXPECT_EQ(p, 4);
    auto a = cellPixels(image, 2, 0);
    int lit = 0;
    for (uint8_t p : a) {
        EXPECT_TRUE(p == 10 || p == 0);
        lit += p == 10;
    }
    EXPECT_GT(lit, 12);
    EXPECT_LT(lit, 64);
    // The lines reach the cell edges, so neighbouring cells join.
    for (int y = 0; y < 16; ++y) {
        bool fullRow = true;
        for (int x = 0; x < 8; ++x) fullRow &= image.pixels[size_t(y * 640 + 3 * 8 + x)] == 7;
        if (fullRow) {
            for (int x = 8; x < 24; ++x) EXPECT_EQ(image.pixels[size_t(y * 640 + 3 * 8 + x)], 7) << y;
        }
    }
    // Two lines, of one or more columns each, from the top edge to the bottom edge.
    int linesThrough = 0;
    bool previous = false;
    for (int x = 0; x < 8; ++x) {
        bool top = image.pixels[size_t((24 * 16) * 640 + 79 * 8 + x)] == 15;
        bool bottom = image.pixels[size_t((24 * 16 + 15) * 640 + 79 * 8 + x)] == 15;
        bool through = top && bottom;
        if (through && !previous) ++linesThrough;
        previous = through;
    }
    EXPECT_EQ(linesThrough, 2);
}

// Console fonts that lack the double lines show the single ones in their place; the
// window takes its frames from a font that has both.
TEST(TextWindow, DoubleAndSingleLinesAreTheirOwnGlyphs) {
    TestMachine t(windowText());
    const uint8_t pairs[][2] = {{0xC9, 0xDA}, {0xCD, 0xC4}, {0xBA, 0xB3}, {0xBC, 0xD9}, {0xCE, 0xC5}};
    for (int i = 0; i < 5; ++i) {
        in::setTextCell(2 * i, 0, pairs[i][0], 0x07);
        in::setTextCell(2 * i + 1, 0, pairs[i][1], 0x07);
    }
    in::ScreenImage image;
    ASSERT_TRUE(in::renderTextScreen(image));
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(cellPixels(image, 2 * i, 0), cellPixels(image, 2 * i + 1, 0)) << int(pairs[i][0]);
}

}  // namespace
