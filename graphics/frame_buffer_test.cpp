/*
 * Checks the frame buffer, the copy to the screen, the video mode switch and the tick wait on an
 * emulated machine. Most drawing tests set up a Screen for a mode, fill the frame with a
 * position-dependent pattern, run one operation, and compare the frame, the screen image or the
 * scratch block with values worked out by hand. The graphics state is one global record, so tests
 * set the fields they depend on before the call they check.
 */
#include "graphics/frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "graphics/mode_switch.h"
#include "graphics/test_screen.h"
#include "platform/machine/memory.h"

using graphics_test::Screen;

namespace {

// Wraps at 256. At the same pixel two different seeds below 256 never give the same value, so an
// old frame cannot pass for a new one.
uint8_t pattern(int x, int y, int seed) { return uint8_t(x * 3 + y * 7 + seed); }

// Writes through frameRow in the mode's own resolution, so in VGA mode x and y here are not the
// halved 640 x 400 coordinates.
void fillFrame(int seed) {
    for (int y = 0; y < frameHeight(); ++y)
        for (int x = 0; x < frameWidth(); ++x) frameRow(y)[x] = pattern(x, y, seed);
}

// Lines of the screen (mode resolution) that show the frame with `seed`.
bool screenLineIs(const pc::internal::ScreenImage& image, int line, int seed) {
    for (int x = 0; x < image.width; ++x)
        if (image.pixels[size_t(line) * image.width + x] != pattern(x, line, seed)) return false;
    return true;
}

}  // namespace

TEST(CopyLinesToScreen, VesaWholeFrameWithSplitLines) {
    struct Case {
        uint32_t granularityKb;
        uint8_t shift;
        uint16_t lastWindow;
    };
    for (Case c : {Case{64, 16, 3}, Case{4, 12, 62}}) {
        pc::MachineConfig config;
        config.vesaGranKb = c.granularityKb;
        Screen s(kVesaMode, config, c.shift);
        fillFrame(1);
        copyLinesToScreen(0, 399);
        auto image = Screen::screen();
        for (int line : {0, 101, 102, 103, 204, 307, 399})
            EXPECT_TRUE(screenLineIs(image, line, 1)) << "line " << line << " granularity " << c.granularityKb;
        int wrong = 0;
        for (int line = 0; line < 400; ++line) wrong += !screenLineIs(image, line, 1);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(graphicsState().currentWindow, c.lastWindow);
    }
}

TEST(CopyLinesToScreen, VesaSplitLinesEndInTheNextWindow) {
    // With the default shift the tail of lines 102, 204 and 307 goes to offset 0 of the
    // next window; each line alone still shows whole.
    struct Case {
        int line;
        uint16_t window;  // selected after the copy
        int tail;         // bytes at the start of that window
    };
    for (Case c : {Case{102, 1, 384}, Case{204, 2, 128}, Case{307, 3, 512}}) {
        Screen s(kVesaMode);
        fillFrame(2);
        copyLinesToScreen(uint16_t(c.line), uint16_t(c.line));
        EXPECT_EQ(graphicsState().currentWindow, c.window);
        const uint8_t* window = pc::memoryAt(0xA0000);
        EXPECT_EQ(window[0], pattern(640 - c.tail, c.line, 2));
        EXPECT_EQ(window[c.tail - 1], pattern(639, c.line, 2));
        EXPECT_TRUE(screenLineIs(Screen::screen(), c.line, 2)) << "line " << c.line;
    }
}

// Seed 1 is on the screen and seed 5 in the frame, so each line tells whether it was copied. Both
// ends of 100..110 belong to the range.
TEST(CopyLinesToScreen, PartialCopyTouchesOnlyItsLines) {
    Screen s(kVesaMode);
    fillFrame(1);
    showFrame();
    fillFrame(5);
    copyLinesToScreen(100, 110);
    auto image = Screen::screen();
    for (int line = 0; line < 400; ++line)
        EXPECT_TRUE(screenLineIs(image, line, line >= 100 && line <= 110 ? 5 : 1)) << "line " << line;
}

TEST(CopyLinesToScreen, ShiftTwelveGoesToTheWindowOffset) {
    pc::MachineConfig config;
    config.vesaGranKb = 4;
    Screen s(kVesaMode, config, 12);
    fillFrame(3);
    for (int line : {0, 6, 102, 250, 399}) {
        copyLinesToScreen(uint16_t(line), uint16_t(line));
        uint32_t address = uint32_t(line) * 640;
        EXPECT_EQ(graphicsState().currentWindow, address / 4096) << "line " << line;
        EXPECT_EQ(pc::memoryAt(0xA0000)[address & 4095], pattern(0, line, 3)) << "line " << line;
    }
}

// Also checks the lines outside the range, which must not show the pattern. The pair 10..5 halves
// to 5..2 and stays empty.
TEST(CopyLinesToScreen, VgaLineRanges) {
    struct Case {
        uint16_t first, last;
        int from, to;  // VGA lines copied, from > to: none
    };
    const Case cases[] = {
        {115, 126, 57, 63},   {0, 199, 0, 199}, {0, 399, 0, 199},
        {398, 399, 199, 199}, {200, 399, 1, 0},  // exactly 200 lines: taken as VGA lines, all beyond 199
        {10, 5, 1, 0},        {50, 50, 25, 25},
    };
    for (const Case& c : cases) {
        // A new Screen for each case keeps lines copied by one from counting for the next.
        Screen s(kVgaMode);
        fillFrame(4);
        copyLinesToScreen(c.first, c.last);
        auto image = Screen::screen();
        for (int line = 0; line < 200; ++line) {
            bool copied = line >= c.from && line <= c.to;
            EXPECT_EQ(screenLineIs(image, line, 4), copied) << "copy " << c.first << ".." << c.last << " line " << line;
        }
    }
}

TEST(ShowFrame, VgaCopiesTheWholeBlock) {
    Screen s(kVgaMode);
    fillFrame(6);
    showFrame();
    auto image = Screen::screen();
    EXPECT_EQ(image.width, 320);
    // 64000 bytes are 200 lines of 320, the whole VGA picture.
    EXPECT_EQ(std::memcmp(image.pixels.data(), graphicsState().frameBuffer.blocks[0].data, 64000), 0);
}

// The wait ends when the status port reports a retrace, so the machine's clock must still stand
// inside one after the copy.
TEST(CopyLinesToScreen, WaitsForTheRetraceOnce) {
    Screen s(kVgaMode);
    settings.waitForRetrace = true;
    copyLinesToScreen(0, 399);
    EXPECT_TRUE(pc::internal::inVerticalRetrace(pc::Machine::get().now()));
}

TEST(Pixels, OutsideTheScreen) {
    for (VideoMode mode : {kVgaMode, kVesaMode}) {
        Screen s(mode);
        putPixel(640, 0, 9);
        putPixel(0, 400, 9);
        // Has to come before the first pixel inside the screen is set, since it expects an
        // untouched frame.
        EXPECT_EQ(Screen::drawnBox(), Screen::Box{});
        putPixel(639, 399, 9);
        EXPECT_EQ(getPixel(639, 399), 9);
        EXPECT_EQ(getPixel(700, 10), 0);
        EXPECT_EQ(getPixel(10, 400), 0);
        // VGA halves the coordinates.
        putPixel(11, 21, 4);
        EXPECT_EQ(getPixel(10, 20), mode == kVgaMode ? 4 : 0);
    }
}

// A fill leaves the frame as a putPixel of each of its pixels: clipped at the screen's
// edges, VGA's halved coordinates from odd and even ends alike.
TEST(Pixels, AFillIsAPutPixelOfEach) {
    struct Span {
        uint16_t x1, x2, y;
    };
    // Includes spans that are clipped (600..700), start outside (640..650), run backwards (10..9)
    // or lie below the last row (400). In VGA mode 547..639 covers bytes 273..319.
    const Span spans[] = {{0, 0, 0},     {3, 4, 5},     {4, 7, 6},  {547, 639, 99}, {600, 700, 10},
                          {639, 639, 1}, {640, 650, 2}, {10, 9, 3}, {0, 639, 399},  {0, 639, 400}};
    for (VideoMode mode : {kVgaMode, kVesaMode})
        for (const Span& span : spans) {
            std::vector<uint8_t> byPixel, byFill;
            for (std::vector<uint8_t>* out : {&byPixel, &byFill}) {
                // Each way of drawing starts from its own Screen with the same fill, so any
                // difference comes from the drawing.
                Screen s(mode);
                fillFrame(1);
                if (out == &byPixel)
                    for (uint32_t x = span.x1; x <= span.x2; ++x) putPixel(uint16_t(x), span.y, 200);
                else fillPixels(span.x1, span.x2, span.y, 200);
                // Takes the whole frame in its own resolution, so a byte changed outside the span
                // is found as well.
                for (int y = 0; y < frameHeight(); ++y)
                    out->insert(out->end(), frameRow(y), frameRow(y) + frameWidth());
            }
            EXPECT_EQ(byFill, byPixel) << (mode == kVgaMode ? "VGA " : "VESA ") << span.x1 << ".." << span.x2 << " row "
                                       << span.y;
        }
}

// Counting the pixels that are not 0 catches extra ones, and the listed points catch misplaced
// ones. The steep line ends at row 5, one below its y2, because the last column gets a full run
// too.
TEST(DrawLine, Cases) {
    struct Point {
        int x, y;
    };
    struct Case {
        uint16_t x1, y1, x2, y2;
        std::vector<Point> set;
    };
    const Case cases[] = {
        {10, 5, 10, 9, {{10, 5}, {10, 6}, {10, 7}, {10, 8}}},            // vertical: y2 itself is not set
        {20, 7, 10, 7, {{10, 7}, {11, 7}, {15, 7}, {19, 7}, {20, 7}}},   // swapped ends
        {0, 10, 2, 5, {{0, 10}, {1, 10}, {2, 10}}},                      // rising: flattened
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},  // steep: runs of 2
        {3, 3, 3, 3, {{3, 3}}},
    };
    for (const Case& c : cases) {
        Screen s(kVesaMode);
        drawLine(c.x1, c.y1, c.x2, c.y2, 9);
        int count = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) count += getPixel(uint16_t(x), uint16_t(y)) != 0;
        // The swapped line lists only five of its pixels; 10..20 makes 11.
        int expected = c.x1 == 20 ? 11 : int(c.set.size());
        EXPECT_EQ(count, expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        for (Point p : c.set) EXPECT_EQ(getPixel(uint16_t(p.x), uint16_t(p.y)), 9) << p.x << "," << p.y;
    }
}

TEST(DrawShadowedLine, ShadowsBelowTheColour) {
    for (bool lower : {false, true}) {
        Screen s(kVesaMode);
        drawShadowedLine(10, 20, 30, 20, 3, lower, kColourTolerance);
        EXPECT_EQ(getPixel(10, 20), 3);
        // The right shadow covers 11..31, and the line drawn over it leaves only x = 31 to be
        // seen.
        EXPECT_EQ(getPixel(31, 20), uint8_t(3 - 5));  // wraps below 0
        EXPECT_EQ(getPixel(10, 21), lower ? uint8_t(3 - 15) : 0);
    }
}

TEST(Bands, SaveAndRestore) {
    struct Case {
        uint16_t top;
        uint8_t height;
        int firstLine, lastLine, firstRow;  // lines saved and the scratch row of the first
    };
    for (Case c :
         {Case{100, 22, 100, 122, 77}, Case{10, 150, 10, 109, 0}, Case{390, 22, 390, 399, 77}, Case{0, 0, 0, 0, 99}}) {
        for (VideoMode mode : {kVgaMode, kVesaMode}) {
            Screen s(mode);
            fillFrame(8);
            saveBand(c.top, c.height);
            for (int y = c.firstLine; y <= c.lastLine; ++y)
                ASSERT_EQ(graphicsState().frameBuffer.scratch.data[(c.firstRow + y - c.firstLine) * 640 + 1],
                          getPixel(1, uint16_t(y)))
                    << "line " << y;
            // With the frame cleared, whatever is found afterwards came from restoreBand.
            clearFrame();
            restoreBand(c.top, c.height);
            for (int y = 0; y < 400; ++y) {
                bool inBand = y >= c.firstLine && y <= c.lastLine;
                // Column 2 is pixel 1 of the halved line in VGA mode and pixel 2 in VESA mode.
                int expected = inBand ? (mode == kVgaMode ? pattern(1, y / 2, 8) : pattern(2, y, 8)) : 0;
                if (mode == kVgaMode && !inBand && ((y ^ 1) >= c.firstLine && (y ^ 1) <= c.lastLine))
                    expected = pattern(1, y / 2, 8);  // shares its VGA line with a band line
                EXPECT_EQ(getPixel(2, uint16_t(y)), expected) << "mode " << int(mode) << " line " << y;
            }
        }
    }
}

// The band's end is cut to 399, above its top at 450, so nothing is saved. Row 99 is the one to
// look at, because a band of height 10 not cut at the bottom would end there.
TEST(Bands, BelowTheScreenNothing) {
    Screen s(kVesaMode);
    std::memset(graphicsState().frameBuffer.scratch.data, 0x55, kFrameBlockSize);
    saveBand(450, 10);
    EXPECT_EQ(graphicsState().frameBuffer.scratch.data[size_t(99) * 640], 0x55);
    clearScratch();
    EXPECT_EQ(graphicsState().frameBuffer.scratch.data[size_t(99) * 640], 0);
}

TEST(ClearFrame, ZeroesAndAsksForTheCursor) {
    for (VideoMode mode : {kVgaMode, kVesaMode}) {
        Screen s(mode);
        fillFrame(1);
        // Cleared first, so that the later check can only see the flag clearFrame sets.
        graphicsState().cursorRedrawNeeded = false;
        clearFrame();
        EXPECT_EQ(Screen::drawnBox(), Screen::Box{});
        EXPECT_TRUE(graphicsState().cursorRedrawNeeded);
    }
}

// 251 kB are 257024 bytes, enough for four blocks, with 1024 left and so no scratch block. At 250
// kB no picture block is taken, and the scratch block still finds room. For VGA 62 kB are 63488
// bytes, less than one block, and 130 kB leave 69120 after it.
TEST(AllocateFrameBuffer, NeedsMoreThanTheBlocks) {
    struct Case {
        VideoMode mode;
        uint32_t blockKb;  // largest free block
        bool allocated, scratch;
    };
    // 250 kB = 256000 bytes exactly: not more than four blocks.
    for (Case c :
         {Case{kVesaMode, 250, false, true}, Case{kVesaMode, 251, true, false}, Case{kVesaMode, 400, true, true},
          Case{kVgaMode, 62, false, false}, Case{kVgaMode, 63, true, false}, Case{kVgaMode, 130, true, true}}) {
        pc::MachineConfig config;
        config.convKb = c.blockKb;
        config.convBlockKb = c.blockKb;
        pc::testing::TestMachine t(config);
        // The record outlives each machine, so the blocks of the case before have to be forgotten
        // first.
        graphicsState().frameBuffer = FrameBuffer{};
        graphicsState().videoMode = c.mode;
        EXPECT_EQ(allocateFrameBuffer(), c.allocated) << int(c.mode) << " " << c.blockKb;
        EXPECT_EQ(graphicsState().frameBuffer.scratchAllocated, c.scratch) << int(c.mode) << " " << c.blockKb;
        uint32_t before = pc::heapFreeBytes();
        freeFrameBuffer();
        // Not strictly greater, as the 62 kB case has nothing to give back.
        EXPECT_GE(pc::heapFreeBytes(), before);
        EXPECT_FALSE(graphicsState().frameBuffer.scratchAllocated);
    }
}

TEST(SwitchVideoMode, BothWaysReloadingThePalette) {
    Screen s(kVesaMode);
    graphicsState().vesaAvailable = true;
    graphicsState().mousePresent = false;
    std::vector<uint8_t> ssp(768, 0);
    // Three bytes per colour put index 1 at bytes 3..5, so this is its red.
    ssp[3] = 200;
    s.writeFile("hlmenu.ssp", ssp);
    ASSERT_TRUE(loadPaletteFile("hlmenu.ssp"));
    // Fades the working palette to black; a red of 200 after the switch can then only come from
    // reading the file again.
    fadeOut(10, 0);
    EXPECT_EQ(graphicsState().workingPalette[1].red, 0);
    switchVideoMode();
    EXPECT_EQ(graphicsState().videoMode, kVgaMode);
    EXPECT_EQ(pc::internal::videoCard().mode, pc::internal::ScreenMode::Vga);
    EXPECT_EQ(graphicsState().workingPalette[1].red, 200);
    // The DAC holds six bits per component, so 200 becomes 50.
    EXPECT_EQ(pc::internal::videoCard().dac[3], 200 >> 2);
    switchVideoMode();
    EXPECT_EQ(graphicsState().videoMode, kVesaMode);
    EXPECT_EQ(pc::internal::videoCard().mode, pc::internal::ScreenMode::Vesa);
    graphicsState().vesaAvailable = false;
    // The first call goes from VESA to VGA, and the second has nowhere to go.
    switchVideoMode();
    switchVideoMode();  // VGA stays VGA without VESA
    EXPECT_EQ(graphicsState().videoMode, kVgaMode);
}

// 400 kB are 409600 bytes. With the sound's 64000 held, 345600 would be free once the VGA buffers
// are given back. That is more than four blocks need in total, but the largest single piece
// decides.
TEST(SwitchVideoMode, GoesBackWhenTheNewBlocksNoLongerFit) {
    pc::MachineConfig config;
    config.convKb = config.convBlockKb = 400;
    Screen s(kVgaMode, config);
    graphicsState().vesaAvailable = true;
    graphicsState().mousePresent = false;
    // A sound loaded behind the VGA buffers splits the room four VESA blocks need.
    pc::HeapBlock sound = pc::heapAllocate(kFrameBlockSize);
    ASSERT_TRUE(sound);
    uint32_t before = pc::heapFreeBytes();
    switchVideoMode();
    EXPECT_EQ(graphicsState().videoMode, kVgaMode);
    EXPECT_EQ(pc::internal::videoCard().mode, pc::internal::ScreenMode::Vga);
    ASSERT_TRUE(graphicsState().frameBuffer.blocks[0]);
    // Equal free bytes show that the failed switch kept nothing of its attempt and took both VGA
    // buffers again.
    EXPECT_EQ(pc::heapFreeBytes(), before);
    // The last pixel of the screen shows that the block taken again can be drawn into up to its
    // end.
    putPixel(639, 399, 7);
    EXPECT_EQ(getPixel(639, 399), 7);
    // With the sound gone the blocks fit again.
    pc::heapFree(sound);
    switchVideoMode();
    EXPECT_EQ(graphicsState().videoMode, kVesaMode);
    for (auto& block : graphicsState().frameBuffer.blocks) EXPECT_TRUE(block);
}

// About 18 ticks make a second, so a wait of 100 begun at 23:59:59 crosses midnight, where the
// BIOS tick count starts again at 0. The bounds expect that wait to end within 30 ticks instead of
// running its full length.
TEST(Clock, WaitTicks) {
    struct Case {
        const char* time;
        uint16_t n;
        uint32_t minimum, maximum;  // machine ticks that pass
    };
    for (Case c : {Case{"12:00:00", 0, 0, 0}, Case{"12:00:00", 5, 5, 6}, Case{"23:59:59", 100, 1, 30}}) {
        pc::MachineConfig config;
        unsigned h, m, sec;
        std::sscanf(c.time, "%u:%u:%u", &h, &m, &sec);
        config.startSeconds = h * 3600 + m * 60 + sec;
        pc::testing::TestMachine t(config);
        uint64_t start = t.machine().now();
        waitTicks(c.n);
        // The machine's clock is divided by 65536 to give whole ticks; a part of a tick is
        // dropped.
        uint64_t ticks = (t.machine().now() - start) / 65536;
        EXPECT_GE(ticks, c.minimum) << c.time << " " << c.n;
        EXPECT_LE(ticks, c.maximum) << c.time << " " << c.n;
    }
}
