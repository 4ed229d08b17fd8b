// Nearest-pixel maps from window pixels back to screen pixels.
#include "platform/host/window_scaler.h"

#include <algorithm>

namespace pc::internal {

// Rounding down keeps each entry below the source size: 200 rows shown on 480 give 479 * 200 / 480
// = 199 for the last. An empty picture leaves both maps empty.
void WindowScaler::layout(int srcW, int srcH, const PictureRect& picture) {
    picture_ = picture;
    sourceRow_.resize(std::size_t(std::max(picture.h, 0)));
    sourceColumn_.resize(std::size_t(std::max(picture.w, 0)));
    for (int dy = 0; dy < picture.h; ++dy) sourceRow_[std::size_t(dy)] = int(int64_t(dy) * srcH / picture.h);
    for (int dx = 0; dx < picture.w; ++dx) sourceColumn_[std::size_t(dx)] = int(int64_t(dx) * srcW / picture.w);
}

}  // namespace pc::internal
