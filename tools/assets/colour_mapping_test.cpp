// Truecolour pixels to palette indices: exact colours find their own index in both
// modes, ties go to the lower index, transparency takes its index alone, and error
// diffusion keeps a flat area's mean colour.
#include "tools/assets/colour_mapping.h"

#include <gtest/gtest.h>

#include <numeric>

namespace assets {
namespace {

// 256 distinct colours.
formats::Palette distinctPalette() {
    formats::Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t((i * 37) & 255), uint8_t(255 - i)};
    return p;
}

std::vector<uint8_t> rgbaOf(const formats::Palette& palette, const std::vector<uint8_t>& indices, uint8_t alpha = 255) {
    std::vector<uint8_t> rgba;
    for (uint8_t i : indices) rgba.insert(rgba.end(), {palette[i].red, palette[i].green, palette[i].blue, alpha});
    return rgba;
}

TEST(ColourMapping, ThePalettesOwnColoursMapToTheirIndicesInBothModes) {
    const formats::Palette palette = distinctPalette();
    std::vector<uint8_t> indices(31 * 17);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 113 % 256);
    for (bool dither : {false, true}) {
        MappingOptions options;
        options.dither = dither;
        EXPECT_EQ(mapToPalette(rgbaOf(palette, indices), 31, 17, palette, options), indices) << dither;
    }
}

TEST(ColourMapping, NearestColourAndItsTieRule) {
    formats::Palette palette{};
    palette[0] = {0, 0, 0};
    palette[1] = {100, 100, 100};
    palette[2] = {200, 200, 200};
    palette[3] = {100, 100, 100};  // the same as 1: 1 wins
    MappingOptions options;
    options.colours = 4;
    const std::vector<uint8_t> rgba = {49,  49,  49,  255, 50,  50,  50,  255, 51,  51, 51, 255,
                                       100, 100, 100, 255, 150, 150, 150, 255, 255, 0,  0,  255};
    // 50 is as far from 0 as from 100, 150 from 100 as from 200: the lower index.
    EXPECT_EQ(mapToPalette(rgba, 6, 1, palette, options), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1}));
    options.colours = 2;  // entries past the palette's colours are never taken
    EXPECT_EQ(mapToPalette(rgba, 6, 1, palette, options)[4], 1);
}

TEST(ColourMapping, TransparentPixelsTakeTheTransparentIndexAndNoOtherDoes) {
    formats::Palette palette = distinctPalette();
    const std::vector<uint8_t> indices = {5, 6, 7, 8};
    std::vector<uint8_t> rgba = rgbaOf(palette, indices);
    rgba[3] = 127;  // below the default threshold of 128
    rgba[7] = 128;
    for (bool dither : {false, true}) {
        MappingOptions options;
        options.dither = dither;
        options.transparent = 7;  // also the colour of the third pixel
        const std::vector<uint8_t> mapped = mapToPalette(rgba, 4, 1, palette, options);
        EXPECT_EQ(mapped[0], 7) << dither;
        EXPECT_EQ(mapped[1], 6) << dither;
        EXPECT_NE(mapped[2], 7) << dither;
        EXPECT_EQ(mapped[3], 8) << dither;
    }
    MappingOptions none;
    none.transparent = 7;
    none.alphaThreshold = 0;  // nothing is transparent
    EXPECT_NE(mapToPalette(rgba, 4, 1, palette, none)[0], 7);
}

TEST(ColourMapping, ErrorDiffusionKeepsTheMeanOfAFlatArea) {
    formats::Palette palette{};
    palette[0] = {0, 0, 0};
    palette[1] = {255, 255, 255};
    MappingOptions options;
    options.colours = 2;
    options.dither = true;
    const uint32_t w = 64, h = 64;
    std::vector<uint8_t> rgba(w * h * 4, 64);  // a quarter grey
    const std::vector<uint8_t> mapped = mapToPalette(rgba, w, h, palette, options);
    const int white = std::accumulate(mapped.begin(), mapped.end(), 0);
    EXPECT_NEAR(white, int(w * h) / 4, 40);
    options.dither = false;
    const std::vector<uint8_t> flat = mapToPalette(rgba, w, h, palette, options);
    EXPECT_EQ(std::accumulate(flat.begin(), flat.end(), 0), 0);
}

}  // namespace
}  // namespace assets
