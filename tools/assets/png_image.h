// PNG pictures through libpng, in memory: read as 8-bit palette indices with their
// palette (a colour-type 3 picture of 1 to 8 bits) or as 8-bit RGBA (grey, RGB, with or
// without alpha, 16-bit samples rounded to 8), and written as 8-bit indexed or RGB.
// No gamma or colour-space chunk changes a sample value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/ssp.h"

namespace assets {

// The largest side of an OBR picture (width - 1 and height - 1 in 16 bits).
inline constexpr uint32_t kMaxPictureSide = 65536;

struct PngPicture {
    uint32_t width = 0, height = 0;
    bool indexed = false;
    int sourceDepth = 8;  // bits per sample in the file
    // Indexed: width x height indices, the palette as stored (1 to 256 entries) and the
    // alpha of its first entries (tRNS; missing ones are opaque).
    std::vector<uint8_t> indices;
    std::vector<formats::PaletteEntry> palette;
    std::vector<uint8_t> paletteAlpha;
    // Otherwise: width x height x 4 bytes, red, green, blue, alpha.
    std::vector<uint8_t> rgba;
    // The bytes an OBR held after its last row, kept in a private chunk "koRt".
    std::vector<uint8_t> obrTrailer;
};

// The most trailing bytes the chunk keeps.
inline constexpr size_t kMaxObrTrailer = size_t(1) << 20;

struct PngRead {
    std::optional<PngPicture> picture;
    std::string error;  // why not, when there is no picture
};

// `maxPixels` bounds the memory a picture may take (width x height).
PngRead decodePng(std::span<const uint8_t> bytes, uint64_t maxPixels = uint64_t(1) << 28);

// An 8-bit indexed PNG whose palette is the first `colours` entries in order (all 256
// unless fewer are asked for); `transparent` >= 0 marks that index fully transparent
// (tRNS); `obrTrailer` (at most kMaxObrTrailer bytes) goes into the chunk "koRt".
std::vector<uint8_t> encodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                                      const formats::Palette& palette, int transparent = -1, int colours = 256,
                                      std::span<const uint8_t> obrTrailer = {});

// An 8-bit RGB PNG of width x height x 3 bytes.
std::vector<uint8_t> encodeRgbPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgb);

// Whether the bytes begin with the PNG signature.
bool looksLikePng(std::span<const uint8_t> bytes);

}  // namespace assets
