#include "platform/host/frame_changes.h"

#include <gtest/gtest.h>

#include <algorithm>

using pc::internal::FrameChanges;
using pc::internal::ScreenImage;
using pc::internal::ScreenView;

namespace {

ScreenImage frame(int width, int height) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), 7);
    image.dac.fill(3);
    return image;
}

}  // namespace

TEST(FrameChanges, TheRowsBetweenTheFirstAndTheLastChangedOne) {
    struct Case {
        const char* what;
        void (*change)(ScreenImage&);
        int first, last, left, right;
    };
    const Case cases[] = {
        {"nothing", [](ScreenImage&) {}, 0, -1, 0, -1},
        {"one pixel", [](ScreenImage& i) { i.pixels[size_t{5} * 640 + 639] = 1; }, 5, 5, 639, 639},
        {"two rows apart", [](ScreenImage& i) { i.pixels[size_t{3} * 640] = 1, i.pixels[size_t{100} * 640 + 9] = 2; },
         3, 100, 0, 9},
        {"within the columns found",
         [](ScreenImage& i) {
             i.pixels[size_t{7} * 640 + 13] = 1, i.pixels[size_t{8} * 640 + 600] = 1,
                                        i.pixels[size_t{9} * 640 + 300] = 1;
         },
         7, 9, 13, 600},
        {"first and last row", [](ScreenImage& i) { i.pixels[0] = 1, i.pixels.back() = 2; }, 0, 399, 0, 639},
        {"one DAC entry", [](ScreenImage& i) { i.dac[767] = 0; }, 0, 399, 0, 639},
    };
    for (const Case& c : cases) {
        FrameChanges changes;
        ScreenImage image = frame(640, 400);
        const FrameChanges::Rows whole = changes.update(image);
        EXPECT_EQ(whole.last, 399) << "the first frame is shown whole";
        EXPECT_EQ(whole.right, 639);
        c.change(image);
        FrameChanges::Rows rows = changes.update(image);
        EXPECT_EQ(rows.first, c.first) << c.what;
        EXPECT_EQ(rows.last, c.last) << c.what;
        if (!rows.empty()) {
            EXPECT_EQ(rows.left, c.left) << c.what;
            EXPECT_EQ(rows.right, c.right) << c.what;
        }
        EXPECT_TRUE(changes.update(image).empty()) << c.what << ": shown already";
    }
}

// The columns are the narrowest that hold every changed pixel, whatever the width and
// wherever the changes fall in the words compared.
TEST(FrameChanges, TheColumnsHoldEveryChangedPixel) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round) {
        const int width = round % 3 == 0 ? 640 : int(1 + next(40)), height = int(1 + next(12));
        FrameChanges changes;
        ScreenImage image = frame(width, height);
        changes.update(image);
        int left = width, right = -1, first = height, last = -1;
        for (uint32_t n = 1 + next(4); n > 0; --n) {
            const int x = int(next(uint32_t(width))), y = int(next(uint32_t(height)));
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = 1;
            left = std::min(left, x), right = std::max(right, x);
            first = std::min(first, y), last = std::max(last, y);
        }
        const FrameChanges::Rows rows = changes.update(image);
        EXPECT_EQ(rows.first, first) << "round " << round;
        EXPECT_EQ(rows.last, last) << "round " << round;
        EXPECT_EQ(rows.left, left) << "round " << round << ", width " << width;
        EXPECT_EQ(rows.right, right) << "round " << round << ", width " << width;
    }
}

TEST(FrameChanges, EveryRowAfterAModeChangeOrInvalidate) {
    FrameChanges changes;
    ScreenImage vesa = frame(640, 400), vga = frame(320, 200);
    changes.update(vesa);
    FrameChanges::Rows rows = changes.update(vga);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 199);
    changes.invalidate();
    rows = changes.update(vga);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 199);
    // Rows kept from a partial update are compared with what the window shows.
    vga.pixels[50 * 320] = 9;
    // This call must store the 9: the 7 set next is the value from before, so a stale copy would
    // report no change.
    changes.update(vga);
    vga.pixels[50 * 320] = 7;
    rows = changes.update(vga);
    EXPECT_EQ(rows.first, 50);
    EXPECT_EQ(rows.last, 50);
}

// Where the screen counts its changes, rows it does not count as changed are taken as
// shown (a pixel changed behind its back stays unseen: no row is compared in vain);
// a frame that came without counts is compared whole.
TEST(FrameChanges, OnlyTheRowsCountedAsChangedAreCompared) {
    ScreenImage image = frame(640, 400);
    std::vector<uint64_t> counts(400, 1);
    uint64_t changes = 1;
    auto view = [&] { return ScreenView{640, 400, image.pixels.data(), &image.dac, changes, counts.data()}; };
    FrameChanges shown;
    EXPECT_EQ(shown.update(view()).last, 399);
    image.pixels[size_t(10) * 640] = 1;  // not counted
    image.pixels[size_t(20) * 640] = 1;
    image.pixels[size_t(30) * 640] = 1;
    counts[20] = counts[30] = ++changes;
    counts[25] = ++changes;  // counted, but the same pixels
    EXPECT_TRUE(shown.differs(view()));
    FrameChanges::Rows rows = shown.update(view());
    EXPECT_EQ(rows.first, 20);
    EXPECT_EQ(rows.last, 30);
    EXPECT_FALSE(shown.differs(view()));
    EXPECT_TRUE(shown.update(view()).empty());
    // A frame without counts (the text screen) is shown; the next counted one is
    // compared in full.
    shown.update(image);
    image.pixels[size_t(5) * 640] = 2;
    EXPECT_TRUE(shown.differs(view()));
    rows = shown.update(view());
    EXPECT_EQ(rows.first, 5);
    EXPECT_EQ(rows.last, 5);
}
