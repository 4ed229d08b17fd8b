// The front end's graphics start-up: the screen mode chosen from the settings and
// the card, shown under "standard.ssp", faded, and the return to text mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e.h"
#include "tests/fixtures.h"

using fixtures::le;

namespace {

// A palette whose entry 1 is a known colour.
std::string standardPalette() {
    formats::Palette p{};
    p[1] = {252, 128, 64};
    return fixtures::ssp(p);
}

}  // namespace

TEST(GraphicsStartup, ModeShownFollowsTheSettingAndTheCard) {
    struct Case {
        uint8_t initialVideoMode;
        const char* vesa;
        uint32_t width, height;
    };
    const Case cases[] = {
        {2, "1", 640, 400},
        {2, "0", 320, 200},  // the VESA switch fails: VGA
        {1, "1", 320, 200},
        {7, "1", 640, 400},  // anything but 1 is VESA
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        // The first byte of the settings is initialVideoMode.
        f.write("korvanda.cfg", fixtures::settingsWith({{0, c.initialVideoMode}}));
        f.write("standard.ssp", standardPalette());
        auto r = e2e::run(f, "frontend", {}, "wait 15\nsnap shown.bmp\nkey Esc\n", {{"PC_VESA", c.vesa}});
        std::string label = "mode " + std::to_string(c.initialVideoMode) + " PC_VESA=" + c.vesa;
        EXPECT_EQ(r.exitCode, 0) << label << r.err;
        EXPECT_NE(r.out.find("Konec programu ...\n"), std::string::npos) << label << r.out;
        std::string bmp = f.read("shown.bmp");
        ASSERT_GE(bmp.size(), 54u + 1024u) << label;
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(le(bmp, 18, 4), c.width) << label;
        EXPECT_EQ(le(bmp, 22, 4), c.height) << label;
        EXPECT_EQ(bmp.size(), 54u + 1024u + c.width * c.height) << label;
        // The main menu of an empty folder: a black frame under "standard.ssp".
        uint32_t offset = le(bmp, 10, 4);
        // The cursor sits at the centre and the corner effect at the top: the lower
        // part of the screen (the first rows of the file) stays black.
        size_t lower = size_t(c.width) * (c.height * 2 / 5);
        EXPECT_EQ(bmp.substr(offset, lower), std::string(lower, '\0')) << label;
        auto blue = uint8_t(bmp[54 + 4]), green = uint8_t(bmp[54 + 5]), red = uint8_t(bmp[54 + 6]);
        EXPECT_GT(red, green) << label;
        EXPECT_GT(green, blue) << label;
        EXPECT_GT(blue, 0) << label;
    }
}

TEST(GraphicsStartup, EndsInTextModeAfterTheFade) {
    e2e::Folder f;
    f.write("standard.ssp", standardPalette());
    auto r = e2e::run(f, "frontend", {}, "wait 5\nkey Esc\nwait 200\nsnap late.txt\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Konec programu ...\n"), std::string::npos) << r.out;
    // The program is gone well before tick 200, so the late snap never happened.
    EXPECT_FALSE(f.exists("late.txt"));
}
