/*
 * Finds the rectangle in which a screen differs from a kept copy of the last frame, and brings
 * that copy up to date. An update narrows the rows from both ends and then the columns within
 * them, while differs only asks whether there is a change and leaves the state alone. Both pass
 * over rows that the screen's change counters rule out, and a new size or DAC makes the whole
 * frame count as changed.
 */
#include "platform/host/frame_changes.h"

#include <bit>
#include <cstring>

namespace pc::internal {

namespace {

// memcpy allows a read at any address; a column need not be aligned for a 64-bit load.
uint64_t word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first place in [from, to) where a and b differ, or `to`.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t from, size_t to) {
    size_t i = from;
    for (; i + 8 <= to; i += 8)
        if (const uint64_t d = word(a + i) ^ word(b + i)) {
            // The lowest address holds the lowest byte here: a first difference in byte 3 leaves
            // 24 to 31 zero bits below it, and dividing by 8 gives 3.
            if constexpr (std::endian::native == std::endian::little) return i + size_t(std::countr_zero(d)) / 8;
            else return i + size_t(std::countl_zero(d)) / 8;
        }
    for (; i < to; ++i)
        if (a[i] != b[i]) return i;
    return to;
}

// The last place in [from, to) where a and b differ, or `to`.
size_t lastDifference(const uint8_t* a, const uint8_t* b, size_t from, size_t to) {
    size_t i = to;
    for (; i >= from + 8; i -= 8)
        if (const uint64_t d = word(a + i - 8) ^ word(b + i - 8)) {
            // The word ends at i - 1. A last difference in byte 5 leaves 16 to 23 zero bits above
            // it, so the result is i - 3.
            if constexpr (std::endian::native == std::endian::little) return i - 1 - size_t(std::countl_zero(d)) / 8;
            else return i - 1 - size_t(std::countr_zero(d)) / 8;
        }
    for (; i > from; --i)
        if (a[i - 1] != b[i - 1]) return i - 1;
    return to;
}

}  // namespace

// Rows the screen has not changed since the frame shown are not compared.
bool FrameChanges::rowMayDiffer(const ScreenView& screen, int y) const {
    // A counter below the one last seen cannot be compared with it, so every row is then compared
    // by its pixels.
    const bool counted = counted_ && screen.rowChanged && screen.changes >= changesSeen_;
    return !counted || screen.rowChanged[y] > changesSeen_;
}

int FrameChanges::changedRow(const ScreenView& screen, int from, int step) const {
    const size_t width = size_t(width_);
    int y = from;
    for (; y >= 0 && y < height_; y += step) {
        if (!rowMayDiffer(screen, y)) continue;
        if (std::memcmp(screen.pixels + size_t(y) * width, row(y), width) != 0) break;
    }
    return y;
}

void FrameChanges::changedColumns(const ScreenView& screen, Rows& rows) const {
    const size_t width = size_t(width_);
    size_t left = width, right = 0;  // right: one past the last
    for (int y = rows.first; y <= rows.last && (left > 0 || right < width); ++y) {
        if (!rowMayDiffer(screen, y)) continue;
        const uint8_t* now = screen.pixels + size_t(y) * width;
        const uint8_t* shown = row(y);
        // Only what lies outside the columns found so far can widen them.
        const size_t l = firstDifference(now, shown, 0, left);
        if (l < left) left = l;
        const size_t r = lastDifference(now, shown, right, width);
        if (r < width) right = r + 1;
    }
    if (left >= right) left = 0, right = width;  // rows that differ have a column that does
    rows.left = int(left);
    rows.right = int(right) - 1;
}

bool FrameChanges::differs(const ScreenView& screen) const {
    if (!valid_ || screen.width != width_ || screen.height != height_ || *screen.dac != dac_) return true;
    return changedRow(screen, 0, 1) < height_;
}

FrameChanges::Rows FrameChanges::update(const ScreenView& screen) {
    const int w = screen.width, h = screen.height;
    const size_t width = size_t(w);
    Rows rows{0, h - 1, 0, w - 1};
    if (valid_ && w == width_ && h == height_ && *screen.dac == dac_) {
        rows.first = changedRow(screen, 0, 1);
        if (rows.first == h) {
            rows = Rows{};
        } else {
            // Some row is known to differ, so the search upwards stops at rows.first at the latest
            // and does not run out at -1.
            rows.last = changedRow(screen, h - 1, -1);
            changedColumns(screen, rows);
        }
    }
    valid_ = true;
    counted_ = screen.rowChanged != nullptr;
    changesSeen_ = screen.changes;
    // The copy already matches, but the counter was still taken above, so the next call can skip
    // these rows.
    if (rows.empty()) return rows;
    width_ = w;
    height_ = h;
    dac_ = *screen.dac;
    pixels_.resize(width * size_t(h));
    if (!rows.empty()) {
        // Rows outside the range equal the copy already; after a change of size the range is the
        // whole frame.
        const size_t from = size_t(rows.first) * width;
        std::memcpy(pixels_.data() + from, screen.pixels + from, size_t(rows.last - rows.first + 1) * width);
    }
    return rows;
}

}  // namespace pc::internal
