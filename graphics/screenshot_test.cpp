#include "graphics/screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/test_screen.h"

using graphics_test::Screen;

namespace {

// Reads a little-endian field without a bounds check, so the vector must hold at least at + 4
// bytes.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

TEST(TakeScreenshot, FileLayoutInBothModes) {
    struct Case {
        VideoMode mode;
        uint16_t width, height;
        uint32_t size;
    };
    for (Case c : {Case{kVgaMode, 320, 200, 64794}, Case{kVesaMode, 640, 400, 256794}}) {
        Screen s(c.mode);
        graphicsState().workingPalette[1] = {255, 0, 0};
        graphicsState().workingPalette[2] = {10, 20, 30};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) frameRow(y)[x] = uint8_t(y * 3 + x);
        settings.screenshotCounter = 7;
        takeScreenshot();
        EXPECT_EQ(settings.screenshotCounter, 8);
        auto b = s.readFile("ss00007.bmp");
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), c.size);
        EXPECT_EQ(le32(b, 6), 0u);
        EXPECT_EQ(le32(b, 10), 794u);
        EXPECT_EQ(le32(b, 14), 12u);
        EXPECT_EQ(le16(b, 18), c.width);
        EXPECT_EQ(le16(b, 20), c.height);
        EXPECT_EQ(le16(b, 22), 1);
        EXPECT_EQ(le16(b, 24), 8);
        // Blue, green, red.
        EXPECT_EQ((std::vector<uint8_t>(b.begin() + 29, b.begin() + 35)),
                  (std::vector<uint8_t>{0, 0, 255, 30, 20, 10}));
        // Bottom row first: the first pixel row is the last frame row.
        EXPECT_EQ(b[794], uint8_t((c.height - 1) * 3));
        EXPECT_EQ(b[794 + c.width + 5], uint8_t((c.height - 2) * 3 + 5));
        EXPECT_EQ(b[c.size - 1], uint8_t(c.width - 1));
        // Each VESA block boundary: rows 299/300 and 99/100 follow each other.
        if (c.mode == kVesaMode) {
            EXPECT_EQ(b[794 + size_t(99) * 640], uint8_t(300 * 3));
            EXPECT_EQ(b[794 + size_t(100) * 640], uint8_t(299 * 3));
        }
    }
}

// A counter that was not saved never replaces a picture: F10 takes the next number
// whose file does not exist yet, across the wrap from 65535 to 0 as well.
TEST(TakeScreenshot, CounterWrapsAndSkipsFilesThatExist) {
    Screen s(kVgaMode);
    s.writeFile("ss00000.bmp", std::vector<uint8_t>(10, 1));
    s.writeFile("ss00001.bmp", std::vector<uint8_t>(10, 2));
    settings.screenshotCounter = 65535;
    takeScreenshot();
    EXPECT_EQ(s.readFile("ss65535.bmp").size(), 64794u);
    EXPECT_EQ(settings.screenshotCounter, 0);
    // The counter is now 0, but 0 and 1 are taken, so the picture goes to number 2 and the counter
    // to 3.
    takeScreenshot();
    EXPECT_EQ(s.readFile("ss00000.bmp"), std::vector<uint8_t>(10, 1));
    EXPECT_EQ(s.readFile("ss00001.bmp"), std::vector<uint8_t>(10, 2));
    EXPECT_EQ(s.readFile("ss00002.bmp").size(), 64794u);
    EXPECT_EQ(settings.screenshotCounter, 3);
}

// A folder of a screenshot's name is a name taken: the picture gets the next one.
// Where no file can be made at all there is no screenshot and the counter stays.
TEST(TakeScreenshot, UncreatableFileIsNoScreenshot) {
    Screen s(kVgaMode);
    std::filesystem::create_directory(s.machine().host("ss00003.bmp"));
    settings.screenshotCounter = 3;
    takeScreenshot();
    EXPECT_EQ(settings.screenshotCounter, 5);
    EXPECT_TRUE(std::filesystem::is_directory(s.machine().host("ss00003.bmp")));
    EXPECT_EQ(s.readFile("ss00004.bmp").size(), 64794u);
    EXPECT_TRUE(pc::testing::asUnprivileged(
        s.machine().folder(),
        [&] {
            ::chmod(s.machine().folder().c_str(), 0555);  // as the owner, where the test is not root
            takeScreenshot();
            EXPECT_EQ(settings.screenshotCounter, 5);
        },
        [] { return ::testing::Test::HasFailure(); }));
    ::chmod(s.machine().folder().c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(s.machine().host("ss00005.bmp")));
}

TEST(TakeScreenshot, Names) {
    EXPECT_EQ(screenshotName(0), "ss00000.bmp");
    EXPECT_EQ(screenshotName(7), "ss00007.bmp");
    EXPECT_EQ(screenshotName(65535), "ss65535.bmp");
}
