/*
 * Narrows a new screen to the span between the first and last rows that differ from the stored
 * copy, then copies that span so the next call compares with it.
 */
#include "platform/host/frame_changes.h"

#include <cstring>

namespace pc::internal {

FrameChanges::Rows FrameChanges::update(const ScreenView& screen) {
    const int w = screen.width, h = screen.height;
    const size_t width = size_t(w);
    Rows rows{0, h - 1};
    if (valid_ && w == width_ && h == height_ && *screen.dac == dac_) {
        auto same = [&](int y) { return std::memcmp(screen.pixels + size_t(y) * width, row(y), width) == 0; };
        while (rows.first < h && same(rows.first)) ++rows.first;
        // Past this return some row differs, so the backward scan stops there and needs no lower
        // bound.
        if (rows.first == h) return Rows{};
        while (same(rows.last)) --rows.last;
    }
    valid_ = true;
    width_ = w;
    height_ = h;
    dac_ = *screen.dac;
    pixels_.resize(width * size_t(h));
    if (!rows.empty()) {
        const size_t from = size_t(rows.first) * width;
        std::memcpy(pixels_.data() + from, screen.pixels + from, size_t(rows.last - rows.first + 1) * width);
    }
    return rows;
}

}  // namespace pc::internal
