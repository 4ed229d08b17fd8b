#include "graphics/blend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "graphics/test_screen.h"

using graphics_test::Screen;

namespace {

// Entry 3 is the first within 5 of the 50 % mix of 1 over 2, entry 4 the exact mix.
void setPalette() {
    Palette& p = graphicsState().workingPalette;
    p = Palette{};
    p[1] = {200, 0, 0};
    p[2] = {0, 0, 200};
    p[3] = {98, 0, 98};
    p[4] = {100, 0, 100};
    p[5] = {60, 0, 140};  // the 30 % mix
}

// A picture of index 1 blended over rows of index 2: what the frame gets, when the rows
// agree (the last row is blended in the row buffer, the others straight into the frame).
int blendOneOverTwo(uint8_t opacity, PictureColours colours) {
    for (int y = 0; y < 3; ++y) std::memset(frameRow(y), 2, 640);
    EXPECT_TRUE(drawPicture("p.obr", 0, 0, 100, opacity, kAnchorTopLeft, colours));
    const uint8_t first = Screen::at(1, 0);
    return Screen::at(1, 1) == first && Screen::at(1, 2) == first ? first : -1;
}

}  // namespace

// The pairs found by one draw serve the next only while the palette and the blend are
// the same: a stale pair would draw the colour of the old palette.
TEST(Blend, KeptPairsAreSearchedAgainWhenThePaletteOrTheBlendChanges) {
    struct Case {
        const char* name;
        std::function<void(Screen&)> change;
        uint8_t opacity;
        PictureColours colours;
        int expected;
    };
    const Case cases[] = {
        {"nothing changed", [](Screen&) {}, 50, {}, 3},
        {"an entry set",
         [](Screen&) {
             graphicsState().workingPalette[3] = {0, 0, 0};
         },
         50,
         {},
         4},
        {"a palette file loaded",
         [](Screen& s) {
             Palette p = graphicsState().workingPalette;
             p[3] = {0, 200, 0};
             s.writeFile("other.ssp", formats::encodeSsp(p));
             ASSERT_TRUE(loadPaletteFile("other.ssp"));
         },
         50,
         {},
         4},
        {"another opacity", [](Screen&) {}, 30, {}, 5},
        {"another transparent index", [](Screen&) {}, 50, {3}, 2},
        {"another tolerance", [](Screen&) {}, 50, {0, 0}, 4},
    };
    for (const Case& c : cases) {
        Screen s(kVesaMode);
        setPalette();
        s.writePicture("p.obr", 4, 3, [](int, int) { return 1; });
        ASSERT_EQ(blendOneOverTwo(50, {}), 3) << c.name;
        c.change(s);
        EXPECT_EQ(blendOneOverTwo(c.opacity, c.colours), c.expected) << c.name;
    }
}
