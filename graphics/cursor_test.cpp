/*
 * Checks the cursor and the magnifier by comparing bytes of the frame buffer and of the screen.
 * Each case builds its own GraphicsMachine, sets the shared graphics state and settings, runs the
 * calls under test and reads the result back. Frame and screen differ until showFrame or a row
 * copy runs, and several tests rely on that to tell which lines went out. Mouse positions are in
 * driver rows, which the cursor code doubles.
 */
#include "graphics/cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "formats/obr.h"
#include "graphics/frame_buffer.h"
#include "graphics/magnifier.h"
#include "graphics/test_graphics_machine.h"
#include "setup/input.h"

using graphics_testing::GraphicsMachine;

namespace {

// A background that never uses the cursor's colour 5.
uint8_t background(int column, int row) { return uint8_t((column * 7 + row * 3) % 240 + 10); }

// Neighbouring pixels differ, by 7 across and 3 down modulo 240, so a byte put back one pixel off
// its place fails the comparison.
void paintBackground() {
    for (int row = 0; row < frameHeight(); ++row)
        for (int column = 0; column < frameWidth(); ++column) frameRow(row)[column] = background(column, row);
}

void solidCursor(uint8_t colour) {
    std::memset(graphicsState().cursorImage, colour, sizeof graphicsState().cursorImage);
}

// maxX and maxY are last indices: (2, 1) makes a 3 x 2 picture whose six pixels count up from base
// row by row, so each byte tells the place it came from.
std::vector<uint8_t> obr(uint16_t maxX, uint16_t maxY, uint8_t base) {
    formats::ObrImage image{{maxX, maxY}, {}};
    for (uint64_t i = 0; i < image.header.pixelCount(); ++i) image.pixels.push_back(uint8_t(base + i));
    return formats::encodeObr(image);
}

void resetCursor() {
    std::memset(graphicsState().cursorImage, 0, sizeof graphicsState().cursorImage);
    std::memset(graphicsState().underCursor, 0, sizeof graphicsState().underCursor);
    graphicsState().cursorX = graphicsState().cursorY = 0;
    graphicsState().cursorRedrawNeeded = false;
}

}  // namespace

// No cursor file is written here, so the load must report false and still leave a usable built-in
// picture.
TEST(Cursor, BuiltInCursorPixels) {
    GraphicsMachine g(kVesaMode);
    resetCursor();
    EXPECT_FALSE(loadCursor(kCursorFileName));
    const char* expected[16] = {
        "22222...........", "23..............", "2.3.............", "2..3............",
        "2...3...........", ".....3.1........", ".......1........", ".....11111......",
        ".......1........", ".......1........", "................", "................",
        "................", "................", "................", "................",
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            char c = expected[y][x];
            EXPECT_EQ(graphicsState().cursorImage[y][x], c == '.' ? 0 : c - '0') << x << "," << y;
        }
}

TEST(Cursor, LoadTakesPicturesUpTo16By16) {
    struct Case {
        const char* name;
        bool present;
        uint16_t maxX, maxY;
        bool taken;
    };
    // The limit is tested from each side: 15 as last index is 16 pixels and taken, while 16 in
    // just one direction is enough to refuse.
    const Case cases[] = {
        {"16 x 16", true, 15, 15, true},  {"3 x 2", true, 2, 1, true},      {"1 x 1", true, 0, 0, true},
        {"17 x 17", true, 16, 16, false}, {"17 x 16", true, 16, 15, false}, {"16 x 17", true, 15, 16, false},
        {"missing", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        // A non-zero filler shows whether loading clears the part that a small picture does not
        // cover.
        std::memset(graphicsState().cursorImage, 0xAA, sizeof graphicsState().cursorImage);
        // Written in capitals but loaded as kurzor.obr, so the file lookup has to ignore case.
        if (c.present) g.write("KURZOR.OBR", obr(c.maxX, c.maxY, 20));
        EXPECT_EQ(loadCursor(kCursorFileName), c.taken) << c.name;
        if (c.taken) {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // For the 3 x 2 picture, pixel (1, 1) is 20 + 1 * 3 + 1 = 24, and everything
                    // past column 2 or row 1 is 0.
                    uint8_t expected = x <= c.maxX && y <= c.maxY ? uint8_t(20 + y * (c.maxX + 1) + x) : 0;
                    ASSERT_EQ(graphicsState().cursorImage[y][x], expected) << c.name << " " << x << "," << y;
                }
        } else {
            EXPECT_EQ(graphicsState().cursorImage[0][0], 2) << c.name;
            EXPECT_EQ(graphicsState().cursorImage[15][15], 0) << c.name;
            EXPECT_EQ(graphicsState().cursorImage[7][5], 1) << c.name;
        }
    }
}

TEST(Cursor, DrawAndRestoreInBothModesAndSizesNearTheEdges) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalCursor;
        int16_t x, y;
        int left, top, right, bottom;  // covered pixels in the mode's own resolution, inclusive
    };
    // (600, 20) halves to (300, 10) in VGA; the full-size cursor then covers 16 columns to 315,
    // the half-size one 8 to 307. From (630, 390) the square starts at (315, 195) and is cut off
    // at the last column and row.
    const Case cases[] = {
        {"640 x 400 top left", kVesaMode, false, 0, 0, 0, 0, 15, 15},
        {"640 x 400 bottom right", kVesaMode, false, 630, 390, 630, 390, 639, 399},
        {"640 x 400 ignores normalCursor", kVesaMode, true, 300, 200, 300, 200, 315, 215},
        {"320 x 200 full size", kVgaMode, false, 600, 20, 300, 10, 315, 25},
        {"320 x 200 full size bottom right", kVgaMode, false, 630, 390, 315, 195, 319, 199},
        {"320 x 200 full size right", kVgaMode, false, 638, 100, 319, 50, 319, 65},
        {"320 x 200 half size", kVgaMode, true, 600, 20, 300, 10, 307, 17},
        {"320 x 200 half size bottom right", kVgaMode, true, 630, 390, 315, 195, 319, 199},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        resetCursor();
        settings.normalCursor = c.normalCursor;
        paintBackground();
        solidCursor(5);
        // saveUnderCursor takes its place from the state, while drawCursor gets it as arguments,
        // so the position is set by hand first.
        graphicsState().cursorX = c.x;
        graphicsState().cursorY = c.y;
        saveUnderCursor();
        drawCursor(c.x, c.y);
        EXPECT_EQ(graphicsState().cursorX, c.x);
        EXPECT_EQ(graphicsState().cursorY, c.y);
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < frameWidth(); ++column) {
                bool covered = column >= c.left && column <= c.right && row >= c.top && row <= c.bottom;
                ASSERT_EQ(GraphicsMachine::frame(column, row), covered ? 5 : background(column, row))
                    << c.name << " " << column << "," << row;
            }
        // At half size four cursor pixels share one frame byte, and all four saved the same value,
        // so restoring them in any order gives the background back.
        restoreUnderCursor();
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < frameWidth(); ++column)
                ASSERT_EQ(GraphicsMachine::frame(column, row), background(column, row))
                    << c.name << " restored " << column << "," << row;
    }
}

TEST(Cursor, TransparentPixelsAndTheLastOfSharedPixelsWin) {
    GraphicsMachine g(kVgaMode);
    resetCursor();
    settings.normalCursor = true;
    GraphicsMachine::fillFrame(40);
    graphicsState().cursorImage[0][0] = 7;
    graphicsState().cursorImage[0][1] = 8;  // same VGA pixel as (0, 0), drawn later
    graphicsState().cursorImage[0][3] = 9;
    drawCursor(100, 100);
    // Columns 100 and 101 both halve to 50, where the later 8 replaces 7. Pixel 3 lands on 103 / 2
    // = 51, and the zero pixels sharing these bytes leave them alone.
    EXPECT_EQ(GraphicsMachine::frame(50, 50), 8);
    EXPECT_EQ(GraphicsMachine::frame(51, 50), 9);
    EXPECT_EQ(GraphicsMachine::frame(52, 50), 40);
    EXPECT_EQ(GraphicsMachine::frame(50, 51), 40);
}

TEST(Cursor, MoveTakesTheCursorOffItsOldPlace) {
    GraphicsMachine g(kVgaMode);
    resetCursor();
    paintBackground();
    solidCursor(5);
    // moveCursor begins by restoring; without this save it would write the cleared underCursor
    // over the background at (0, 0).
    saveUnderCursor();
    moveCursor(100, 100);
    moveCursor(300, 150);
    // At full size (100, 100) covers 50 to 65 both ways and (300, 150) covers columns 150 to 165
    // and rows 75 to 90, so column 166 is the first one untouched.
    EXPECT_EQ(GraphicsMachine::frame(50, 50), background(50, 50));
    EXPECT_EQ(GraphicsMachine::frame(65, 65), background(65, 65));
    EXPECT_EQ(GraphicsMachine::frame(150, 75), 5);
    EXPECT_EQ(GraphicsMachine::frame(165, 90), 5);
    EXPECT_EQ(GraphicsMachine::frame(166, 90), background(166, 90));
    EXPECT_EQ(graphicsState().underCursor[0][0], background(150, 75));
}

// A jump of the pointer shows the lines around the place the cursor left as well as
// around its new one, so no copy of it stays behind; the screen then equals the frame.
TEST(Cursor, AJumpShowsTheOldPlaceAndTheNewOne) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalCursor;
        uint16_t fromY, toY;  // driver rows
    };
    const Case cases[] = {
        {"640 x 400 upwards", kVesaMode, false, 95, 5},
        {"640 x 400 downwards", kVesaMode, false, 5, 95},
        {"640 x 400 from below line 200", kVesaMode, false, 150, 20},
        {"320 x 200 upwards", kVgaMode, false, 190, 10},
        {"320 x 200 downwards", kVgaMode, false, 10, 190},
        {"320 x 200 normal cursor upwards", kVgaMode, true, 150, 30},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        resetCursor();
        setBuiltInCursor();
        settings.intelligentDisplay = true;
        settings.normalCursor = c.normalCursor;
        settings.extraMouseRedrawLines = 0;
        graphicsState().mousePresent = true;
        GraphicsMachine::fillFrame(9);
        showFrame();
        // Nothing was saved at (0, 0), so this first move writes zeros there. The check still
        // holds, because it compares the screen with the frame and not with the fill colour.
        mouseSetPosition(40, c.fromY);
        updateMouseCursor();
        mouseSetPosition(40, c.toY);
        updateMouseCursor();
        std::vector<uint8_t> frame(size_t(frameWidth() * frameHeight()));
        for (int y = 0; y < frameHeight(); ++y)
            std::memcpy(frame.data() + y * frameWidth(), frameRow(y), size_t(frameWidth()));
        EXPECT_EQ(g.screen(), frame) << c.name;
    }
}

TEST(Cursor, UpdateCopiesTheLinesAroundTheCursor) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool intelligentDisplay;
        uint8_t extraLines;
        uint16_t driverX, driverY;
        int first, last;  // screen lines that show the frame, in the mode's own lines
    };
    const Case cases[] = {
        {"640 x 400, 16 extra lines", kVesaMode, true, 16, 50, 50, 52, 148},
        {"640 x 400 near the top", kVesaMode, true, 0, 50, 10, 0, 52},
        {"640 x 400 at line 200", kVesaMode, true, 0, 50, 100, 168, 232},
        {"640 x 400 below line 200", kVesaMode, true, 0, 50, 150, 0, 399},
        {"640 x 400 whole frame", kVesaMode, false, 0, 50, 50, 0, 399},
        {"320 x 200", kVgaMode, true, 0, 50, 50, 18, 82},
        {"320 x 200, 20 extra lines", kVgaMode, true, 20, 50, 50, 8, 92},
        {"320 x 200 near the bottom", kVgaMode, true, 0, 50, 190, 158, 199},
        {"320 x 200 whole frame", kVgaMode, false, 0, 50, 50, 0, 199},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        resetCursor();
        setBuiltInCursor();
        settings.intelligentDisplay = c.intelligentDisplay;
        settings.extraMouseRedrawLines = c.extraLines;
        graphicsState().mousePresent = true;
        // No showFrame follows, so the screen still holds zeros and a 9 there marks a line that
        // was copied.
        GraphicsMachine::fillFrame(9);
        mouseSetPosition(c.driverX, c.driverY);
        // Drawn again where it is: only the lines around that one place.
        graphicsState().cursorX = int16_t(c.driverX);
        graphicsState().cursorY = int16_t(2 * c.driverY);
        // Without the request the update would return early, as the position already equals the
        // mouse's.
        graphicsState().cursorRedrawNeeded = true;
        updateMouseCursor();
        EXPECT_EQ(graphicsState().cursorX, c.driverX) << c.name;
        EXPECT_EQ(graphicsState().cursorY, 2 * c.driverY) << c.name;
        std::vector<uint8_t> screen = g.screen();
        const int width = frameWidth();
        for (int line = 0; line < frameHeight(); ++line) {
            bool shown = line >= c.first && line <= c.last;
            // The last column is sampled because the cursor at x 50 does not reach it, so its own
            // pixels cannot be mistaken for the fill.
            ASSERT_EQ(screen[size_t(line * width + width - 1)], shown ? 9 : 0) << c.name << " line " << line;
        }
    }
}

// The pointer leaves the window at one place and comes back far away: the screen keeps
// no picture of the cursor where it was, in either mode and whatever the copied band.
TEST(Cursor, AJumpLeavesNoCopyOfTheCursorOnTheScreen) {
    struct Case {
        const char* name;
        VideoMode mode;
        bool normalCursor;
        uint16_t fromX, fromY, toX, toY;  // driver positions
    } cases[] = {
        {"640 x 400, down the left edge", kVesaMode, false, 0, 10, 0, 90},
        {"640 x 400, from below line 200 up", kVesaMode, false, 0, 150, 300, 20},
        {"320 x 200, up the left edge", kVgaMode, false, 0, 180, 0, 20},
        {"320 x 200 through putPixel", kVgaMode, true, 0, 10, 200, 120},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        resetCursor();
        setBuiltInCursor();
        settings.intelligentDisplay = true;
        settings.normalCursor = c.normalCursor;
        graphicsState().mousePresent = true;
        GraphicsMachine::fillFrame(9);
        showFrame();
        // Saves the 9s at (0, 0), so that the first move puts them back and not zeros.
        saveUnderCursor();
        mouseSetPosition(c.fromX, c.fromY);
        updateMouseCursor();
        mouseSetPosition(c.toX, c.toY);
        updateMouseCursor();
        std::vector<uint8_t> screen = g.screen();
        const int width = frameWidth(), half = c.mode == kVgaMode ? 2 : 1;
        const int left = c.fromX / half, top = 2 * c.fromY / half;
        // putPixel halves the cursor as well, so with normalCursor in VGA it covers 8 screen
        // pixels each way.
        const int size = c.normalCursor ? kCursorSize / half : kCursorSize;  // screen pixels
        int stale = 0;
        for (int y = top; y < top + size && y < frameHeight(); ++y)
            for (int x = left; x < left + size; ++x) stale += screen[size_t(y * width + x)] != 9;
        EXPECT_EQ(stale, 0) << c.name;
        // The built-in cursor's tip has colour 2, so its top-left pixel differs from the fill.
        EXPECT_NE(screen[size_t((2 * c.toY / half) * width + c.toX / half)], 9) << c.name << ": the cursor's new place";
    }
}

TEST(Cursor, UpdateWaitsForAMoveOrARedrawRequest) {
    GraphicsMachine g(kVesaMode);
    resetCursor();
    setBuiltInCursor();
    settings.intelligentDisplay = true;
    mouseSetPosition(100, 50);

    graphicsState().mousePresent = false;
    updateMouseCursor();
    EXPECT_EQ(graphicsState().cursorX, 0);

    graphicsState().mousePresent = true;
    updateMouseCursor();
    EXPECT_EQ(graphicsState().cursorX, 100);
    EXPECT_EQ(graphicsState().cursorY, 100);
    EXPECT_EQ(g.screen()[100 * 640 + 100], 2);

    GraphicsMachine::fillFrame(0);  // the cursor is gone from the frame, nobody asked for it
    // Neither the position nor the request flag changed, so this call must draw nothing.
    updateMouseCursor();
    showFrame();
    EXPECT_EQ(g.screen()[100 * 640 + 100], 0);

    clearFrame();  // asks for a redraw
    EXPECT_TRUE(graphicsState().cursorRedrawNeeded);
    // The mouse has not moved; the flag alone brings the cursor back, and is used up by it.
    updateMouseCursor();
    EXPECT_FALSE(graphicsState().cursorRedrawNeeded);
    EXPECT_EQ(g.screen()[100 * 640 + 100], 2);
}

TEST(Magnifier, SourceOffTheScreenReadsZero) {
    GraphicsMachine g(kVesaMode);
    resetCursor();
    paintBackground();
    settings.mouseTrackingCorner = 4;  // top right: far from its source
    graphicsState().cursorX = graphicsState().cursorY = 10;
    drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j) {
            // The 64 x 64 source starts 32 left of and above the cursor, at 10 - 32 = -22, and
            // each source pixel fills 2 x 2 of the window. So window columns and rows 0 to 43 lie
            // off the screen, and 44 shows source 0.
            int sx = -22 + j / 2, sy = -22 + i / 2;
            uint8_t expected = sx < 0 || sy < 0 ? 0 : background(sx, sy);
            ASSERT_EQ(GraphicsMachine::frame(511 + j, i), expected) << j << "," << i;
        }
    EXPECT_EQ(GraphicsMachine::frame(510, 0), background(510, 0));
    EXPECT_EQ(GraphicsMachine::frame(639, 0), background(639, 0));
    EXPECT_EQ(GraphicsMachine::frame(511, 128), background(511, 128));
}

TEST(Magnifier, CornersFollowTheSetupLabels) {
    struct Case {
        const char* name;
        VideoMode mode;
        uint8_t corner;
        bool shown;
        int left, top, right, bottom;  // in the mode's own pixels, inclusive
    };
    // A 128-pixel window ends at 511 + 127 = 638 and 271 + 127 = 398. The values 0 and 5 name no
    // corner and must draw nothing.
    const Case cases[] = {
        {"1 bottom right", kVesaMode, 1, true, 511, 271, 638, 398},
        {"2 bottom left", kVesaMode, 2, true, 0, 271, 127, 398},
        {"3 top left", kVesaMode, 3, true, 0, 0, 127, 127},
        {"4 top right", kVesaMode, 4, true, 511, 0, 638, 127},
        {"0 none", kVesaMode, 0, false, 0, 0, 0, 0},
        {"5 none", kVesaMode, 5, false, 0, 0, 0, 0},
        // 511 and 271 are odd: the halved window spans 65 columns and lines.
        {"1 bottom right in 320 x 200", kVgaMode, 1, true, 255, 135, 319, 199},
        {"2 bottom left in 320 x 200", kVgaMode, 2, true, 0, 135, 63, 199},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        resetCursor();
        settings.mouseTrackingCorner = c.corner;
        settings.intelligentDisplay = true;
        graphicsState().cursorX = 320;
        graphicsState().cursorY = 200;
        // Only the 64 x 64 source around the cursor has colour 6.
        for (int y = 168; y < 232; ++y)
            for (int x = 288; x < 352; ++x) putPixel(uint16_t(x), uint16_t(y), 6);
        // The source square starts at 320 - 32 = 288 and 200 - 32 = 168, halved with its size in
        // VGA. It shares no line with any window shown, so its pixels must not reach the screen.
        const int sourceLeft = c.mode == kVgaMode ? 144 : 288, sourceTop = c.mode == kVgaMode ? 84 : 168;
        const int sourceSize = c.mode == kVgaMode ? 32 : 64;
        drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
        std::vector<uint8_t> screen = g.screen();
        for (int row = 0; row < frameHeight(); ++row)
            for (int column = 0; column < frameWidth(); ++column) {
                bool inWindow = c.shown && column >= c.left && column <= c.right && row >= c.top && row <= c.bottom;
                bool inSource = column >= sourceLeft && column < sourceLeft + sourceSize && row >= sourceTop &&
                                row < sourceTop + sourceSize;
                ASSERT_EQ(GraphicsMachine::frame(column, row), inWindow || inSource ? 6 : 0)
                    << c.name << " " << column << "," << row;
                // Only the window's lines are copied to the screen.
                bool copied = c.shown && row >= c.top && row <= c.bottom;
                ASSERT_EQ(screen[size_t(row * frameWidth() + column)], copied ? GraphicsMachine::frame(column, row) : 0)
                    << c.name << " screen " << column << "," << row;
            }
        EXPECT_EQ(magnifierPlace(c.corner).shown, c.shown) << c.name;
    }
}

// A file that exists but stops too soon ends the program; the built-in cursor stands in only for a
// missing or too large one.
TEST(Cursor, ShortCursorFileIsAFatalReadError) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortRows = obr(15, 15, 1);
    // Long enough for a whole header that passes the size check, but short of the 256 pixel bytes,
    // so the second read is the one that fails.
    shortRows.resize(100);
    const Case cases[] = {{"header cut", {0x00, 0x0F}}, {"rows cut", shortRows}};
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        g.write("kurzor.obr", c.bytes);
        try {
            loadCursor(kCursorFileName);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 100) << c.name;
            EXPECT_TRUE(e.runtimeError) << c.name;
        }
    }
}
