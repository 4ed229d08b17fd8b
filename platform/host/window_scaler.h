// The picture scaled into the window's own pixels, nearest pixel, through a colour
// table: only the window rows that show changed screen rows are written, so the window
// sends the display just that band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host/window_fit.h"

namespace pc::internal {

class WindowScaler {
public:
    // A screen of srcW x srcH shown in `picture` (window pixels).
    void layout(int srcW, int srcH, const PictureRect& picture);

    struct Band {
        int first = 0, last = -1;  // window rows
        int left = 0, right = -1;  // window columns
        bool empty() const { return last < first || right < left; }
    };
    // Writes the window pixels that show screen rows firstRow..lastRow, columns
    // firstColumn..lastColumn (`row(y)` gives screen row y as palette indices,
    // `colours` the 32-bit pixel of each index) into `dest` (`pitch` bytes a row) and
    // returns where they lie.
    template <class RowOf>
    Band draw(int firstRow, int lastRow, int firstColumn, int lastColumn, RowOf row, const uint32_t (&colours)[256],
              uint8_t* dest, int pitch) const {
        Band band;
        const auto columns = columnsShowing(firstColumn, lastColumn);
        if (columns.second <= columns.first) return band;
        band.left = picture_.x + columns.first;
        band.right = picture_.x + columns.second - 1;
        for (int dy = 0; dy < picture_.h; ++dy) {
            const int sy = sourceRow_[std::size_t(dy)];
            if (sy < firstRow || sy > lastRow) continue;
            if (band.last < band.first) band.first = picture_.y + dy;
            band.last = picture_.y + dy;
            const uint8_t* src = row(sy);
            auto* out = reinterpret_cast<uint32_t*>(dest + std::size_t(picture_.y + dy) * std::size_t(pitch)) +
                        picture_.x;
            for (int dx = columns.first; dx < columns.second; ++dx)
                out[dx] = colours[src[sourceColumn_[std::size_t(dx)]]];
        }
        return band;
    }

private:
    // The picture's columns [first, second) that show screen columns first..last.
    std::pair<int, int> columnsShowing(int first, int last) const;

    PictureRect picture_;
    std::vector<int> sourceRow_, sourceColumn_;
};

}  // namespace pc::internal
