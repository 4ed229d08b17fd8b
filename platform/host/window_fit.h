// Where the picture sits in the window and how large the window opens: the letterboxed
// picture rectangle, the mouse driver position of a window point, the first size.
#pragma once

namespace pc::internal {

// The smallest window the picture is shown in.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 240;

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;  // window pixels
};

// The picture of logicalW x logicalH centred in a window of winW x winH at the largest
// size that fits, with black bars on the other sides.
PictureRect pictureRect(int winW, int winH, int logicalW, int logicalH);

struct DriverPoint {
    int x = 0, y = 0;  // 0..639, 0..199
};
// The mouse driver position of a window point; points in a bar or outside the window
// go to the nearest picture edge.
DriverPoint driverPointer(int windowX, int windowY, const PictureRect& picture);

// The largest scale up to `scale` whose window (320 x 240, or 320 x 200 without the CRT
// shape) fits a desktop of usableW x usableH with room for the title bar; at least 1.
int fittingScale(int scale, bool aspect, int usableW, int usableH);

}  // namespace pc::internal
