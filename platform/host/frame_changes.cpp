#include "platform/host/frame_changes.h"

#include <cstring>

namespace pc::internal {

int FrameChanges::changedRow(const ScreenView& screen, int from, int step) const {
    const size_t width = size_t(width_);
    // Rows the screen has not changed since the frame shown are not compared.
    const bool counted = counted_ && screen.rowChanged && screen.changes >= changesSeen_;
    int y = from;
    for (; y >= 0 && y < height_; y += step) {
        if (counted && screen.rowChanged[y] <= changesSeen_) continue;
        if (std::memcmp(screen.pixels + size_t(y) * width, row(y), width) != 0) break;
    }
    return y;
}

bool FrameChanges::differs(const ScreenView& screen) const {
    if (!valid_ || screen.width != width_ || screen.height != height_ || *screen.dac != dac_) return true;
    return changedRow(screen, 0, 1) < height_;
}

FrameChanges::Rows FrameChanges::update(const ScreenView& screen) {
    const int w = screen.width, h = screen.height;
    const size_t width = size_t(w);
    Rows rows{0, h - 1};
    if (valid_ && w == width_ && h == height_ && *screen.dac == dac_) {
        rows.first = changedRow(screen, 0, 1);
        if (rows.first == h) rows = Rows{};
        else rows.last = changedRow(screen, h - 1, -1);
    }
    valid_ = true;
    counted_ = screen.rowChanged != nullptr;
    changesSeen_ = screen.changes;
    if (rows.empty()) return rows;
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
