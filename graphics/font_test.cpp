/*
 * Checks the font from its file through the extended-memory block and the scratch buffer to single
 * frame pixels. A test builds a machine, which sets the video mode, then writes a font computed by
 * a shade function, calls `loadFont`, draws, and compares the frame with that same function. With
 * colour base 1 a pixel's colour equals its shade, so many expected values are simply shades or
 * character codes. The machine, `graphicsState()` and `settings` work on shared state, so
 * table-driven tests build a new machine for each case and set the flags they depend on before
 * drawing.
 */
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"
#include "base/xms.h"
#include "graphics/frame_buffer.h"
#include "graphics/mode_switch.h"
#include "graphics/test_graphics_machine.h"
#include "platform/machine/memory.h"

using graphics_testing::GraphicsMachine;

namespace {

// Every glyph pixel of every cell differs from its neighbours, so a wrong cell or a
// wrong row shows.
uint8_t patternShade(int cell, int gx, int gy) { return uint8_t((cell * 13 + gy * 8 + gx) % 254 + 1); }

// Solid glyphs in the shade of their code (code 0 stays empty).
uint8_t solidShade(int cell, int, int) { return uint8_t(cell % 256); }

// Builds the text byte by byte, so code 0 counts as a character and codes from 128 up survive a
// signed `char`; `drawText` turns each byte back into `uint8_t` before it looks up the cell.
std::string codes(std::initializer_list<int> list) {
    std::string s;
    for (int c : list) s.push_back(char(uint8_t(c)));
    return s;
}

}  // namespace

// Codes 79, 80 and 159 sit at the ends of the 80-cell picture rows, where a wrong division or
// remainder would pick another cell.
TEST(Font, EachCodeDrawsItsOwnCell) {
    GraphicsMachine g(kVesaMode);
    g.writeFont(patternShade);
    ASSERT_TRUE(loadFont());
    ASSERT_NE(graphicsState().fontHandle, 0);
    // 65: cell column 65 of row 0; 200: cell column 40 of row 2 (picture column 320, row 24).
    for (int code : {0, 1, 65, 79, 80, 159, 200, 255}) {
        // `patternShade` is never 0, so pixels left by the previous code could pass for drawn ones
        // unless the frame is emptied first.
        clearFrame();
        drawText(codes({code}), 0, 0, 1, 0);
        // Two lines and two columns more than the 8 x 12 glyph are compared, so a glyph drawn too
        // large fails as well.
        for (int gy = 0; gy < 14; ++gy)
            for (int gx = 0; gx < 10; ++gx) {
                uint8_t expected = gx < 8 && gy < 12 ? patternShade(code, gx, gy) : 0;
                ASSERT_EQ(GraphicsMachine::frame(gx, gy), expected) << "code " << code << " at " << gx << "," << gy;
            }
    }
}

TEST(Font, ShadesCountFromTheBaseAndWrap) {
    struct Case {
        uint8_t base, shade, expected;
    };
    // Expected values are (base + shade - 1) mod 256: 200 with shade 60 gives 259, hence 3. The
    // whole-row path adds eight shades in one 64-bit word, so the wrapping cases also show that a
    // carry out of one byte does not reach the next pixel.
    const Case cases[] = {{200, 1, 200}, {200, 60, 3},  {200, 56, 255}, {200, 57, 0},
                          {0, 1, 0},     {1, 255, 255}, {255, 2, 0}};
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        g.writeFont([&](int, int, int) { return c.shade; });
        ASSERT_TRUE(loadFont());
        drawText("A", 0, 0, c.base, 0);
        EXPECT_EQ(GraphicsMachine::frame(3, 5), c.expected) << int(c.base) << " + " << int(c.shade);
    }
}

TEST(Font, ShadeZeroIsNotDrawn) {
    GraphicsMachine g(kVesaMode);
    // The first column of each glyph is empty and the rest has shade 4, which base 10 turns into
    // 13. "B" starts at column 9, so column 8 is the gap between characters and column 9 is its
    // own empty column; both must keep the 77.
    g.writeFont([](int, int gx, int) { return uint8_t(gx == 0 ? 0 : 4); });
    ASSERT_TRUE(loadFont());
    GraphicsMachine::fillFrame(77);
    drawText("AB", 0, 0, 10, 0);
    EXPECT_EQ(GraphicsMachine::frame(0, 0), 77);
    EXPECT_EQ(GraphicsMachine::frame(1, 0), 13);
    EXPECT_EQ(GraphicsMachine::frame(8, 0), 77);  // the empty column between glyphs
    EXPECT_EQ(GraphicsMachine::frame(9, 0), 77);
    EXPECT_EQ(GraphicsMachine::frame(10, 0), 13);
}

TEST(Font, ThirdCharacterColumnInEachRendering) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalTextStyle;
        int row;            // first glyph row in the mode's lines
        int first, third;   // first column of characters 1 and 3
        int width, height;  // glyph size in the mode's pixels
    };
    // The third character starts 2 * 9 = 18 pixels after the first. The readable style halves only
    // the text's origin, giving 100 / 2 + 18 = 68, while the half-size style halves the finished
    // position, giving (100 + 18) / 2 = 59.
    const Case cases[] = {
        {"640 x 400", kVesaMode, false, 40, 100, 118, 8, 12},
        {"640 x 400, style flag ignored", kVesaMode, true, 40, 100, 118, 8, 12},
        {"320 x 200 readable", kVgaMode, false, 20, 50, 68, 8, 12},
        {"320 x 200 half size", kVgaMode, true, 20, 50, 59, 4, 6},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        settings.normalTextStyle = c.normalTextStyle;
        g.writeFont(solidShade);
        ASSERT_TRUE(loadFont());
        drawText(codes({1, 2, 3}), 100, 40, 1, 0);
        for (int character : {1, 3}) {
            int left = character == 1 ? c.first : c.third;
            for (int row = c.row - 1; row <= c.row + c.height; ++row)
                for (int column = left - 1; column <= left + c.width; ++column) {
                    // The scan goes one pixel beyond the glyph on each side. Pixels there only
                    // have to differ from the character's own colour, not be empty: at half size
                    // the second character covers columns 54 to 58 and touches both of its
                    // neighbours.
                    bool inside = row >= c.row && row < c.row + c.height && column >= left && column < left + c.width;
                    uint8_t pixel = GraphicsMachine::frame(column, row);
                    if (inside) EXPECT_EQ(pixel, character) << c.name << " " << column << "," << row;
                    else EXPECT_NE(pixel, character) << c.name << " " << column << "," << row;
                }
        }
    }
}

TEST(Font, PixelsOffTheScreenAreLeftOut) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalTextStyle;
        int16_t x, y;
        int lastColumn, lastRow;  // last column and row of the screen that get pixels
    };
    // The second character is cut to a single column in each case. At x = 630 it starts at 639; in
    // the readable style the text starts at 310 and its second character at 319.
    const Case cases[] = {
        {"640 x 400 right edge", kVesaMode, false, 630, 390, 639, 399},
        {"readable cut at column 319", kVgaMode, false, 620, 380, 319, 199},
        {"half size right edge", kVgaMode, true, 630, 390, 319, 199},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        settings.normalTextStyle = c.normalTextStyle;
        g.writeFont(solidShade);
        ASSERT_TRUE(loadFont());
        // The third character lies wholly off the screen. At full size it starts 8 pixels past the
        // edge, so if it ran on into the next line it would land in columns 8 to 15, within the 16
        // columns checked below.
        drawText(codes({1, 1, 1}), c.x, c.y, 1, 0);
        EXPECT_EQ(GraphicsMachine::frame(c.lastColumn, c.lastRow), 1) << c.name;
        // Nothing wraps into the start of the next lines or the top of the frame.
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < 16; ++column)
                ASSERT_EQ(GraphicsMachine::frame(column, row), 0) << c.name << " " << column << "," << row;
    }
}

TEST(Font, TextLeftOfTheScreenKeepsItsVisibleColumns) {
    GraphicsMachine g(kVesaMode);
    g.writeFont([](int, int gx, int) { return uint8_t(gx + 1); });
    ASSERT_TRUE(loadFont());
    // At x = -4 glyph columns 4 to 7 land on screen columns 0 to 3 with shades 5 to 8. Column 639
    // is checked because a pixel written at column -1 of the next line would end up there.
    drawText("A", -4, 0, 1, 0);
    EXPECT_EQ(GraphicsMachine::frame(0, 0), 5);
    EXPECT_EQ(GraphicsMachine::frame(3, 0), 8);
    EXPECT_EQ(GraphicsMachine::frame(4, 0), 0);
    EXPECT_EQ(GraphicsMachine::frame(639, 0), 0);
}

// Mixed shades and empty pixels side by side, with a base that wraps, over a frame that
// is not empty: every pixel of a text across the screen's edges is what the rule gives
// one pixel at a time (shade p in base + p - 1, shade 0 leaves the frame's byte).
TEST(Font, WholeTextsMatchThePixelRule) {
    struct Case {
        const char* name;
        VideoMode mode;
        int16_t x, y;
    };
    // The positions make characters straddle each edge, so both the whole-row path and the
    // pixel-by-pixel path run. From x = -13 the second character starts at -4; from 590 the sixth
    // starts at 635; in the readable style 560 becomes 280 and the fifth starts at 316.
    const Case cases[] = {
        {"640 x 400 inside", kVesaMode, 100, 50},         {"640 x 400 off the left", kVesaMode, -13, 3},
        {"640 x 400 off the right", kVesaMode, 590, 100}, {"640 x 400 top and bottom", kVesaMode, 0, -5},
        {"640 x 400 bottom", kVesaMode, 300, 393},        {"readable inside", kVgaMode, 101, 51},
        {"readable off the left", kVgaMode, -27, 0},      {"readable off the right", kVgaMode, 560, 390},
    };
    auto shade = [](int cell, int gx, int gy) {
        return uint8_t((gx + gy + cell) % 3 == 0 ? 0 : (cell * 37 + gx * 29 + gy * 11) % 256);
    };
    const std::string text = codes({1, 66, 130, 200, 255, 7, 99, 180});
    // With this base, shade 55 gives 255 and shade 56 wraps to 0, so wrapped and unwrapped colours
    // occur in the same text.
    const uint8_t base = 201;
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        settings.normalTextStyle = false;
        g.writeFont(shade);
        ASSERT_TRUE(loadFont());
        GraphicsMachine::fillFrame(77);
        drawText(text, c.x, c.y, base, 0);
        // The division must round toward zero as in `drawText`: -27 becomes -13, not -14.
        const int left = c.mode == kVgaMode ? c.x / 2 : c.x, top = c.mode == kVgaMode ? c.y / 2 : c.y;
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < frameWidth(); ++column) {
                int expected = 77;
                // Left of the text these quotients and remainders are not meaningful, since they
                // round toward zero and can give i = 0. The test `column >= left` must therefore
                // come before the text is indexed. A remainder of 8 is the gap between characters.
                const int i = (column - left) / kGlyphAdvance, gx = (column - left) % kGlyphAdvance, gy = row - top;
                if (column >= left && i < int(text.size()) && gx < kGlyphWidth && gy >= 0 && gy < kGlyphHeight) {
                    const uint8_t p = shade(uint8_t(text[size_t(i)]), gx, gy);
                    if (p != 0) expected = uint8_t(base + p - 1);
                }
                ASSERT_EQ(GraphicsMachine::frame(column, row), expected) << c.name << " " << column << "," << row;
            }
    }
}

TEST(Font, GlyphsAreFetchedFromExtendedMemory) {
    GraphicsMachine g(kVesaMode);
    g.writeFont(patternShade);
    ASSERT_TRUE(loadFont());
    // The scratch buffer is shared; a saved band or anything else may overwrite it.
    std::memset(graphicsState().frameBuffer.scratch.data, 0xEE, kFrameBlockSize);
    // This has to be the first text after the load. `drawText` decides whether to fetch from
    // `fontInScratch` and the extended-memory generation alone, and a plain `memset` changes
    // neither.
    drawText("A", 0, 0, 1, 0);
    EXPECT_EQ(GraphicsMachine::frame(0, 0), patternShade(65, 0, 0));
    EXPECT_EQ(GraphicsMachine::frame(7, 11), patternShade(65, 7, 11));
    // Beyond the font picture the block holds zeros from the cleared scratch buffer.
    const uint8_t* scratch = graphicsState().frameBuffer.scratch.data;
    // The picture takes 640 * 48 = 30720 bytes of the 32768 in the block. The byte after the block
    // must still be 0xEE, which shows that the fetch copies no more than the block's size.
    for (uint32_t i = 30720; i < kFontBlockBytes; ++i) ASSERT_EQ(scratch[i], 0) << i;
    EXPECT_EQ(scratch[kFontBlockBytes], 0xEE);
}

// A text after another finds the font kept in the scratch buffer, unless its block or
// the scratch buffer changed in between.
TEST(Font, KeptGlyphsAreFetchedAgainWhenTheBlockOrTheScratchBufferChanged) {
    // Gives shades from 120 to 219 that differ from `patternShade` at both pixels compared below:
    // 217 against 97 for "B", and 199 against 179 for "A".
    const auto otherShade = [](int cell, int gx, int gy) { return uint8_t(patternShade(cell, gx, gy) % 100 + 120); };
    struct Case {
        const char* name;
        std::function<void(GraphicsMachine&)> change;
        bool otherFont;
    };
    const Case cases[] = {
        {"nothing changed", [](GraphicsMachine&) {}, false},
        {"another font moved into the block",
         [&](GraphicsMachine&) {
             pc::HeapBlock from = pc::heapAllocate(kFontBlockBytes);
             // A failed ASSERT leaves only this lambda, not the test, so the drawing and
             // comparisons below still run.
             ASSERT_TRUE(from);
             // Inverts the cell lookup of `drawText`: picture pixel (527, 13) belongs to cell 80 +
             // 65 = 145, at column 7 and row 1 of that glyph.
             for (int y = 0; y < kFontPictureHeight; ++y)
                 for (int x = 0; x < kFontPictureWidth; ++x)
                     from.data[y * kFontPictureWidth + x] = otherShade((y / 12) * 80 + x / 8, x % 8, y % 12);
             // Handle 0 marks the source as conventional memory, given by its packed address. The
             // font's handle stays the same and the scratch buffer still holds the old glyphs, so
             // only the bookkeeping of moves can tell `drawText` to fetch again.
             xmsFillMove(baseState().xmsRecord, kFontBlockBytes, 0, from.address.packed(), graphicsState().fontHandle,
                         0);
             ASSERT_TRUE(xmsMove(baseState().xmsRecord));
             pc::heapFree(from);
         },
         true},
        {"another font loaded",
         [&](GraphicsMachine& g) {
             g.writeFont(otherShade);
             // The old block has to go first, because `loadFont` overwrites `fontHandle` without
             // freeing what it held.
             freeFont();
             ASSERT_TRUE(loadFont());
         },
         true},
        {"the scratch buffer cleared", [](GraphicsMachine&) { clearScratch(); }, false},
        {"a band saved over it",
         [](GraphicsMachine&) {
             // 0x33 is 51, a value that neither pixel compared below expects.
             GraphicsMachine::fillFrame(0x33);
             saveBand(0, 99);
         },
         false},
        {"the frame buffer allocated anew",
         [](GraphicsMachine&) {
             // The font's block is separate from the frame buffer and stays allocated, so the next
             // text needs a new fetch but no new `loadFont`.
             freeFrameBuffer();
             ASSERT_TRUE(allocateFrameBuffer());
             // A new block holds whatever was there.
             std::memset(graphicsState().frameBuffer.scratch.data, 0, kFrameBlockSize);
         },
         false},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        g.writeFont(patternShade);
        ASSERT_TRUE(loadFont());
        // This first text brings the font into the scratch buffer; without it the text after the
        // change would be a first fetch, and keeping the glyphs would not be tested.
        drawText("A", 0, 0, 1, 0);
        ASSERT_EQ(GraphicsMachine::frame(0, 0), patternShade(65, 0, 0)) << c.name;
        c.change(g);
        GraphicsMachine::fillFrame(0);
        drawText("BA", 0, 0, 1, 0);
        // The unary plus turns the lambda and the function into plain function pointers, so both
        // branches of the conditional have one type.
        const auto shade = c.otherFont ? +otherShade : +patternShade;
        EXPECT_EQ(GraphicsMachine::frame(0, 0), shade(66, 0, 0)) << c.name;
        EXPECT_EQ(GraphicsMachine::frame(9 + 7, 11), shade(65, 7, 11)) << c.name;
    }
}

TEST(Font, ShortFileRepeatsTheLastByteRead) {
    GraphicsMachine g(kVesaMode);
    // Four header bytes, then only ten pixels with the values 1 to 10. Cell 1 begins at pixel 8,
    // so its first two columns are 9 and 10, and everything after them, cell 200 included, is
    // filled with the last byte, 10.
    std::vector<uint8_t> file = {0x02, 0x7F, 0x00, 0x2F};
    for (uint8_t b = 1; b <= 10; ++b) file.push_back(b);
    g.write("GRAFIKA/FONTSVGA.OBR", file);
    ASSERT_TRUE(loadFont());
    drawText(codes({1, 200}), 0, 0, 1, 0);
    EXPECT_EQ(GraphicsMachine::frame(0, 0), 9);
    EXPECT_EQ(GraphicsMachine::frame(1, 0), 10);
    EXPECT_EQ(GraphicsMachine::frame(7, 11), 10);
    EXPECT_EQ(GraphicsMachine::frame(9, 0), 10);
    EXPECT_EQ(GraphicsMachine::frame(16, 11), 10);
}

TEST(Font, WithoutAFontNothingIsDrawnAndNoMoveTouchesHandleZero) {
    enum class Missing { File, Block, Scratch };
    struct Case {
        const char* name;
        Missing missing;
    };
    for (const Case& c : {Case{"no font file", Missing::File}, Case{"block refused", Missing::Block},
                          Case{"no scratch buffer", Missing::Scratch}}) {
        pc::MachineConfig config;
        // The font needs a block of 32768 / 1024 = 32 kB, so 16 kB of extended memory makes the
        // allocation fail.
        if (c.missing == Missing::Block) config.xmsKb = config.xmsBlockKb = 16;
        GraphicsMachine g(kVesaMode, config);
        if (c.missing != Missing::File) g.writeFont(solidShade);
        if (c.missing == Missing::Scratch) freeScratchBuffer();
        const uint16_t freeBefore = xmsQueryFree(1);
        // In an extended-memory move handle 0 means conventional memory. If `loadFont` went on
        // with a refused block, its move to handle 0 at offset 0 would overwrite the first 32 kB
        // of memory, so a copy is kept to compare.
        std::vector<uint8_t> lowMemory(pc::memoryAt(0u), pc::memoryAt(0u) + kFontBlockBytes);

        EXPECT_FALSE(loadFont()) << c.name;
        EXPECT_EQ(graphicsState().fontHandle, 0) << c.name;
        // An unchanged amount of free memory shows that a failed load leaves no block allocated.
        EXPECT_EQ(xmsQueryFree(1), freeBefore) << c.name;
        settings.animatedHints = true;
        drawText(codes({1, 2, 3}), 100, 40, 1, 0);
        for (int row = 0; row < 400; ++row)
            for (int column = 0; column < 640; ++column) ASSERT_EQ(GraphicsMachine::frame(column, row), 0) << c.name;
        EXPECT_EQ(std::memcmp(lowMemory.data(), pc::memoryAt(0u), kFontBlockBytes), 0) << c.name;
    }
}

TEST(Font, LetterByLetterShowsEachCharacterAfterItsWait) {
    struct Case {
        const char* name;
        bool animatedHints;
        uint8_t letterDelay;
        bool intelligentDisplay;
        bool textShown, wholeFrameShown;
        uint32_t minTicks, maxTicks;
    };
    // Three characters at 3 ticks each wait at least 9 ticks; the upper limit leaves a little room
    // for drawing and showing. Without the animation the text goes into the frame only, and the
    // screen stays empty.
    const Case cases[] = {
        {"hints not animated", false, 3, true, false, false, 0, 1},
        {"no delay", true, 0, true, false, false, 0, 1},
        {"text lines only", true, 3, true, true, false, 9, 12},
        {"whole frame", true, 3, false, true, true, 9, 12},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        settings.animatedHints = c.animatedHints;
        settings.intelligentDisplay = c.intelligentDisplay;
        g.writeFont(solidShade);
        ASSERT_TRUE(loadFont());
        frameRow(300)[5] = 9;  // outside the text's lines
        uint32_t start = readClockTicks();
        drawText(codes({1, 2, 3}), 100, 40, 1, c.letterDelay);
        uint32_t ticks = readClockTicks() - start;
        EXPECT_GE(ticks, c.minTicks) << c.name;
        EXPECT_LE(ticks, c.maxTicks) << c.name;
        std::vector<uint8_t> screen = g.screen();
        ASSERT_EQ(screen.size(), 640u * 400u);
        EXPECT_EQ(screen[40 * 640 + 100], c.textShown ? 1 : 0) << c.name;
        EXPECT_EQ(screen[51 * 640 + 118 + 7], c.textShown ? 3 : 0) << c.name;
        EXPECT_EQ(screen[300 * 640 + 5], c.wholeFrameShown ? 9 : 0) << c.name;
    }
}

TEST(Font, ModeSwitchLoadsTheFontIntoANewBlock) {
    GraphicsMachine g(kVesaMode);
    g.writeFont(solidShade);
    ASSERT_TRUE(loadFont());
    // Measured with the font loaded, so the same amount after the switch means one font block is
    // held, not two.
    const uint16_t freeWithFont = xmsQueryFree(1);
    switchVideoMode();
    ASSERT_EQ(graphicsState().videoMode, kVgaMode);
    EXPECT_NE(graphicsState().fontHandle, 0);
    EXPECT_EQ(xmsQueryFree(1), freeWithFont);  // the old block was freed
    // Both text styles of the 320 x 200 mode put the character's top-left corner at (50, 20), so
    // the check does not depend on `normalTextStyle`.
    drawText(codes({2}), 100, 40, 1, 0);
    EXPECT_EQ(GraphicsMachine::frame(50, 20), 2);
}
