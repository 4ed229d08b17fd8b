/*
 * Tests drawPicture(), drawBackdrop() and findBlendColour() from the outside: a test writes a
 * small picture file through Screen, draws it, and reads back single pixels or the box of drawn
 * ones. Pixels often hold a code of their own column or row, so a frame byte tells where it came
 * from. Frame, palette and cursor flag are shared state, so cases make a new Screen and count on
 * untouched pixels being 0. The later tests compare the draws with slower, plainer ways to the
 * same result: a clear and a draw, a search per pixel, and a byte-by-byte shrink.
 */
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "graphics/test_screen.h"
#include "platform/machine/machine.h"

using graphics_test::Screen;

namespace {

// Must not be 0, which is both the default transparent index and the value of an untouched pixel.
constexpr uint8_t kFill = 7;

// Codes repeat after 255 columns, so column 255 looks like column 0, while columns near each other
// stay distinct.
uint8_t columnCode(int x) { return uint8_t(x % 255 + 1); }  // never 0

}  // namespace

TEST(PictureScale, FortyBitFactor) {
    struct Case {
        uint8_t percent;
        int whole;     // the product
        int expected;  // Trunc(whole * s)
    };
    // The truncation shows which way the factor was rounded. 33 % of 100 gives 32 and 99 % of 100
    // gives 98, as those factors lie just below the true value, while 10 % of 10 still reaches 1.
    for (Case c : {Case{33, 100, 32}, Case{33, 103, 33}, Case{75, 639, 479}, Case{75, 4, 3}, Case{50, 639, 319},
                   Case{99, 100, 98}, Case{10, 10, 1}, Case{100, 639, 639}, Case{0, 639, 0}, Case{120, 639, 639}}) {
        EXPECT_EQ(PictureScale::of(c.percent).trunc(c.whole), c.expected) << int(c.percent) << "% of " << c.whole;
    }
}

TEST(DrawPicture, Anchors) {
    struct Case {
        uint8_t anchor;
        int x, y;
        Screen::Box box;
    };
    // The picture's largest coordinates are 100 and 50, so centring moves it by 50 and 25, and a
    // right or bottom anchor puts its last pixel on the given point. Boxes hold left, top, right
    // and bottom, all inclusive.
    const Case cases[] = {
        {7, 320, 200, {320, 200, 420, 250}}, {8, 320, 200, {270, 200, 370, 250}},  {9, 320, 200, {220, 200, 320, 250}},
        {4, 320, 200, {320, 175, 420, 225}}, {5, 320, 200, {270, 175, 370, 225}},  {6, 320, 200, {220, 175, 320, 225}},
        {1, 320, 200, {320, 150, 420, 200}}, {2, 320, 200, {270, 150, 370, 200}},  {3, 320, 200, {220, 150, 320, 200}},
        {0, 320, 200, {320, 200, 420, 250}}, {10, 320, 200, {320, 200, 420, 250}}, {3, 630, 390, {530, 340, 630, 390}},
    };
    for (const Case& c : cases) {
        Screen s(kVesaMode);
        s.writePicture("p.obr", 101, 51, [](int, int) { return kFill; });
        ASSERT_TRUE(drawPicture("p.obr", int16_t(c.x), int16_t(c.y), 100, 100, c.anchor, {}));
        EXPECT_EQ(Screen::drawnBox(), c.box) << "anchor " << int(c.anchor) << " at " << c.x << "," << c.y;
    }
}

TEST(DrawPicture, ClippingAtEachEdge) {
    // Pictures code their column (or row) in every pixel, so a screen pixel tells
    // which picture pixel landed on it.
    struct Case {
        VideoMode mode;
        int x, y;
        bool rows;  // the picture codes rows instead of columns
        int screenColumn, screenRow;
        int expected;  // picture column/row shown there, -1 nothing
    };
    // VGA shows every second row byte: at x = 600 the picture starts in column 300, so column 319
    // shows byte 2 * 19 = 38. At y = 380 row 19 gives 199.5, which rounds to 200 and is skipped,
    // so row 18 stays on the last line.
    const Case cases[] = {
        {kVesaMode, -10, 0, false, 0, 0, 10},  // left
        {kVesaMode, -10, 0, false, 89, 0, 99},
        {kVesaMode, -10, 0, false, 90, 0, -1},
        {kVesaMode, 600, 0, false, 639, 0, 39},  // right
        {kVesaMode, 600, 0, false, 600, 0, 0},
        {kVesaMode, 0, -10, true, 0, 0, 10},     // top
        {kVesaMode, 0, 380, true, 0, 399, 19},   // bottom
        {kVesaMode, 700, 0, false, 639, 0, -1},  // wholly right of the screen
        {kVgaMode, -10, 0, false, 0, 0, 10},     // left: buffer[2 * 5]
        {kVgaMode, -10, 0, false, 1, 0, 12},
        {kVgaMode, -11, 0, false, 0, 0, 10},   // (-11) div 2 = -5, startColumn 5
        {kVgaMode, 600, 0, false, 300, 0, 0},  // right: x div 2 = 300
        {kVgaMode, 600, 0, false, 319, 0, 38},
        {kVgaMode, 0, -10, true, 0, 0, 11},    // top: rows 10 and 11 fall on row 0
        {kVgaMode, 0, 380, true, 0, 199, 18},  // bottom: row 19 fails the row test
        {kVgaMode, 0, 380, true, 0, 190, 1},
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        s.writePicture("p.obr", 100, 50, [&](int x, int y) { return columnCode(c.rows ? y : x); });
        ASSERT_TRUE(drawPicture("p.obr", int16_t(c.x), int16_t(c.y), 100, 100, kAnchorTopLeft, {}));
        // 0 can stand for nothing drawn because columnCode() does not produce it.
        int expected = c.expected < 0 ? 0 : columnCode(c.expected);
        EXPECT_EQ(Screen::at(c.screenColumn, c.screenRow), expected)
            << "mode " << int(c.mode) << " at " << c.x << "," << c.y << " screen " << c.screenColumn << ","
            << c.screenRow;
    }
}

TEST(DrawPicture, ShrunkColumns) {
    struct Case {
        VideoMode mode;
        uint8_t scale;
        int screenColumn;
        int expected;  // picture column shown, -1 nothing
    };
    // Several source columns fall on one target and the last one stays. At 75 % columns 4 and 5 go
    // to 3, so 5 shows; at 33 % columns 101 to 103 go to 33, but 100 goes to 32. VGA shrinks the
    // bytes first and then takes every second one: column 239 is byte 478, which came from 638.
    const Case cases[] = {
        {kVesaMode, 75, 0, 1},      {kVesaMode, 75, 3, 5},    {kVesaMode, 75, 479, 639}, {kVesaMode, 75, 480, -1},
        {kVesaMode, 33, 32, 100},   {kVesaMode, 33, 33, 103}, {kVesaMode, 33, 210, 639}, {kVesaMode, 33, 211, -1},
        {kVesaMode, 120, 639, 639}, {kVgaMode, 75, 0, 1},     {kVgaMode, 75, 239, 638},  {kVgaMode, 75, 240, -1},
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        s.writePicture("p.obr", 640, 2, [](int x, int) { return columnCode(x); });
        ASSERT_TRUE(drawPicture("p.obr", 0, 0, c.scale, 100, kAnchorTopLeft, {}));
        int expected = c.expected < 0 ? 0 : columnCode(c.expected);
        EXPECT_EQ(Screen::at(c.screenColumn, 0), expected)
            << "mode " << int(c.mode) << " " << int(c.scale) << "% column " << c.screenColumn;
    }
}

TEST(DrawPicture, ShrunkRows) {
    Screen s(kVesaMode);
    s.writePicture("p.obr", 4, 400, [](int, int y) { return columnCode(y); });
    ASSERT_TRUE(drawPicture("p.obr", 0, 0, 75, 100, kAnchorTopLeft, {}));
    // Row i lands on Trunc(0.75 i); the later row wins.
    EXPECT_EQ(Screen::at(0, 0), columnCode(1));
    EXPECT_EQ(Screen::at(0, 299), columnCode(399));
    EXPECT_EQ(Screen::at(0, 300), 0);
}

TEST(DrawPicture, VgaRowTestSkipsRoundedRows) {
    struct Case {
        int y;
        int screenRow;
        int expected;  // picture row shown
    };
    // Round((i + y) / 2) must lie in 0..199; the target row is rounded down.
    for (Case c : {Case{0, 199, 398}, Case{0, 198, 397}, Case{0, 0, 1}, Case{1, 199, 397}, Case{1, 0, 0}}) {
        Screen s(kVgaMode);
        s.writePicture("p.obr", 2, 400, [](int, int y) { return columnCode(y); });
        ASSERT_TRUE(drawPicture("p.obr", 0, int16_t(c.y), 100, 100, kAnchorTopLeft, {}));
        EXPECT_EQ(Screen::at(0, c.screenRow), columnCode(c.expected)) << "y " << c.y << " row " << c.screenRow;
    }
}

TEST(DrawPicture, TransparentColourIsLeftOut) {
    Screen s(kVesaMode);
    frameRow(0)[0] = 9;
    frameRow(0)[1] = 9;
    s.writePicture("p.obr", 2, 1, [](int x, int) { return x == 0 ? 3 : 4; });
    // {3} sets only the transparent index; the tolerance keeps its default.
    ASSERT_TRUE(drawPicture("p.obr", 0, 0, 100, 100, kAnchorTopLeft, {3}));
    EXPECT_EQ(Screen::at(0, 0), 9);
    EXPECT_EQ(Screen::at(1, 0), 4);
}

TEST(DrawPicture, CollapsesAtScaleZero) {
    Screen s(kVesaMode);
    s.writePicture("p.obr", 50, 50, [](int x, int y) { return columnCode(x + y); });
    ASSERT_TRUE(drawPicture("p.obr", 100, 100, 0, 100, kAnchorTopLeft, {}));
    // All columns and rows land on the picture's top-left, leaving one pixel.
    EXPECT_EQ(Screen::drawnBox(), (Screen::Box{100, 100, 100, 100}));
    // Right of the screen nothing is drawn at all.
    ASSERT_TRUE(drawPicture("p.obr", 700, 10, 0, 100, kAnchorTopLeft, {}));
    // The frame is not cleared between the two draws, so an unchanged box shows that the second
    // added nothing.
    EXPECT_EQ(Screen::drawnBox(), (Screen::Box{100, 100, 100, 100}));
}

TEST(DrawPicture, FilesThatAreNotDrawn) {
    Screen s(kVesaMode);
    EXPECT_FALSE(drawPicture("missing.obr", 0, 0, 100, 100, kAnchorTopLeft, {}));
    // One column more than the widest row accepted; the 642-wide picture below is drawn, with its
    // last two columns clipped.
    s.writePicture("wide.obr", 643, 1, [](int, int) { return kFill; });
    EXPECT_FALSE(drawPicture("wide.obr", 0, 0, 100, 100, kAnchorTopLeft, {}));
    EXPECT_EQ(Screen::drawnBox(), Screen::Box{});
    s.writePicture("widest.obr", 642, 1, [](int, int) { return kFill; });
    EXPECT_TRUE(drawPicture("widest.obr", 0, 0, 100, 100, kAnchorTopLeft, {}));
    EXPECT_EQ(Screen::drawnBox(), (Screen::Box{0, 0, 639, 0}));
}

TEST(DrawPicture, TrailingBytesChangeNothing) {
    Screen s(kVesaMode);
    s.writePicture("p.obr", 3, 2, [](int x, int y) { return columnCode(x + 3 * y); });
    auto bytes = s.readFile("p.obr");
    // The size in the header decides how much is drawn, so bytes after the last pixel must not
    // matter.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    s.writeFile("q.obr", bytes);
    ASSERT_TRUE(drawPicture("q.obr", 0, 0, 100, 100, kAnchorTopLeft, {}));
    EXPECT_EQ(Screen::drawnBox(), (Screen::Box{0, 0, 2, 1}));
    EXPECT_EQ(Screen::at(2, 1), columnCode(5));
}

TEST(DrawPicture, ShortFileIsAFatalReadErrorAfterTheRowsDrawn) {
    Screen s(kVesaMode);
    s.writePicture("p.obr", 4, 3, [](int, int) { return kFill; });
    auto bytes = s.readFile("p.obr");
    // Keeps the four header bytes, the first row of four pixels and half of the second.
    bytes.resize(4 + 4 + 2);  // one row and a half
    s.writeFile("p.obr", bytes);
    try {
        drawPicture("p.obr", 0, 0, 100, 100, kAnchorTopLeft, {});
        FAIL() << "no read error";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 100);
    }
    // Rows reach the frame as they are read, so the complete first row remains and the half-read
    // second one does not appear.
    EXPECT_EQ(Screen::drawnBox(), (Screen::Box{0, 0, 3, 0}));
}

namespace {

// Palette with entries whose order matters for the first match.
void setBlendPalette() {
    // Starts from an empty palette so that entries left by other code cannot match first.
    graphicsState().workingPalette = Palette{};
    graphicsState().workingPalette[1] = {200, 0, 0};
    graphicsState().workingPalette[2] = {0, 0, 200};
    graphicsState().workingPalette[3] = {98, 0, 98};    // within 5 of the 50 % mix of 1 and 2
    graphicsState().workingPalette[4] = {100, 0, 100};  // the exact mix, but later
    graphicsState().workingPalette[5] = {60, 0, 140};   // the 30 % mix of 1 over 2
    graphicsState().workingPalette[6] = {250, 250, 250};
    graphicsState().workingPalette[7] = {200, 5, 4};  // near 1
}

}  // namespace

TEST(FindBlendColour, FirstEntryWithinTheTolerance) {
    Screen s(kVesaMode);
    setBlendPalette();
    struct Case {
        uint8_t source, destination, percentage, expected;
    };
    // Tolerance includes its limit: entry 7 at 100 % differs from entry 1 by 0, 5 and 4, so the
    // search stops at 1 and never gets to 7 itself. The mix of 6 and 2 is (125, 125, 225), near no
    // entry, which gives 0. At 0 % only the destination's colour counts.
    for (Case c : {Case{1, 2, 50, 3}, Case{1, 2, 30, 5}, Case{1, 2, 100, 1}, Case{7, 2, 100, 1}, Case{2, 1, 0, 1},
                   Case{6, 2, 50, 0}, Case{1, 1, 37, 1}}) {
        EXPECT_EQ(findBlendColour(c.source, c.destination, c.percentage), c.expected)
            << int(c.source) << " over " << int(c.destination) << " at " << int(c.percentage);
    }
}

TEST(DrawPicture, BlendsAgainstTheFrame) {
    struct Case {
        uint8_t opacity;
        uint8_t transparent;
        uint8_t source;
        uint8_t expected;  // frame pixel over a frame of 2
    };
    // Over a frame of 2, an expected 2 means either that the pixel was left out or, at opacity 0,
    // that the blend found the frame's own colour again.
    const Case cases[] = {
        {50, 0, 1, 3},                  // the first close entry
        {30, 0, 1, 5}, {255, 0, 1, 1},  // above 100 is 100: no blending
        {0, 0, 7, 2},                   // opacity 0: the destination's own colour
        {50, 0, 6, 2},                  // no entry within the tolerance: 0, the transparent index
        {50, 3, 1, 2},                  // a result equal to the transparent index is left out
    };
    for (const Case& c : cases) {
        Screen s(kVesaMode);
        setBlendPalette();
        std::memset(frameRow(0), 2, 640);
        s.writePicture("p.obr", 4, 1, [&](int, int) { return c.source; });
        ASSERT_TRUE(drawPicture("p.obr", 0, 0, 100, c.opacity, kAnchorTopLeft, {c.transparent}));
        EXPECT_EQ(Screen::at(1, 0), c.expected) << "opacity " << int(c.opacity) << " source " << int(c.source);
    }
}

TEST(DrawPicture, VgaSecondRowBlendsOverTheFirst) {
    Screen s(kVgaMode);
    setBlendPalette();
    graphicsState().workingPalette[9] = {150, 0, 50};  // 1 at 50 % over 3 (98, 0, 98) gives (149, 0, 48)
    std::memset(frameRow(0), 2, 320);
    s.writePicture("p.obr", 2, 2, [](int, int) { return 1; });
    ASSERT_TRUE(drawPicture("p.obr", 0, 0, 100, 50, kAnchorTopLeft, {}));
    // Both source rows fall on row 0: the second blends over what the first drew.
    EXPECT_EQ(Screen::at(0, 0), 9);
}

TEST(DrawPicture, FastBlendMatchesThePlainSearch) {
    std::mt19937 random(7);
    // Neither 0 nor 100 is a special case for the comparison: 0 still goes through the search, and
    // 100, which does not blend, is not in the list.
    for (uint8_t opacity : {0, 1, 33, 50, 75, 99}) {
        Screen s(kVesaMode);
        // A palette with many near colours, so the first match is often not the only one.
        for (auto& e : graphicsState().workingPalette)
            e = {uint8_t(random() % 64 * 4), uint8_t(random() % 32 * 8), uint8_t(random() % 16 * 16)};
        // Odd opacities use the usual 5 and even ones 12, so a draw that ignored the tolerance
        // passed in would show up.
        const uint8_t tolerance = uint8_t(opacity % 2 ? 5 : 12);
        // Row y holds index y and picture column x holds index x, so a single draw covers all 256
        // x 256 pairs of source and destination.
        for (int y = 0; y < 256; ++y) std::memset(frameRow(y), y, 640);
        s.writePicture("p.obr", 256, 256, [](int x, int) { return x; });
        ASSERT_TRUE(drawPicture("p.obr", 0, 0, 100, opacity, kAnchorTopLeft, {0, tolerance}));
        int mismatches = 0;
        for (int d = 0; d < 256; ++d)
            for (int src = 1; src < 256; ++src) {
                uint8_t want = findBlendColour(uint8_t(src), uint8_t(d), opacity, tolerance);
                uint8_t got = Screen::at(src, d);
                // A result of 0, whether no entry was near or entry 0 was, equals the transparent
                // index, so the frame must keep its own byte d.
                if (want != 0 ? got != want : got != d) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "opacity " << int(opacity);
    }
}

namespace {

// Every byte of the frame, in the mode's own resolution.
std::vector<uint8_t> frameBytes() {
    std::vector<uint8_t> bytes;
    // Copies row by row through frameRow(), so nothing here depends on how the rows lie in memory.
    for (int y = 0; y < frameHeight(); ++y) bytes.insert(bytes.end(), frameRow(y), frameRow(y) + frameWidth());
    return bytes;
}

void fillFrame(uint8_t value) {
    for (int y = 0; y < frameHeight(); ++y) std::memset(frameRow(y), value, size_t(frameWidth()));
}

}  // namespace

TEST(DrawBackdrop, LeavesTheFrameAsAClearAndADrawWould) {
    struct Case {
        VideoMode mode;
        int width, height, x, y;
        uint8_t transparent;
    };
    const Case cases[] = {
        {kVesaMode, 640, 400, 0, 0, 0},   {kVesaMode, 640, 400, 0, 0, 252}, {kVesaMode, 642, 420, -1, -5, 9},
        {kVesaMode, 640, 300, 0, 50, 0},  {kVesaMode, 639, 400, 0, 0, 0},   {kVesaMode, 640, 400, 3, 0, 0},
        {kVesaMode, 200, 100, 30, 40, 1}, {kVgaMode, 640, 400, 0, 0, 0},    {kVgaMode, 640, 400, 0, 0, 252},
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        // Every index appears, the transparent one in runs and alone.
        s.writePicture("p.obr", c.width, c.height, [](int x, int y) { return (x * 7 + y * 3) % 256; });
        // The 77s stand for an old picture; any byte that is neither cleared nor drawn keeps that
        // value and gives itself away.
        fillFrame(77);
        clearFrame();
        ASSERT_TRUE(drawPicture("p.obr", int16_t(c.x), int16_t(c.y), 100, 100, kAnchorTopLeft, {c.transparent}));
        const std::vector<uint8_t> expected = frameBytes();
        fillFrame(77);
        // Reset after the reference pass, so that the check below can pass only if drawBackdrop()
        // raises the flag itself.
        graphicsState().cursorRedrawNeeded = false;
        ASSERT_TRUE(drawBackdrop("p.obr", int16_t(c.x), int16_t(c.y), c.transparent));
        // Comparing inside EXPECT_TRUE keeps a failure from printing both frames byte by byte.
        EXPECT_TRUE(frameBytes() == expected) << c.width << " x " << c.height << " at " << c.x << "," << c.y << " key "
                                              << int(c.transparent) << " mode " << int(c.mode);
        EXPECT_TRUE(graphicsState().cursorRedrawNeeded);
    }
    // A picture that is not drawn still leaves a cleared frame.
    Screen s(kVesaMode);
    fillFrame(77);
    EXPECT_FALSE(drawBackdrop("missing.obr", 0, 0, 0));
    EXPECT_EQ(Screen::drawnBox(), Screen::Box{});
}

TEST(DrawPicture, ShrinkIsTheInPlaceMoveOfEachRow) {
    // The picture's rows as the shrink leaves them, moved in place byte by byte, give
    // every drawn pixel; also blended, and over a frame where the transparent index
    // keeps the frame's byte.
    struct Case {
        VideoMode mode;
        int width;
        int16_t x;
        uint8_t scale, opacity;
    };
    // The cases mix clipping on either side, odd starts in VGA, the widest row, and 1 %, where all
    // seven columns fall on one.
    const Case cases[] = {
        {kVesaMode, 196, 125, 75, 100}, {kVesaMode, 640, 0, 33, 100},   {kVesaMode, 642, -9, 99, 100},
        {kVesaMode, 300, 500, 50, 100}, {kVesaMode, 7, 0, 1, 100},      {kVesaMode, 196, 10, 75, 60},
        {kVgaMode, 196, 125, 75, 100},  {kVgaMode, 640, 3, 33, 100},    {kVgaMode, 300, 601, 10, 100},
        {kVgaMode, 196, -11, 75, 60},   {kVesaMode, 642, 0, 60, 100},   {kVesaMode, 642, 300, 90, 100},
        {kVesaMode, 33, 0, 50, 100},    {kVgaMode, 642, -100, 90, 100},
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        setBlendPalette();
        const uint8_t transparent = 5;
        auto pixel = [](int x, int y) { return (x * 13 + y * 5) % 8; };  // indices 0..7, 5 transparent
        s.writePicture("p.obr", c.width, 1, pixel);
        fillFrame(2);
        ASSERT_TRUE(drawPicture("p.obr", c.x, 0, c.scale, c.opacity, kAnchorTopLeft, {transparent}));
        // The columns to check come from placePicture(), so this test covers the moving and
        // blending of pixels, not the placement itself.
        const PicturePlacement place = placePicture(c.width - 1, 0, c.x, 0, c.scale, kAnchorTopLeft,
                                                    c.mode == kVesaMode);
        // Without a drawn column the loop below would check nothing and pass.
        ASSERT_TRUE(place.shrunk && place.firstColumn <= place.lastColumn);
        // As large as the row buffer of a draw; placePicture() caps shrinkLast and the last column
        // by this size, so the indices below stay inside.
        std::vector<uint8_t> row(kPictureRowBufferBytes);
        for (int j = 0; j < c.width; ++j) row[size_t(j)] = uint8_t(pixel(j, 0));
        // Going upwards is safe in place because a target never lies above its source, so no byte
        // is overwritten before it is read. Where several sources share a target, the last one
        // stays.
        for (int j = 0; j <= place.shrinkLast; ++j) row[size_t(place.shrinkTarget(j))] = row[size_t(j)];
        for (int k = place.firstColumn; k <= place.lastColumn; ++k) {
            const uint8_t p = row[size_t(k) * size_t(place.step)];
            uint8_t want = c.opacity == 100 ? p : findBlendColour(p, 2, c.opacity);
            // The transparent index counts twice, for the picture's own pixel and for the blend's
            // result. It is 5 here, so a blend that finds no entry gives 0 and that 0 is drawn.
            if (p == transparent || want == transparent) want = 2;
            ASSERT_EQ(Screen::at(place.screenLeft + k, 0), want)
                << "mode " << int(c.mode) << " width " << c.width << " at " << c.x << " scale " << int(c.scale)
                << " opacity " << int(c.opacity) << " column " << k;
        }
    }
}
