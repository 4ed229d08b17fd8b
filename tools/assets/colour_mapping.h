// Truecolour pixels to the indices of a target palette: the nearest colour by the sum
// of squared component differences (ties to the lower index), or Floyd-Steinberg
// error diffusion over the same search, left to right, top to bottom. Pixels whose
// alpha is below the threshold become the transparent index, which no other pixel
// takes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/ssp.h"

namespace assets {

struct MappingOptions {
    bool dither = false;
    int transparent = -1;      // the index for transparent pixels, -1: none may be
    int alphaThreshold = 128;  // alpha below this is transparent
    uint16_t colours = 256;    // palette entries 0..colours-1 are candidates
};

// `rgba`: width x height x 4 bytes. Returns the width x height indices.
std::vector<uint8_t> mapToPalette(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                  const formats::Palette& palette, const MappingOptions& options);

// Whether a pixel of this alpha counts as transparent.
constexpr bool isTransparent(uint8_t alpha, const MappingOptions& options) { return alpha < options.alphaThreshold; }

}  // namespace assets
