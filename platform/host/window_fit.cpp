// The picture's place in the window and the window's first size.
#include "platform/host/window_fit.h"

#include <algorithm>

namespace pc::internal {
namespace {
// The window manager's title bar and frame come on top of the window's own size.
constexpr int kDecorationRoom = 48;
}  // namespace

PictureRect pictureRect(int winW, int winH, int logicalW, int logicalH) {
    if (winW <= 0 || winH <= 0 || logicalW <= 0 || logicalH <= 0) return {};
    PictureRect r;
    // Wider than the picture: bars left and right; otherwise above and below.
    if (int64_t(winW) * logicalH > int64_t(winH) * logicalW) {
        r.h = winH;
        r.w = int(int64_t(winH) * logicalW / logicalH);
    } else {
        r.w = winW;
        r.h = int(int64_t(winW) * logicalH / logicalW);
    }
    r.x = (winW - r.w) / 2;
    r.y = (winH - r.h) / 2;
    return r;
}

DriverPoint driverPointer(int windowX, int windowY, const PictureRect& picture) {
    if (picture.w <= 0 || picture.h <= 0) return {};
    int64_t x = int64_t(windowX - picture.x) * 640 / picture.w;
    int64_t y = int64_t(windowY - picture.y) * 200 / picture.h;
    return {int(std::clamp<int64_t>(x, 0, 639)), int(std::clamp<int64_t>(y, 0, 199))};
}

int fittingScale(int scale, bool aspect, int usableW, int usableH) {
    int height = aspect ? 240 : 200;
    while (scale > 1 && (320 * scale > usableW || height * scale + kDecorationRoom > usableH)) --scale;
    return std::max(scale, 1);
}

}  // namespace pc::internal
