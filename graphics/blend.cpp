#include "graphics/blend.h"

#include <algorithm>
#include <bit>

#include "graphics/graphics_state.h"

namespace {

// An entry holds what the frame gets, so a pass stores it as it stands; kKnown marks it
// searched, kFoundTransparent a search that gave the transparent index (the frame keeps
// its byte, a row blended in place gets the index).
constexpr uint16_t kKnown = 0x100, kFoundTransparent = 0x200;

uint64_t* componentSet(BlendTable& t, int component, int value) {
    return &t.sets[(size_t(component) * 256 + size_t(value)) * 4];
}

// The first accepted index is the lowest bit of the three components' sets ANDed.
uint8_t find(BlendTable& t, uint8_t source, uint8_t destination) {
    const auto& s = t.palette[source];
    const auto& d = t.palette[destination];
    const uint16_t keep = uint16_t(100 - t.percentage), take = t.percentage;
    const uint64_t* r = componentSet(t, 0, (keep * d.red + take * s.red) / 100);
    const uint64_t* g = componentSet(t, 1, (keep * d.green + take * s.green) / 100);
    const uint64_t* b = componentSet(t, 2, (keep * d.blue + take * s.blue) / 100);
    for (int w = 0; w < 4; ++w) {
        const uint64_t bits = r[w] & g[w] & b[w];
        if (bits) return uint8_t(w * 64 + std::countr_zero(bits));
    }
    return 0;
}

// Out of the drawing loops, which keep their few registers.
[[gnu::noinline]] uint16_t search(unsigned pair) {
    BlendTable& t = graphicsState().blendTable;
    const uint8_t found = find(t, uint8_t(pair >> 8), uint8_t(pair));
    const uint16_t entry = found == t.transparent ? uint16_t(kKnown | kFoundTransparent | (pair & 0xFF))
                                                  : uint16_t(kKnown | found);
    return t.results[pair] = entry;
}

template <int Step>
void blendOverBy(uint8_t* target, const uint8_t* row, int first, int last) {
    const uint16_t* const results = graphicsState().blendTable.results.data();
    for (int k = first; k <= last; ++k) {
        const unsigned pair = unsigned(row[ptrdiff_t(k) * Step]) << 8 | target[k];
        unsigned r = results[pair];
        if (!r) [[unlikely]]
            r = search(pair);
        target[k] = uint8_t(r);
    }
}

}  // namespace

void prepareBlend(uint8_t percentage, uint8_t transparent, uint8_t colourTolerance) {
    GraphicsState& g = graphicsState();
    BlendTable& t = g.blendTable;
    if (!t.results.empty() && t.palette == g.workingPalette && t.percentage == percentage &&
        t.transparent == transparent && t.tolerance == colourTolerance)
        return;
    t.palette = g.workingPalette;
    t.percentage = percentage;
    t.transparent = transparent;
    t.tolerance = colourTolerance;
    t.results.assign(65536, 0);
    // A transparent picture pixel keeps the frame's byte.
    for (int d = 0; d < 256; ++d) t.results[transparent << 8 | d] = uint16_t(kKnown | d);
    t.sets.assign(size_t(3) * 256 * 4, 0);
    for (int j = 0; j < 256; ++j) {
        const auto& e = t.palette[j];
        const uint8_t c[3] = {e.red, e.green, e.blue};
        for (int k = 0; k < 3; ++k) {
            const int lo = std::max(0, c[k] - colourTolerance), hi = std::min(255, c[k] + colourTolerance);
            for (int v = lo; v <= hi; ++v) componentSet(t, k, v)[j >> 6] |= uint64_t(1) << (j & 63);
        }
    }
}

void blendOver(uint8_t* target, const uint8_t* row, int step, int first, int last) {
    if (step == 1) blendOverBy<1>(target, row, first, last);
    else blendOverBy<2>(target, row, first, last);
}

void blendRowInPlace(uint8_t* row, int step, const uint8_t* target, int first, int last) {
    const BlendTable& t = graphicsState().blendTable;
    for (int k = first; k <= last; ++k) {
        uint8_t& p = row[ptrdiff_t(k) * step];
        if (p == t.transparent) continue;
        const unsigned pair = unsigned(p) << 8 | target[k];
        const unsigned r = t.results[pair] ? t.results[pair] : search(pair);
        p = r & kFoundTransparent ? t.transparent : uint8_t(r);
    }
}
