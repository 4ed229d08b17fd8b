// PNG through libpng: indexed pictures keep indices and palette both ways, the other
// colour types come as RGBA of 8 bits, and damaged or oversized files are refused.
#include "tools/assets/png_image.h"

#include <gtest/gtest.h>

#include <numeric>

namespace assets {
namespace {

// Entry 100 is {100, 155, 44}, as 300 wraps to 44. Red alone makes each entry unique and green
// runs the other way, so a shifted entry or swapped components would show.
formats::Palette rampPalette() {
    formats::Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    return p;
}

TEST(PngImage, IndexedPictureKeepsIndicesPaletteAndTransparentIndex) {
    const uint32_t w = 7, h = 3;
    std::vector<uint8_t> indices(w * h);
    // The 21 indices are 240..255 and then 0..4, so both ends of the palette are used, and so is
    // the transparent index 250.
    std::iota(indices.begin(), indices.end(), uint8_t(240));  // runs past 255 to 0..
    const std::vector<uint8_t> png = encodeIndexedPng(w, h, indices, rampPalette(), 250);
    PngRead read = decodePng(png);
    ASSERT_TRUE(read.picture) << read.error;
    EXPECT_TRUE(read.picture->indexed);
    EXPECT_EQ(read.picture->width, w);
    EXPECT_EQ(read.picture->height, h);
    EXPECT_EQ(read.picture->indices, indices);
    ASSERT_EQ(read.picture->palette.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(read.picture->palette[i], rampPalette()[i]) << i;
    // One alpha for each index from 0 to the transparent 250; the five entries above it have none
    // stored.
    ASSERT_EQ(read.picture->paletteAlpha.size(), 251u);
    EXPECT_EQ(read.picture->paletteAlpha[250], 0);
    EXPECT_EQ(read.picture->paletteAlpha[249], 255);
}

TEST(PngImage, AnObrsTrailingBytesRideAlong) {
    const std::vector<uint8_t> trailer = {0, 1, 2, 0xFF};
    // The -1 and 256 repeat the defaults, only to reach the last parameter. The trailer holds a 0
    // and a 0xFF, so it must be carried by length and not as text.
    PngRead read = decodePng(encodeIndexedPng(1, 1, std::vector<uint8_t>{9}, rampPalette(), -1, 256, trailer));
    ASSERT_TRUE(read.picture) << read.error;
    EXPECT_EQ(read.picture->obrTrailer, trailer);
    EXPECT_TRUE(decodePng(encodeIndexedPng(1, 1, std::vector<uint8_t>{9}, rampPalette())).picture->obrTrailer.empty());
}

TEST(PngImage, RgbComesBackAsOpaqueRgba) {
    const std::vector<uint8_t> rgb = {1, 2, 3, 250, 251, 252};
    PngRead read = decodePng(encodeRgbPng(2, 1, rgb));
    ASSERT_TRUE(read.picture) << read.error;
    EXPECT_FALSE(read.picture->indexed);
    EXPECT_EQ(read.picture->rgba, (std::vector<uint8_t>{1, 2, 3, 255, 250, 251, 252, 255}));
}

TEST(PngImage, SidesUpToOnesThatObrCanHold) {
    EXPECT_TRUE(decodePng(encodeRgbPng(kMaxPictureSide, 1, std::vector<uint8_t>(kMaxPictureSide * 3))).picture);
    // One pixel past the limit. The height of 1 keeps the pixel count far below the default bound,
    // so only the side check can refuse it.
    PngRead wide = decodePng(encodeRgbPng(kMaxPictureSide + 1, 1, std::vector<uint8_t>((kMaxPictureSide + 1) * 3)));
    EXPECT_FALSE(wide.picture);
    EXPECT_NE(wide.error.find("too large for OBR"), std::string::npos) << wide.error;
}

TEST(PngImage, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = encodeRgbPng(4, 4, std::vector<uint8_t>(48, 7));
    std::vector<uint8_t> badCrc = good;
    // Counted from the end: 12 bytes of the end chunk, 4 of the IDAT checksum, then the
    // fourth-last byte of the data.
    badCrc[good.size() - 20] ^= 0x55;  // inside IDAT
    std::vector<uint8_t> badHeader = good;
    // The width is in bytes 16..19, high byte first, after 8 bytes of signature, 4 of length and 4
    // of chunk type. The header's checksum stops matching as well.
    badHeader[16] = 0;  // width 0
    badHeader[19] = 0;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // The part of the message that tells which stage refused: "not a PNG" comes from the
        // signature test, "damaged" from an error raised while libpng reads. The bare signature
        // passes the first and fails in the second.
        const char* says;
    } cases[] = {
        {"empty", {}, "not a PNG"},
        {"text", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "not a PNG"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "damaged"},
        {"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 30), "damaged"},
        {"data changed", badCrc, "damaged"},
        {"header changed", badHeader, "damaged"},
    };
    for (const auto& c : cases) {
        PngRead read = decodePng(c.bytes);
        EXPECT_FALSE(read.picture) << c.name;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(PngImage, PixelBoundKeepsHugePicturesOut) {
    // 64 x 64 is 4096 pixels against a bound of 4032, with both sides well within the limit, so it
    // is the pixel bound that refuses.
    PngRead read = decodePng(encodeRgbPng(64, 64, std::vector<uint8_t>(64 * 64 * 3)), 64 * 63);
    EXPECT_FALSE(read.picture);
    EXPECT_NE(read.error.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace assets
