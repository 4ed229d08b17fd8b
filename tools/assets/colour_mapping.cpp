/*
 * Turns RGBA pixels into palette indices through one NearestColour search, either pixel by pixel
 * or with the rounding error of each pixel spread to its neighbours. The output starts out filled
 * with the transparent index, or 0 if there is none, so skipped pixels need no write.
 */
#include "tools/assets/colour_mapping.h"

#include <algorithm>
#include <array>

namespace assets {

namespace {

// The candidates and a small cache of answers, since pictures repeat their colours.
class NearestColour {
public:
    NearestColour(const formats::Palette& palette, const MappingOptions& options) {
        // Candidates go in by rising index, which the tie rule relies on. A transparent value of
        // -1 equals no index and leaves none out.
        for (int i = 0; i < std::min<int>(options.colours, 256); ++i)
            if (i != options.transparent) candidates_.push_back({palette[i], uint8_t(i)});
        cache_.fill(kEmpty);
    }

    uint8_t operator()(int r, int g, int b) {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        // The top 12 bits of the 32-bit product pick one of 4096 slots. Colours that share a slot
        // replace each other, so the key is kept above the index and compared. Components must be
        // 0 to 255, or keys would overlap.
        uint64_t& slot = cache_[(key * 2654435761u) >> (32 - kCacheBits)];
        if ((slot >> 8) == key && slot != kEmpty) return uint8_t(slot);
        uint8_t best = 0;
        // Above the largest possible distance, 3 * 255 * 255 = 195,075, so the first candidate is
        // always taken.
        int bestDistance = 1 << 30;
        for (const Candidate& c : candidates_) {
            const int dr = r - c.colour.red, dg = g - c.colour.green, db = b - c.colour.blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {  // strictly less: the lower index wins a tie
                bestDistance = d;
                best = c.index;
                if (d == 0) break;
            }
        }
        slot = uint64_t(key) << 8 | best;
        return best;
    }

    bool empty() const { return candidates_.empty(); }

private:
    struct Candidate {
        formats::PaletteEntry colour;
        uint8_t index;
    };
    static constexpr int kCacheBits = 12;
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    std::vector<Candidate> candidates_;
    std::array<uint64_t, 1 << kCacheBits> cache_;
};

}  // namespace

std::vector<uint8_t> mapToPalette(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                  const formats::Palette& palette, const MappingOptions& options) {
    std::vector<uint8_t> out(size_t(width) * height, options.transparent >= 0 ? uint8_t(options.transparent) : 0);
    NearestColour nearest(palette, options);
    // Happens with no colours, or when the only one is the transparent index.
    if (nearest.empty()) return out;
    if (!options.dither) {
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            if (options.transparent >= 0 && isTransparent(p[3], options)) continue;
            out[i] = nearest(p[0], p[1], p[2]);
        }
        return out;
    }
    // Errors carried to this row and the next, in 1/16 units, one pixel of margin each side.
    std::vector<std::array<int, 3>> current(width + 2), next(width + 2);
    for (uint32_t y = 0; y < height; ++y) {
        // After the swap, next still holds the errors of a row already finished.
        std::fill(next.begin(), next.end(), std::array<int, 3>{});
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const uint8_t* p = &rgba[i * 4];
            // Error carried to a transparent pixel is dropped, and the pixel passes none on.
            if (options.transparent >= 0 && isTransparent(p[3], options)) continue;
            int want[3];
            // Adding 8 rounds to the nearest whole step: 40 sixteenths become 3. The clamp keeps
            // the components within the cache key's range.
            for (int c = 0; c < 3; ++c) want[c] = std::clamp(p[c] + ((current[x + 1][c] + 8) >> 4), 0, 255);
            const uint8_t index = nearest(want[0], want[1], want[2]);
            out[i] = index;
            const int got[3] = {palette[index].red, palette[index].green, palette[index].blue};
            for (int c = 0; c < 3; ++c) {
                // The weights add up to 16. Grey 64 mapped to black sends 64 * 7 = 448 to the
                // right, which raises the next pixel by 28 to 92.
                const int error = want[c] - got[c];
                current[x + 2][c] += error * 7;
                next[x][c] += error * 3;
                next[x + 1][c] += error * 5;
                next[x + 2][c] += error * 1;
            }
        }
        std::swap(current, next);
    }
    return out;
}

}  // namespace assets
