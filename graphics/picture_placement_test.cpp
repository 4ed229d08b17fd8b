/*
 * Checks the integer arithmetic of placePicture() and PictureScale in two ways: against tables of
 * worked cases, and against a second computation of the same values in long double.
 * referenceScale() supplies the factor, referencePlacement() the position and columns, and two
 * further helpers the row test and target row. The sweeps count mismatches and assert once per
 * percentage, so one wrong rule does not flood the output. Agreement has to be exact, since a
 * difference of one would move a pixel.
 */
#include "graphics/picture_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The factor has 40 significant bits and the whole numbers below 65536 have 16, so a product takes
// up to 56 bits; a narrower long double would round it and could cross a whole number.
static_assert(std::numeric_limits<long double>::digits >= 56, "the reference needs exact 56-bit products");

// The placement as drawing computed it with a long double factor: the reference the
// integer placement must match exactly.
long double referenceScale(uint8_t scalePercent) {
    uint64_t p = std::min<uint8_t>(scalePercent, 100);
    // 0 must leave here, because shifting it never reaches the loop's bound. For 33 the loop stops
    // at e = 41, as 33 * 4 = 132 is the first product to reach 100.
    if (p == 0 || p == 100) return p == 100 ? 1.0L : 0.0L;
    int e = 0;
    while ((p << e) < (uint64_t(100) << 39)) ++e;
    uint64_t m = ((p << e) + 50) / 100;
    return std::ldexp((long double)m, -e);
}
long double roundHalfEven(long double v) { return std::nearbyint(v); }
int truncToInt(long double v) { return int(std::trunc(v)); }

// Takes the same steps as placePicture(). The result's `scale` stays at its default of 1, so
// rowShown(), targetRow() and shrinkTarget() must not be called on it; the row helpers below take
// the factor instead.
PicturePlacement referencePlacement(int maxX, int maxY, int x0, int y0, uint8_t scalePercent, uint8_t anchor,
                                    bool vesa) {
    PicturePlacement p;
    const uint8_t scale = std::min<uint8_t>(scalePercent, 100);
    const long double s = referenceScale(scale);
    int x = x0, y = y0;
    // These come from the largest coordinates, not the sizes, so a right or bottom anchor falls on
    // the picture's last pixel.
    const int w = int(roundHalfEven(maxX * s)), h = int(roundHalfEven(maxY * s));
    switch (anchor) {
    case 8: x -= w / 2; break;
    case 9: x -= w; break;
    case 4: y -= h / 2; break;
    case 5: x -= w / 2, y -= h / 2; break;
    case 6: x -= w, y -= h / 2; break;
    case 1: y -= h; break;
    case 2: x -= w / 2, y -= h; break;
    case 3: x -= w, y -= h; break;
    default: break;
    }
    // Division goes towards zero: x = -11 in VGA gives start column 5 and screenLeft -5, which
    // together meet screen column 0.
    const int startColumn = x >= 0 ? 0 : (vesa ? -x : -x / 2);
    const int screenLeft = vesa ? x : x / 2;
    int lastColumn, sourceLast = 0;
    const int room = vesa ? 639 - x : 319 - x / 2;
    // In VGA a 640-wide picture at x = 0 already counts as clipped, 319.5 > 319, but the room of
    // 319 columns keeps it whole.
    const bool clipped = vesa ? x + maxX * s > 639 : (x + maxX * s) / 2 > 319;
    // Keeps 1 / s below from dividing by zero. In VGA x = 639 counts as clipped while room is 319
    // - 319 = 0, so the single pixel is still drawn there.
    if (clipped && s == 0) {
        lastColumn = sourceLast = room >= 0 ? 0 : -1;
    } else {
        // Source columns that fit the room, shrunk again below. At x = 400 and 50 % the room is
        // 239, so source columns 0..478 are used and drawn column 239 is the last.
        lastColumn = clipped ? truncToInt(room * (1 / s)) : (vesa ? maxX : maxX / 2);
        if (scale != 100) {
            sourceLast = lastColumn;
            lastColumn = truncToInt(lastColumn * s);
        }
    }
    p.vesa = vesa;
    p.x = x;
    p.y = y;
    p.lastLine = y + (scale == 100 ? maxY : truncToInt(maxY * s));
    p.step = vesa ? 1 : 2;
    p.screenLeft = screenLeft;
    p.shrunk = scale != 100;
    // A drawn VGA column takes two row bytes, hence the doubling; the cap keeps the shrink inside
    // the row buffer.
    p.shrinkLast = p.shrunk ? std::min(vesa ? sourceLast : 2 * sourceLast, kPictureRowBufferBytes - 1) : -1;
    p.firstColumn = std::max(startColumn, -screenLeft);
    p.lastColumn = std::min({lastColumn, (vesa ? 639 : 319) - screenLeft, (kPictureRowBufferBytes - 1) / p.step});
    return p;
}

bool referenceRowShown(int i, int y, long double s, bool vesa) {
    if (vesa) return true;
    // Row 0 at y = -1 gives -0.5, which rounds to minus zero and still passes the test for >= 0.
    long double row = roundHalfEven((i * s + y) / 2);
    return row >= 0 && row <= 199;
}

int referenceTargetRow(int i, int y, long double s, bool vesa) {
    const int offset = s != 1 ? truncToInt(i * s) : i;
    // The negative branch rounds down where plain division would round towards zero: line -3 gives
    // -2, not -1.
    const int line = y + offset;
    return vesa ? line : (line >= 0 ? line / 2 : -((-line + 1) / 2));
}

// 0..100 and a few above, which count as 100.
std::vector<int> percentages() {
    std::vector<int> all;
    for (int p = 0; p <= 100; ++p) all.push_back(p);
    for (int p : {101, 120, 255}) all.push_back(p);
    return all;
}

std::string describe(const PicturePlacement& p) {
    return "x " + std::to_string(p.x) + " y " + std::to_string(p.y) + " last line " + std::to_string(p.lastLine) +
           " left " + std::to_string(p.screenLeft) + " columns " + std::to_string(p.firstColumn) + ".." +
           std::to_string(p.lastColumn) + " shrink to " + std::to_string(p.shrinkLast);
}

// `vesa` and `scale` are left out: the first is an input, and the reference does not fill in the
// second.
bool samePlacement(const PicturePlacement& a, const PicturePlacement& b) {
    return a.x == b.x && a.y == b.y && a.lastLine == b.lastLine && a.step == b.step && a.screenLeft == b.screenLeft &&
           a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn && a.shrunk == b.shrunk &&
           a.shrinkLast == b.shrinkLast;
}

}  // namespace

TEST(PicturePlacement, AnchorClipAndShrinkInBothModes) {
    struct Case {
        const char* what;
        int maxX, maxY, x, y;
        uint8_t scale, anchor;
        bool vesa;
        int left, top, lastLine, screenLeft, firstColumn, lastColumn, shrinkLast;
    };
    const Case cases[] = {
        {"centred 101 x 51", 100, 50, 320, 200, 100, kAnchorCentre, true, 270, 175, 225, 270, 0, 100, -1},
        {"bottom-right on its last pixel", 100, 50, 630, 390, 100, kAnchorBottomRight, true, 530, 340, 390, 530, 0, 100,
         -1},
        {"anchor 0 acts as 7", 100, 50, 320, 200, 100, 0, true, 320, 200, 250, 320, 0, 100, -1},
        {"anchor 10 acts as 7", 100, 50, 320, 200, 100, 10, true, 320, 200, 250, 320, 0, 100, -1},
        {"120 % is full size", 639, 0, 0, 0, 120, kAnchorTopLeft, true, 0, 0, 0, 0, 0, 639, -1},
        {"cut on the left", 99, 49, -10, 0, 100, kAnchorTopLeft, true, -10, 0, 49, -10, 10, 99, -1},
        {"cut on the left, VGA", 99, 49, -10, 0, 100, kAnchorTopLeft, false, -10, 0, 49, -5, 5, 49, -1},
        {"(-11) div 2 in VGA", 99, 49, -11, 0, 100, kAnchorTopLeft, false, -11, 0, 49, -5, 5, 49, -1},
        {"cut on the right", 99, 49, 600, 0, 100, kAnchorTopLeft, true, 600, 0, 49, 600, 0, 39, -1},
        {"cut on the right, VGA", 99, 49, 600, 0, 100, kAnchorTopLeft, false, 600, 0, 49, 300, 0, 19, -1},
        {"wholly right of the screen", 99, 49, 700, 0, 100, kAnchorTopLeft, true, 700, 0, 49, 700, 0, -61, -1},
        {"75 % of 640 columns", 639, 1, 0, 0, 75, kAnchorTopLeft, true, 0, 0, 0, 0, 0, 479, 639},
        {"75 % in VGA", 639, 1, 0, 0, 75, kAnchorTopLeft, false, 0, 0, 0, 0, 0, 239, 638},
        {"33 % keeps a hair below", 639, 99, 0, 0, 33, kAnchorTopLeft, true, 0, 0, 32, 0, 0, 210, 639},
        {"a shrunk item centred on its row", 139, 59, 10, 185, 75, kAnchorLeft, true, 10, 163, 207, 10, 0, 104, 139},
        {"shrunk and cut on the right", 639, 9, 400, 0, 50, kAnchorTopLeft, true, 400, 0, 4, 400, 0, 239, 478},
        {"collapsed at 0 %", 49, 49, 100, 100, 0, kAnchorTopLeft, true, 100, 100, 100, 100, 0, 0, 49},
        {"collapsed right of the screen", 49, 49, 700, 10, 0, kAnchorTopLeft, true, 700, 10, 10, 700, 0, -61, -1},
    };
    for (const Case& c : cases) {
        const PicturePlacement p = placePicture(c.maxX, c.maxY, int16_t(c.x), int16_t(c.y), c.scale, c.anchor, c.vesa);
        EXPECT_EQ(p.x, c.left) << c.what;
        EXPECT_EQ(p.y, c.top) << c.what;
        EXPECT_EQ(p.lastLine, c.lastLine) << c.what;
        EXPECT_EQ(p.screenLeft, c.screenLeft) << c.what;
        EXPECT_EQ(p.firstColumn, c.firstColumn) << c.what;
        EXPECT_EQ(p.lastColumn, c.lastColumn) << c.what;
        EXPECT_EQ(p.shrinkLast, c.shrinkLast) << c.what;
    }
}

TEST(PicturePlacement, RowsAndShrinkMapInBothModes) {
    struct Case {
        const char* what;
        int y;
        uint8_t scale;
        bool vesa;
        int row;
        bool shown;
        int target;
    };
    // The row test and the target are separate answers. Row 399 at y = 0 is hidden although its
    // target is 199, and row 0 at y = -1 passes although its target is -1, outside the frame.
    const Case cases[] = {
        {"full size", 5, 100, true, 7, true, 12},
        {"75 %: Trunc(0.75 i)", 0, 75, true, 399, true, 299},
        {"VGA: two rows on one", 0, 100, false, 1, true, 0},
        {"VGA: Round(199.5) is 200", 0, 100, false, 399, false, 199},
        {"VGA: Round(198.5) is 198", 0, 100, false, 397, true, 198},
        {"VGA above the top rounds down", -3, 100, false, 0, false, -2},
        {"VGA: Round(-0.5) is 0", -1, 100, false, 0, true, -1},
    };
    for (const Case& c : cases) {
        const PicturePlacement p = placePicture(639, 399, 0, int16_t(c.y), c.scale, kAnchorTopLeft, c.vesa);
        EXPECT_EQ(p.rowShown(c.row), c.shown) << c.what;
        EXPECT_EQ(p.targetRow(c.row), c.target) << c.what;
    }
    const PicturePlacement p = placePicture(639, 0, 0, 0, 33, kAnchorTopLeft, true);
    EXPECT_EQ(p.shrinkTarget(100), 32) << "33 % lies a hair below: 100 lands on 32";
    EXPECT_EQ(p.shrinkTarget(103), 33);
}

// The integer factor against the long double one for every whole number a draw
// multiplies: sizes, positions and rows all lie below 65536.
TEST(PicturePlacement, IntegerScaleIsTheLongDoubleOneExactly) {
    for (int percent : percentages()) {
        const PictureScale s = PictureScale::of(uint8_t(percent));
        const long double f = referenceScale(uint8_t(percent));
        int mismatches = 0;
        for (int n = 0; n < 65536; ++n) {
            mismatches += s.trunc(n) != truncToInt(n * f);
            mismatches += s.trunc(-n) != truncToInt(-n * f);
        }
        for (int n = 0; n <= 641; ++n) mismatches += s.round(n) != int64_t(roundHalfEven(n * f));
        // The room is 639 - x in VESA. With x from -32768 - 641 (a right anchor) to 32767 it runs
        // from -32128 to 34048, inside this range; 0 % is left out because its mantissa is 0.
        if (percent != 0 && percent < 100)
            for (int room = -33500; room <= 34500; ++room)
                mismatches += (int64_t(room) << s.shift) / int64_t(s.mantissa) != truncToInt(room * (1 / f));
        EXPECT_EQ(mismatches, 0) << percent << " %";
    }
}

// Every size of a 640 x 400 picture (and the widest row) at every percentage, in both
// modes, anchored at the positions where clipping changes; every row's test and target.
TEST(PicturePlacement, MatchesTheLongDoublePlacementForEverySize) {
    const int xs[] = {-32768, -700, -11, -10, -1, 0, 1, 9, 10, 300, 320, 600, 638, 639, 640, 700, 32767};
    for (bool vesa : {true, false})
        for (int percent = 0; percent <= 100; ++percent) {
            int mismatches = 0;
            for (int maxX = 0; maxX <= 641; ++maxX)
                for (int x : xs)
                    for (uint8_t anchor : {uint8_t(kAnchorTopLeft), uint8_t(kAnchorBottomRight)}) {
                        // Maps 0..641 onto 0..399, so the one loop also goes through every height.
                        const int maxY = maxX * 399 / 641;
                        const PicturePlacement got = placePicture(maxX, maxY, int16_t(x), 200, uint8_t(percent), anchor,
                                                                  vesa);
                        const PicturePlacement want = referencePlacement(maxX, maxY, x, 200, uint8_t(percent), anchor,
                                                                         vesa);
                        // The count rises only on a difference, and only the first three are
                        // described; the rest still fail the check at the end.
                        if (!samePlacement(got, want) && ++mismatches < 4)
                            ADD_FAILURE() << "maxX " << maxX << " at " << x << ": " << describe(got) << " instead of "
                                          << describe(want);
                    }
            const long double s = referenceScale(uint8_t(percent));
            // Only VGA tests rows; a VESA row's target is y + Trunc(i * s).
            for (int y = vesa ? 0 : -401; y <= (vesa ? 0 : 401); ++y) {
                const PicturePlacement p = placePicture(639, 399, 0, int16_t(y), uint8_t(percent), 7, vesa);
                for (int i = 0; i <= 399; ++i) {
                    mismatches += p.rowShown(i) != referenceRowShown(i, y, s, vesa);
                    // Targets are compared for hidden rows too, so the rounding outside the frame
                    // must agree as well.
                    mismatches += p.targetRow(i) != referenceTargetRow(i, y, s, vesa);
                }
            }
            EXPECT_EQ(mismatches, 0) << percent << " % " << (vesa ? "VESA" : "VGA");
        }
}
