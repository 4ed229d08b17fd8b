// The rows of the screen that changed since the frame last shown in the window: the
// window presents only when a pixel or a DAC entry changed, and uploads those rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/devices/video/vga.h"

namespace pc::internal {

class FrameChanges {
public:
    struct Rows {
        int first = 0;
        int last = -1;
        // The columns within them that hold every changed pixel.
        int left = 0;
        int right = -1;
        bool empty() const { return last < first; }
    };

    // The rows in which `screen` differs from the frame before, and the columns of
    // the changed pixels in them; keeps a copy of it as the frame shown. Every pixel
    // after `invalidate`, a change of size or of the DAC. Where the screen counts its
    // changes, as the one before did, only the rows changed since are compared.
    Rows update(const ScreenView& screen);
    Rows update(const ScreenImage& image) {
        return update(ScreenView{image.width, image.height, image.pixels.data(), &image.dac});
    }
    void invalidate() { valid_ = false; }
    // Whether `update` would find a change, without taking the frame.
    bool differs(const ScreenView& screen) const;

    // The frame shown, row after row, and its DAC.
    const uint8_t* row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    const std::array<uint8_t, 768>& dac() const { return dac_; }

private:
    // The first row from `from` on, in the direction `step`, that may differ from the
    // frame shown (the screen's size and DAC as the frame's); -1 or the height past it.
    int changedRow(const ScreenView& screen, int from, int step) const;
    // Narrows rows.left and rows.right to the columns of the pixels that differ.
    void changedColumns(const ScreenView& screen, Rows& rows) const;
    bool rowMayDiffer(const ScreenView& screen, int y) const;

    bool valid_ = false;
    bool counted_ = false;  // the frame shown came with the screen's count of changes
    uint64_t changesSeen_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<uint8_t, 768> dac_{};
};

}  // namespace pc::internal
