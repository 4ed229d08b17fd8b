#include "graphics/picture_placement.h"

#include <algorithm>

PictureScale PictureScale::of(uint8_t scalePercent) {
    const uint64_t p = std::min<uint8_t>(scalePercent, 100);
    if (p == 0) return {0, 0};
    if (p == 100) return {1, 0};
    // p / 100 = M / 2^e with 2^39 <= M < 2^40, half up.
    int e = 0;
    while ((p << e) < (uint64_t(100) << 39)) ++e;
    return {((p << e) + 50) / 100, e};
}

int64_t PictureScale::round(int64_t n, int64_t add, int halvings) const {
    // The exact value is (n * mantissa + add * 2^shift) / 2^(shift + halvings).
    const int bits = shift + halvings;
    const int64_t numerator = n * int64_t(mantissa) + add * (int64_t(1) << shift);
    if (bits == 0) return numerator;
    const int64_t whole = numerator >> bits;  // rounded down
    const int64_t rest = numerator - (whole << bits);
    const int64_t half = int64_t(1) << (bits - 1);
    return rest > half || (rest == half && (whole & 1)) ? whole + 1 : whole;
}

namespace {

// The anchored top-left: w and h are Round(maxX * s) and Round(maxY * s).
void applyAnchor(uint8_t anchor, int w, int h, int& x, int& y) {
    switch (anchor) {
    case kAnchorTop: x -= w / 2; break;
    case kAnchorTopRight: x -= w; break;
    case kAnchorLeft: y -= h / 2; break;
    case kAnchorCentre: x -= w / 2, y -= h / 2; break;
    case kAnchorRight: x -= w, y -= h / 2; break;
    case kAnchorBottomLeft: y -= h; break;
    case kAnchorBottom: x -= w / 2, y -= h; break;
    case kAnchorBottomRight: x -= w, y -= h; break;
    default: break;
    }
}

}  // namespace

PicturePlacement placePicture(int maxX, int maxY, int16_t x0, int16_t y0, uint8_t scalePercent, uint8_t anchor,
                              bool vesa) {
    PicturePlacement p;
    const uint8_t percent = std::min<uint8_t>(scalePercent, 100);
    const PictureScale s = PictureScale::of(percent);
    p.vesa = vesa;
    p.scale = s;
    p.shrunk = percent != 100;
    p.step = vesa ? 1 : 2;
    p.x = x0;
    p.y = y0;
    applyAnchor(anchor, int(s.round(maxX)), int(s.round(maxY)), p.x, p.y);
    const int x = p.x;

    const int startColumn = x >= 0 ? 0 : (vesa ? -x : -x / 2);
    p.screenLeft = vesa ? x : x / 2;
    // Columns left of the right edge; the picture is clipped when x + maxX * s passes
    // the last column (VGA: (x + maxX * s) / 2 > 319).
    const int room = vesa ? 639 - x : 319 - x / 2;
    const int64_t edge = vesa ? 639 - x : 638 - x;
    const bool clipped = int64_t(maxX) * int64_t(s.mantissa) > edge * (int64_t(1) << s.shift);
    int lastColumn, sourceLast = 0;
    if (clipped && s.mantissa == 0) {
        // Collapsed to one pixel: on the screen or not at all.
        lastColumn = sourceLast = room >= 0 ? 0 : -1;
    } else {
        // Trunc(room / s), exact: room * 2^shift / mantissa towards zero.
        lastColumn = clipped ? int((int64_t(room) << s.shift) / int64_t(s.mantissa)) : (vesa ? maxX : maxX / 2);
        if (p.shrunk) {
            sourceLast = lastColumn;
            lastColumn = int(s.trunc(lastColumn));
        }
    }
    p.lastLine = p.y + (p.shrunk ? int(s.trunc(maxY)) : maxY);
    if (p.shrunk) p.shrinkLast = std::min(vesa ? sourceLast : 2 * sourceLast, kPictureRowBufferBytes - 1);

    const int width = vesa ? 640 : 320;
    p.firstColumn = std::max(startColumn, -p.screenLeft);
    p.lastColumn = std::min({lastColumn, width - 1 - p.screenLeft, (kPictureRowBufferBytes - 1) / p.step});
    return p;
}
