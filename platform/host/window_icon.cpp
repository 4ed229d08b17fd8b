// The window's icon, drawn with smooth edges from a few strokes.
#include "platform/host/window_icon.h"

#include <algorithm>
#include <cmath>

namespace pc::internal {
namespace {

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The title letters' chrome: sky blue above, white at the horizon, brown below.
Colour chrome(float y) {
    constexpr Colour kSky{70, 150, 250}, kHorizon{255, 255, 255}, kEarth{150, 85, 30};
    constexpr float kTop = 5, kHorizonY = 17, kBottom = 27;
    if (y < kHorizonY) return mix(kSky, kHorizon, std::clamp((y - kTop) / (kHorizonY - kTop), 0.0f, 1.0f));
    return mix(kHorizon, kEarth, std::clamp((y - kHorizonY) / (kBottom - kHorizonY), 0.0f, 1.0f));
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
float segmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Distance from (x, y) to the tile's rounded edge, negative inside.
float tileDistance(float x, float y) {
    constexpr float kHalf = kIconSize / 2.0f, kRadius = 6;
    float qx = std::abs(x - kHalf) - (kHalf - kRadius), qy = std::abs(y - kHalf) - (kHalf - kRadius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - kRadius;
}

}  // namespace

std::vector<uint32_t> windowIcon() {
    constexpr Colour kTile{16, 28, 72}, kOutline{4, 8, 24};
    constexpr float kStroke = 2.6f;  // half the letter's stroke
    std::vector<uint32_t> pixels(size_t(kIconSize) * kIconSize);
    for (int py = 0; py < kIconSize; ++py)
        for (int px = 0; px < kIconSize; ++px) {
            float x = float(px) + 0.5f, y = float(py) + 0.5f;
            float tile = std::clamp(0.5f - tileDistance(x, y), 0.0f, 1.0f);
            float stem = segmentDistance(x, y, 10, 6, 10, 26);
            float arms = std::min(segmentDistance(x, y, 11, 17, 23, 6), segmentDistance(x, y, 13, 15, 23, 26));
            float d = std::min(stem, arms) - kStroke;
            float letter = std::clamp(0.5f - d, 0.0f, 1.0f);
            float outline = std::clamp(1.5f - d, 0.0f, 1.0f);
            Colour c = mix(mix(kTile, kOutline, outline), chrome(y), letter);
            auto channel = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
            uint32_t alpha = channel(tile * 255);
            pixels[size_t(py) * kIconSize + px] = alpha << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
        }
    return pixels;
}

}  // namespace pc::internal
