/*
 * Checks the corner animation on an emulated graphics machine. Apart from the check of the length
 * table, a test builds a GraphicsMachine for a mode, puts the effect into a known state with
 * startEffect, forces steps with nextStep and reads pixels back from the frame or the screen. The
 * effect's state and the settings are shared data that the tests set directly once the machine
 * exists.
 */
#include "graphics/menu_effect.h"

#include <gtest/gtest.h>

#include <set>

#include "base/clock.h"
#include "base/random.h"
#include "base/settings.h"
#include "graphics/cursor.h"
#include "graphics/frame_buffer.h"
#include "graphics/mode_switch.h"
#include "graphics/test_graphics_machine.h"

using graphics_testing::GraphicsMachine;

namespace {

// Makes the next updateMenuEffect see a tick it has not stepped in.
void nextStep() {
    // updateMenuEffect only asks whether the tick differs, so a last tick in the future lets it
    // step without moving the clock.
    graphicsState().lastEffectTick = readClockTicks() + 1000;
    updateMenuEffect();
}

// The run of non-zero pixels that ends at column 639 of a 640 x 400 line, and its colour.
struct LineRun {
    int length = 0;
    uint8_t colour = 0;
};
// Walks left from column 639 to the first 0; a row without a line gives length 0 and colour 0.
LineRun runAtRight(int line) {
    LineRun r;
    while (r.length < 640 && GraphicsMachine::frame(639 - r.length, line) != 0) ++r.length;
    if (r.length > 0) r.colour = GraphicsMachine::frame(639, line);
    return r;
}

// Phase 0 makes the next step choose a phase and set position and stride itself. The values given
// here count for tests that set a phase afterwards or turn the effect off. The fixed seed makes
// the choice repeatable.
void startEffect() {
    settings.mainMenuEffect = true;
    graphicsState().effectPhase = 0;
    graphicsState().effectPosition = 2;
    graphicsState().effectStride = 2;
    baseState().randomSeed = 1;
}

}  // namespace

TEST(MenuEffect, LineLengthsFollowTheLogarithm) {
    struct Case {
        int n, length;
    };
    // For n = 10, ln 10 is 2.303 and 20 times that is 46.05, so 46. A length of 0 still draws one
    // pixel.
    for (Case c : {Case{100, 92}, Case{50, 78}, Case{10, 46}, Case{2, 14}, Case{1, 0}, Case{4, 28}, Case{96, 91}})
        EXPECT_EQ(effectLineLength(c.n), c.length) << c.n;
}

TEST(MenuEffect, BasePatternInEachMode) {
    struct Case {
        VideoMode mode;
        int line;    // in the mode's own lines
        int length;  // pixels in the mode's own columns, 0 for none
    };
    const Case cases[] = {
        {kVesaMode, 0, 93}, {kVesaMode, 50, 79}, {kVesaMode, 90, 47}, {kVesaMode, 98, 15}, {kVesaMode, 99, 0},
        {kVesaMode, 1, 0},  {kVesaMode, 100, 0}, {kVgaMode, 0, 47},   {kVgaMode, 1, 0},    {kVgaMode, 2, 46},
        {kVgaMode, 24, 40}, {kVgaMode, 25, 0},   {kVgaMode, 48, 15},  {kVgaMode, 49, 0},   {kVgaMode, 50, 0},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(c.mode);
        startEffect();
        nextStep();
        EXPECT_EQ(graphicsState().effectStride, 4 / c.mode);
        // Counts any non-zero colour, since the first step, at position 4, also highlights row 4,
        // row 96 or both in VESA.
        int length = 0;
        while (length < frameWidth() && GraphicsMachine::frame(frameWidth() - 1 - length, c.line) != 0) ++length;
        EXPECT_EQ(length, c.length) << "mode " << int(c.mode) << " line " << c.line;
    }
}

TEST(MenuEffect, HighlightByPhase) {
    struct Case {
        uint8_t phase;
        uint8_t positionBefore;
        int upLine, downLine;  // highlighted lines, -1 for none
        uint8_t phaseAfter;
    };
    const Case cases[] = {
        {1, 2, 96, -1, 1}, {2, 2, -1, 4, 2},    {3, 2, 96, 4, 3},    {3, 48, 50, 50, 3},
        {3, 98, 0, -1, 3}, {3, 100, -1, -1, 0}, {1, 100, -1, -1, 0},
    };
    for (const Case& c : cases) {
        GraphicsMachine g(kVesaMode);
        startEffect();
        // Has to follow startEffect: a phase other than 0 keeps the step from choosing its own and
        // resetting the position.
        graphicsState().effectPhase = c.phase;
        graphicsState().effectPosition = c.positionBefore;
        nextStep();
        const int p = c.positionBefore + 2;
        EXPECT_EQ(graphicsState().effectPosition, p);
        EXPECT_EQ(graphicsState().effectPhase, c.phaseAfter) << int(c.phase) << " at " << p;
        for (int line = 0; line < 100; ++line) {
            LineRun r = runAtRight(line);
            bool up = line == c.upLine, down = line == c.downLine;
            if (up || down) {
                int expected = up ? effectLineLength(p) + 1 : effectLineLength(100 - p) + 1;
                EXPECT_EQ(r.colour, kEffectHighlightColour) << int(c.phase) << " line " << line;
                EXPECT_GE(r.length, expected) << int(c.phase) << " line " << line;
                // The highlight's leftmost pixel: going up at p = 4 it is 28 + 1 = 29 pixels long
                // and starts at column 611.
                EXPECT_EQ(GraphicsMachine::frame(639 - expected + 1, line), kEffectHighlightColour);
            } else if (r.length > 0) {
                EXPECT_EQ(r.colour, kEffectLineColour) << int(c.phase) << " line " << line;
            }
        }
    }
}

TEST(MenuEffect, StepsOncePerTickAndASweepTakesFifty) {
    GraphicsMachine g(kVesaMode);
    startEffect();
    nextStep();
    ASSERT_NE(graphicsState().effectPhase, 0);
    EXPECT_EQ(graphicsState().effectPosition, 4);
    updateMenuEffect();  // same tick
    EXPECT_EQ(graphicsState().effectPosition, 4);
    g.test().machine().advance(65536);  // one BIOS tick
    updateMenuEffect();
    EXPECT_EQ(graphicsState().effectPosition, 6);
    // Two steps are done. Steps 3 to 49 bring the position to 2 + 2 x 49 = 100 with the sweep
    // still running; the fiftieth ends it.
    for (int step = 3; step < 50; ++step) {
        nextStep();
        ASSERT_NE(graphicsState().effectPhase, 0) << step;
    }
    nextStep();
    EXPECT_EQ(graphicsState().effectPosition, 102);
    EXPECT_EQ(graphicsState().effectPhase, 0);
}

TEST(MenuEffect, SweepsPickEveryPhase) {
    GraphicsMachine g(kVesaMode);
    startEffect();
    std::set<int> phases;
    for (int sweep = 0; sweep < 30; ++sweep) {
        // Cuts the sweep off after one step, so each round draws a new phase from the same running
        // random sequence.
        graphicsState().effectPhase = 0;
        nextStep();
        ASSERT_GE(graphicsState().effectPhase, 1);
        ASSERT_LE(graphicsState().effectPhase, 3);
        phases.insert(graphicsState().effectPhase);
    }
    EXPECT_EQ(phases.size(), 3u);
}

TEST(MenuEffect, ModeSwitchRestartsWithTheNewStride) {
    GraphicsMachine g(kVesaMode);
    startEffect();
    nextStep();
    nextStep();
    ASSERT_EQ(graphicsState().effectStride, 2);
    ASSERT_NE(graphicsState().effectPhase, 0);
    switchVideoMode();
    ASSERT_EQ(graphicsState().videoMode, kVgaMode);
    EXPECT_EQ(graphicsState().effectPhase, 0);
    // The cleared phase makes this step derive the stride anew, 4 / 1 = 4, and start again from
    // position 2.
    nextStep();
    EXPECT_EQ(graphicsState().effectStride, 4);
    EXPECT_EQ(graphicsState().effectPosition, 4);
    EXPECT_NE(GraphicsMachine::frame(319, 0), 0);  // line 0, n = 100
    EXPECT_EQ(GraphicsMachine::frame(319, 1), 0);  // lines 2 and 3 are not drawn with stride 4
    EXPECT_NE(GraphicsMachine::frame(319, 2), 0);  // line 4, n = 96
}

TEST(MenuEffect, ShowsTheCornerLinesOrTheWholeFrame) {
    for (bool intelligent : {true, false}) {
        GraphicsMachine g(kVesaMode);
        startEffect();
        settings.intelligentDisplay = intelligent;
        frameRow(150)[0] = 33;
        nextStep();
        std::vector<uint8_t> screen = g.screen();
        EXPECT_EQ(screen[639], kEffectLineColour) << intelligent;
        EXPECT_EQ(screen[150 * 640], intelligent ? 0 : 33) << intelligent;
    }
}

TEST(MenuEffect, MagnifierIsRefreshedEvenWithTheEffectOff) {
    GraphicsMachine g(kVesaMode);
    startEffect();
    settings.mainMenuEffect = false;
    // Corner 3 puts the window at 0, 0, well away from column 639, where an effect line would
    // show.
    settings.mouseTrackingCorner = 3;
    graphicsState().cursorX = 320;
    graphicsState().cursorY = 200;
    putPixel(320, 200, 44);
    nextStep();
    EXPECT_EQ(graphicsState().effectPosition, 2);
    EXPECT_EQ(GraphicsMachine::frame(639, 0), 0);
    // Window columns 64 and 65 both read source column 320 - 32 + 32 = 320, and the rows work
    // alike, so the cursor's pixel fills a 2 x 2 block.
    EXPECT_EQ(GraphicsMachine::frame(64, 64), 44);
    EXPECT_EQ(GraphicsMachine::frame(65, 65), 44);
}
