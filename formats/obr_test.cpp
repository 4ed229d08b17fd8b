/*
 * Checks OBR headers and pictures against literal bytes as well as by reading back what was
 * written, including the shortest inputs and the refusals on both the reading and the writing
 * side.
 */
#include "formats/obr.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

// Each header is decoded, measured and encoded again. The stored numbers are one less than the
// sizes, so all zeros still means one pixel and a file of 4 + 1 = 5 bytes.
TEST(ObrHeader, SizesFromHeaderBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t width, height;
        uint64_t fileSize;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 1, 1, 5},
        {{0x02, 0x7F, 0x01, 0x8F}, 640, 400, 256004},
        {{0x02, 0x7F, 0x00, 0x2F}, 640, 48, 30724},
        {{0x01, 0x3F, 0x00, 0xC7}, 320, 200, 64004},
        {{0x01, 0x00, 0x00, 0x01}, 257, 2, 518},  // big-endian, not 2 x 257
        {{0xFF, 0xFF, 0xFF, 0xFF}, 65536, 65536, 4 + 65536ull * 65536},
    };
    for (const auto& c : cases) {
        auto h = decodeObrHeader(c.bytes);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->width(), c.width);
        EXPECT_EQ(h->height(), c.height);
        EXPECT_EQ(h->fileSize(), c.fileSize);
        auto again = encodeObrHeader(*h);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), c.bytes);
    }
}

TEST(ObrHeader, TooShort) {
    std::vector<uint8_t> three = {0, 0, 0};
    EXPECT_FALSE(decodeObrHeader(three));
}

TEST(ObrHeader, RowBufferLimit) {
    // 641 is the largest column index, so the width is 642 and just fills the buffer; the next
    // index gives 643.
    EXPECT_TRUE(fitsObrRowBuffer({641, 0}));
    EXPECT_FALSE(fitsObrRowBuffer({642, 0}));
}

TEST(ObrImage, OnePixelIsFiveBytes) {
    ObrImage image{{0, 0}, {0x2A}};
    EXPECT_EQ(encodeObr(image), (std::vector<uint8_t>{0, 0, 0, 0, 0x2A}));
}

TEST(ObrImage, RowsInFileOrder) {
    // Three columns by two rows, so row 1 starts at pixel index 3.
    ObrImage image{{2, 1}, {1, 2, 3, 4, 5, 6}};
    auto bytes = encodeObr(image);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 2, 0, 1, 1, 2, 3, 4, 5, 6}));
    auto back = decodeObr(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header, image.header);
    EXPECT_EQ(back->pixels, image.pixels);
    auto row1 = back->row(1);
    EXPECT_EQ(std::vector<uint8_t>(row1.begin(), row1.end()), (std::vector<uint8_t>{4, 5, 6}));
}

TEST(ObrImage, TrailingBytesIgnoredShortFileRefused) {
    // A header for two pixels in one row, followed by exactly those two.
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 7, 8};
    auto exact = decodeObr(bytes);
    bytes.insert(bytes.end(), {9, 9, 9});
    auto trailing = decodeObr(bytes);
    ASSERT_TRUE(exact && trailing);
    EXPECT_EQ(exact->pixels, trailing->pixels);

    std::vector<uint8_t> shortFile = {0, 1, 0, 0, 7};
    EXPECT_FALSE(decodeObr(shortFile));
}

TEST(ObrImage, WriterRefusesWrongPixelCount) {
    // The header asks for 2 x 2 = 4 pixels, but three are given.
    ObrImage image{{1, 1}, {1, 2, 3}};
    EXPECT_THROW(encodeObr(image), std::invalid_argument);
}

}  // namespace
}  // namespace formats
