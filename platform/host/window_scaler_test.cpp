#include "platform/host/window_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace in = pc::internal;

namespace {

// A 4 x 2 screen whose pixel (x, y) is 10 * y + x, colours equal to their index.
struct Fixture {
    std::vector<uint8_t> screen{0, 1, 2, 3, 10, 11, 12, 13};
    uint32_t colours[256];
    Fixture() {
        for (int i = 0; i < 256; ++i) colours[i] = uint32_t(i);
    }
    auto rowOf() const {
        // The lambda keeps a pointer to this fixture, which must outlive it.
        return [this](int y) { return screen.data() + 4 * y; };
    }
};

}  // namespace

TEST(WindowScaler, EveryWindowPixelShowsTheNearestScreenPixelAndBarsStayUntouched) {
    Fixture f;
    in::WindowScaler s;
    s.layout(4, 2, in::PictureRect{2, 1, 8, 4});  // twice the size, bars around it
    std::vector<uint32_t> window(12 * 6, 0xDEAD);
    auto band = s.draw(0, 1, 0, 3, f.rowOf(), f.colours, reinterpret_cast<uint8_t*>(window.data()), 12 * 4);
    EXPECT_EQ(band.first, 1);
    EXPECT_EQ(band.last, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            uint32_t want = 0xDEAD;
            if (x >= 2 && x < 10 && y >= 1 && y < 5) want = uint32_t(10 * ((y - 1) / 2) + (x - 2) / 2);
            EXPECT_EQ(window[size_t(y * 12 + x)], want) << x << "," << y;
        }
}

TEST(WindowScaler, OnlyTheRowsThatShowChangedScreenRowsAreWritten) {
    Fixture f;
    in::WindowScaler s;
    s.layout(4, 2, in::PictureRect{0, 0, 4, 6});  // each screen row three window rows high
    std::vector<uint32_t> window(4 * 6, 0xDEAD);
    auto band = s.draw(1, 1, 0, 3, f.rowOf(), f.colours, reinterpret_cast<uint8_t*>(window.data()), 4 * 4);
    EXPECT_EQ(band.first, 3);
    EXPECT_EQ(band.last, 5);
    EXPECT_EQ(window[0], 0xDEADu);
    EXPECT_EQ(window[3 * 4 + 1], 11u);
    EXPECT_TRUE(s.draw(2, 5, 0, 3, f.rowOf(), f.colours, reinterpret_cast<uint8_t*>(window.data()), 16).empty());
}

// Only the window columns that show the screen columns given are written; columns
// off the screen give nothing to draw.
TEST(WindowScaler, OnlyTheColumnsThatShowChangedScreenColumnsAreWritten) {
    Fixture f;
    in::WindowScaler s;
    s.layout(4, 2, in::PictureRect{2, 1, 8, 4});  // twice the size, bars around it
    std::vector<uint32_t> window(size_t{12} * 6, 0xDEAD);
    auto band = s.draw(1, 1, 1, 2, f.rowOf(), f.colours, reinterpret_cast<uint8_t*>(window.data()), 12 * 4);
    EXPECT_EQ(band.first, 3);
    EXPECT_EQ(band.last, 4);
    EXPECT_EQ(band.left, 4);
    EXPECT_EQ(band.right, 7);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool drawn = y >= 3 && y <= 4 && x >= 4 && x <= 7;
            EXPECT_EQ(window[size_t(y * 12 + x)], drawn ? uint32_t(10 + (x - 2) / 2) : 0xDEADu) << x << "," << y;
        }
    EXPECT_TRUE(s.draw(0, 1, 4, 9, f.rowOf(), f.colours, reinterpret_cast<uint8_t*>(window.data()), 48).empty());
}
