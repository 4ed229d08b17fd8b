// The letterboxed picture in windows of other shapes, the pointer in the bars, and the
// scale a small desktop leaves.
#include <gtest/gtest.h>

#include "platform/host/window_fit.h"

namespace in = pc::internal;

namespace {

TEST(WindowFit, PictureSitsBetweenBarsOfEqualWidth) {
    struct Case {
        int winW, winH;
        in::PictureRect want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},     // the picture's own shape: no bars
        {1000, 480, {180, 0, 640, 480}},  // wider: bars left and right
        {640, 800, {0, 160, 640, 480}},   // taller: bars above and below
        {321, 240, {0, 0, 320, 240}},     // one spare column goes to the right bar
    };
    for (const Case& c : cases) {
        in::PictureRect r = in::pictureRect(c.winW, c.winH, 640, 480);
        EXPECT_EQ(r.x, c.want.x) << c.winW << " x " << c.winH;
        EXPECT_EQ(r.y, c.want.y) << c.winW << " x " << c.winH;
        EXPECT_EQ(r.w, c.want.w) << c.winW << " x " << c.winH;
        EXPECT_EQ(r.h, c.want.h) << c.winW << " x " << c.winH;
    }
}

TEST(WindowFit, PointerInABarGoesToTheNearestPictureEdge) {
    in::PictureRect wide = in::pictureRect(1000, 480, 640, 480);  // bars x 0..179, 820..999
    in::PictureRect tall = in::pictureRect(640, 800, 640, 480);   // bars y 0..159, 640..799
    struct Case {
        const char* where;
        const in::PictureRect& picture;
        int x, y;
        int driverX, driverY;
    } cases[] = {
        {"left bar, middle height", wide, 10, 240, 0, 100},
        {"left bar, its edge", wide, 179, 120, 0, 50},
        {"right bar, middle height", wide, 990, 240, 639, 100},
        {"right bar, its edge", wide, 820, 0, 639, 0},
        {"top bar", tall, 320, 5, 320, 0},
        {"bottom bar", tall, 160, 790, 160, 199},
        {"outside the window, left and above", wide, -40, -3, 0, 0},
        {"outside the window, right and below", tall, 700, 900, 639, 199},
        {"first picture pixel", wide, 180, 0, 0, 0},
        {"last picture pixel", wide, 819, 479, 639, 199},
        {"picture middle", tall, 320, 400, 320, 100},
    };
    for (const Case& c : cases) {
        in::DriverPoint p = in::driverPointer(c.x, c.y, c.picture);
        EXPECT_EQ(p.x, c.driverX) << c.where;
        EXPECT_EQ(p.y, c.driverY) << c.where;
    }
}

TEST(WindowFit, PointerAlongABarMovesTheCursorAlongTheEdge) {
    in::PictureRect wide = in::pictureRect(1000, 480, 640, 480);
    int last = -1;
    for (int y = 0; y < 480; y += 24) {
        in::DriverPoint p = in::driverPointer(30, y, wide);
        EXPECT_EQ(p.x, 0);
        EXPECT_GT(p.y, last) << "window row " << y;
        last = p.y;
    }
}

TEST(WindowFit, ScaleIsReducedUntilTheWindowFitsTheDesktop) {
    struct Case {
        int scale;
        bool aspect;
        int usableW, usableH;
        int want;
    } cases[] = {
        {16, true, 1024, 768, 3},   // 960 x 720 and its title bar
        {2, true, 1024, 768, 2},    // fits as asked
        {16, false, 1024, 768, 3},  // 960 x 600: the width decides
        {4, true, 1920, 1080, 4},   // 1280 x 960
        {5, true, 1920, 1080, 4},   // 1200 lines do not fit
        {3, true, 300, 200, 1},     // never below 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(in::fittingScale(c.scale, c.aspect, c.usableW, c.usableH), c.want)
            << c.scale << " on " << c.usableW << " x " << c.usableH;
}

}  // namespace
