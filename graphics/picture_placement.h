// Where a picture lands in the frame buffer: the anchored position, the columns drawn
// after clipping, the target row of each source row and the shrink map, from the
// picture's size, the call's position, scale and anchor, and the screen mode alone.
#pragma once

#include <cstdint>

#include "formats/obr.h"

// Anchor points laid out like a numeric keypad; other values act as 7.
enum Anchor : uint8_t {
    kAnchorBottomLeft = 1,
    kAnchorBottom = 2,
    kAnchorBottomRight = 3,
    kAnchorLeft = 4,
    kAnchorCentre = 5,
    kAnchorRight = 6,
    kAnchorTopLeft = 7,
    kAnchorTop = 8,
    kAnchorTopRight = 9,
};

// The row buffer of a draw: one row and slack that a shrink of a clipped row at a small
// scale reads past the row.
inline constexpr int kPictureRowSlack = 384;
inline constexpr int kPictureRowBufferBytes = int(formats::kObrRowBufferSize) + kPictureRowSlack;

// A scale factor s = mantissa / 2^shift: scalePercent / 100 held with 40 significant
// bits, rounded half up; 0 and 1 exactly.
struct PictureScale {
    uint64_t mantissa = 1;
    int shift = 0;

    static PictureScale of(uint8_t scalePercent);
    // Trunc(n * s).
    int64_t trunc(int64_t n) const {
        const uint64_t magnitude = (uint64_t(n < 0 ? -n : n) * mantissa) >> shift;
        return n < 0 ? -int64_t(magnitude) : int64_t(magnitude);
    }
    // Round((n * s + add) / 2^halvings), halves to even.
    int64_t round(int64_t n, int64_t add = 0, int halvings = 0) const;
};

struct PicturePlacement {
    bool vesa = true;
    int x = 0, y = 0;     // the top-left after the anchor, 640 x 400
    int lastLine = 0;     // the last 640 x 400 line the picture reaches
    int step = 1;         // row bytes per drawn column: 2 in VGA
    int screenLeft = 0;   // the frame-buffer column of drawn column 0
    int firstColumn = 0;  // drawn columns, inside the frame buffer and the row buffer;
    int lastColumn = -1;  // none when first > last
    bool shrunk = false;  // scale below 100: rows are shrunk in place
    int shrinkLast = -1;  // the shrink moves row bytes 0..shrinkLast
    PictureScale scale;

    // VGA shows source row i only when Round((i * s + y) / 2) lies in 0..199.
    bool rowShown(int i) const {
        if (vesa) return true;
        const int64_t r = scale.round(i, int64_t(y), 1);
        return r >= 0 && r <= 199;
    }
    // The frame-buffer row that source row i falls on (may lie outside it).
    int targetRow(int i) const {
        const int offset = shrunk ? int(scale.trunc(i)) : i;
        const int line = y + offset;
        return vesa ? line : (line >= 0 ? line / 2 : -((-line + 1) / 2));
    }
    // Where row byte j lands when the row is shrunk: Trunc(j * s).
    int shrinkTarget(int j) const { return int(scale.trunc(j)); }
};

// `maxX` and `maxY` as in the picture's header; percentages above 100 count as 100.
PicturePlacement placePicture(int maxX, int maxY, int16_t x, int16_t y, uint8_t scalePercent, uint8_t anchor,
                              bool vesa);
