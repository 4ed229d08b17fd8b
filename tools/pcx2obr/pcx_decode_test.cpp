#include "tools/pcx2obr/pcx_decode.h"
#include "tools/pcx2obr/test_pcx_decode.h"

#include <gtest/gtest.h>

#include <vector>

namespace pcx2obr {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PcxHeader, TheWindowAndTheLineLengthAreRead) {
    std::array<uint8_t, kPcxHeaderSize> h{};
    h.fill(0xEE);  // nothing else in the header matters
    h[4] = 0x07;   // Xmin 7
    h[5] = 0x00;
    h[6] = 0x03;  // Ymin 3
    h[7] = 0x00;
    h[8] = 0x47;  // Xmax 327
    h[9] = 0x01;
    h[10] = 0xCA;  // Ymax 202
    h[11] = 0x00;
    h[66] = 0x42;  // 322 bytes per line
    h[67] = 0x01;
    auto header = decodePcxHeader(h);
    EXPECT_EQ(header.xMin, 7);
    EXPECT_EQ(header.yMin, 3);
    EXPECT_EQ(header.xMax, 327);
    EXPECT_EQ(header.yMax, 202);
    EXPECT_EQ(header.bytesPerLine, 322);
    EXPECT_EQ(header.width(), 321u);
    EXPECT_EQ(header.height(), 200u);
    h[4] = 0x48;  // Xmin 328: a window that ends before it begins
    h[5] = 0x01;
    EXPECT_EQ(decodePcxHeader(h).width(), 0u);
}

TEST(PcxDecode, Rows) {
    // These cases stay on the byte-by-byte path, since the fast one needs eight bytes of data and
    // 16 free places in the row. In the run that crosses the line end, C6 7 brings x to 6 in a
    // line of 4, so four 7s are kept, two are dropped and the next row starts with 1. With 0 bytes
    // a line every literal or run ends its row: C3 3 fills the first, 5 starts the second, and 9
    // comes after the last.
    struct Case {
        const char* what;
        PcxHeader header;
        Bytes data;
        Bytes pixels;
    } cases[] = {
        {"literal pixels", {2, 1, 3}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"run of three", {2, 0, 3}, {0xC3, 9}, {9, 9, 9}},
        {"bytes up to 191 are pixels", {2, 0, 3}, {0, 0x80, 0xBF}, {0, 0x80, 0xBF}},
        {"a run of one colour 192", {0, 0, 1}, {0xC1, 0xC0}, {0xC0}},
        {"padding beyond Xmax dropped", {2, 1, 4}, {1, 2, 3, 0x77, 4, 5, 6, 0x77}, {1, 2, 3, 4, 5, 6}},
        {"padding inside a run dropped", {2, 1, 4}, {0xC4, 7, 0xC4, 8}, {7, 7, 7, 8, 8, 8}},
        {"run byte 192 draws nothing", {1, 0, 2}, {0xC0, 0x55, 1, 2}, {1, 2}},
        {"a run crossing the line end is not split", {3, 1, 4}, {0xC6, 7, 1, 2, 3, 4}, {7, 7, 7, 7, 1, 2, 3, 4}},
        {"fewer bytes per line than pixels", {3, 1, 2}, {1, 2, 3, 4}, {1, 2, 0, 0, 3, 4, 0, 0}},
        {"a run reaches past bytes per line but not Xmax", {3, 0, 2}, {0xC3, 5}, {5, 5, 5, 0}},
        {"truncated: the rest stays 0", {2, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4, 0, 0, 0, 0, 0}},
        {"run without its value byte", {2, 0, 3}, {1, 0xC2}, {1, 0, 0}},
        {"no data at all", {1, 1, 2}, {}, {0, 0, 0, 0}},
        {"bytes after the last row ignored", {1, 0, 2}, {1, 2, 3, 4, 0xC5, 6}, {1, 2}},
        {"longest run", {62, 0, 64}, {0xFF, 3, 0xC1, 0}, Bytes(63, 3)},
        {"no bytes a line: one literal or run a line", {1, 1, 0}, {0xC3, 3, 5, 9}, {3, 3, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodePcxPixels(c.header, c.data), c.pixels);
    }
}

// The rows the data filled tell a picture cut short from a whole one.
TEST(PcxDecode, RowsFilled) {
    struct Case {
        const char* what;
        PcxHeader header;
        Bytes data;
        uint32_t rows;
    } cases[] = {
        {"whole", {2, 1, 3}, {1, 2, 3, 0xC3, 4}, 2},
        {"bytes after the last row", {1, 0, 2}, {1, 2, 3}, 1},
        {"the data end inside a row", {2, 2, 3}, {1, 2, 3, 4}, 1},
        {"the data end on a run's count byte", {2, 1, 3}, {1, 2, 3, 0xC3}, 1},
        {"a run that ends the data at the line end", {2, 1, 3}, {0xC3, 1, 0xC3, 2}, 2},
        {"no data", {1, 1, 2}, {}, 0},
    };
    std::vector<uint8_t> pixels;
    for (const auto& c : cases) EXPECT_EQ(decodePcxPixels(c.header, c.data, pixels), c.rows) << c.what;
    Bytes wide;  // runs of 8 through the eight-byte path: 125 a row, the second row cut
    for (int i = 0; i < 175; ++i) wide.insert(wide.end(), {0xC8, 5});
    EXPECT_EQ(decodePcxPixels({999, 1, 1000}, wide, pixels), 1u);
    for (int i = 0; i < 75; ++i) wide.insert(wide.end(), {0xC8, 5});
    EXPECT_EQ(decodePcxPixels({999, 1, 1000}, wide, pixels), 2u);
}

TEST(PcxDecode, RowsHandedOverInOrder) {
    PcxHeader header{1, 2, 2};
    std::vector<Bytes> rows;
    decodePcxRows(header, Bytes{1, 2, 3, 4},
                  [&](std::span<const uint8_t> r) { rows.emplace_back(r.begin(), r.end()); });
    EXPECT_EQ(rows, (std::vector<Bytes>{{1, 2}, {3, 4}, {0, 0}}));
}

TEST(PcxDecode, RunsAcrossTheReadChunksOfTheOriginal) {
    // 65,534 literal bytes, then a run whose count and value straddle byte 65,535.
    PcxHeader header{65535, 0, 0};
    // The widest picture possible, 65,536 pixels. The run starts at x = 65,534, still inside the
    // line of 65,535 bytes, and its second pixel lands in the last column.
    header.bytesPerLine = 65535;
    Bytes data(65534, 1);
    data.insert(data.end(), {0xC2, 9});
    auto pixels = decodePcxPixels(header, data);
    ASSERT_EQ(pixels.size(), 65536u);
    EXPECT_EQ(pixels[65533], 1);
    EXPECT_EQ(pixels[65534], 9);
    EXPECT_EQ(pixels[65535], 9);
}

// Long stretches of literal bytes between runs, in lines of every kind of length: the
// many-at-a-time path for literals decodes what the plain rule does.
TEST(PcxDecode, LongLiteralStretchesAsByteByByte) {
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    struct Case {
        uint16_t xMax, yMax, bytesPerLine;
    } cases[] = {{639, 9, 640}, {638, 9, 640}, {16, 20, 17}, {15, 20, 16},
                 {23, 5, 9},    {8, 5, 30},    {0, 3, 1},    {7, 7, 8}};
    for (const Case& c : cases) {
        const PcxHeader header{c.xMax, c.yMax, c.bytesPerLine};
        Bytes data;
        while (data.size() < size_t(c.bytesPerLine) * (c.yMax + 1)) {
            if (next() % 5 == 0) data.insert(data.end(), {uint8_t(0xC0 + next() % 64), uint8_t(next())});
            for (uint32_t n = next() % 40; n > 0; --n) data.push_back(uint8_t(next() % 0xC0));
        }
        for (size_t cut : {data.size(), data.size() * 2 / 3, size_t(13)}) {
            const Bytes part(data.begin(), data.begin() + std::ptrdiff_t(std::min(cut, data.size())));
            ASSERT_EQ(decodePcxPixels(header, part), decodeByteByByte(header, part))
                << c.xMax << " x " << c.yMax << ", " << c.bytesPerLine << " a line, " << part.size() << " bytes";
        }
    }
}

// Detailed pictures: literals and runs of one at random, with now and then a longer
// run or a run of none, cut at every length: the eight-bytes-at-a-time path decodes
// what the plain rule does, and leaves no pixel of its own where the data ended.
TEST(PcxDecode, RunsOfOneAmongLiteralsAsByteByByte) {
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    struct Case {
        uint16_t xMax, yMax, bytesPerLine;
    } cases[] = {{639, 3, 640}, {30, 6, 32}, {15, 6, 16}, {16, 6, 10}, {8, 6, 40}, {7, 9, 8}, {9, 9, 9}};
    for (const Case& c : cases) {
        const PcxHeader header{c.xMax, c.yMax, c.bytesPerLine};
        Bytes data;
        // Half as many bytes again as the picture has places, because a run of one spends two
        // bytes on one pixel.
        while (data.size() < size_t(c.bytesPerLine) * (c.yMax + 1) * 3 / 2) {
            const uint32_t kind = next() % 16;
            if (kind < 8) data.push_back(uint8_t(next() % 0xC0));
            else if (kind < 14) data.insert(data.end(), {0xC1, uint8_t(next())});
            else if (kind == 14) data.insert(data.end(), {uint8_t(0xC0 + next() % 64), uint8_t(next())});
            else data.insert(data.end(), {0xC0, uint8_t(next())});
        }
        // Only two shapes exceed 400 bytes, with at least 3,840 and 420, and they are cut at every
        // 37th length; the others are cut at every length from 0 up.
        const size_t step = data.size() > 400 ? 37 : 1;
        for (size_t cut = 0; cut <= data.size(); cut += step) {
            const Bytes part(data.begin(), data.begin() + std::ptrdiff_t(cut));
            ASSERT_EQ(decodePcxPixels(header, part), decodeByteByByte(header, part))
                << c.xMax << " x " << c.yMax << ", " << c.bytesPerLine << " a line, " << part.size() << " bytes";
        }
    }
}

// Into storage that held another picture, as pcx2obr keeps it, on every path this
// processor runs: every pixel is written, the ones the data did not reach 0. Long runs,
// runs of none, runs of up to 15 and runs whose count byte ends a 16- or 64-byte block,
// in rows of odd widths, with padding and without, cut at many lengths.
TEST(PcxDecode, IntoUsedStorageAsByteByByte) {
    uint32_t seed = 23;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    struct Case {
        uint16_t xMax, yMax, bytesPerLine;
        bool shortRuns;
    } cases[] = {{639, 5, 640, false}, {640, 5, 642, false}, {99, 9, 101, false}, {72, 9, 73, false},
                 {16, 9, 8, false},    {200, 3, 200, false}, {639, 5, 640, true}, {47, 9, 48, true},
                 {48, 9, 49, true},    {95, 9, 96, true},    {332, 5, 340, true}, {80, 9, 60, true}};
    const std::vector<PcxDecodePath> paths = pcxDecodePaths();
    for (const Case& c : cases) {
        const PcxHeader header{c.xMax, c.yMax, c.bytesPerLine};
        Bytes data;
        while (data.size() < size_t(c.bytesPerLine) * (c.yMax + 1)) {
            const uint32_t kind = next() % 10;
            if (kind < 4) data.push_back(uint8_t(next() % 0xC0));
            else if (kind < 7) data.insert(data.end(), {uint8_t(0xC1 + next() % 3), uint8_t(next())});
            else if (c.shortRuns) data.insert(data.end(), {uint8_t(0xC0 + next() % 16), uint8_t(next())});
            else if (kind < 9) data.insert(data.end(), {uint8_t(0xC9 + next() % 55), uint8_t(next())});
            else data.insert(data.end(), {0xC0, uint8_t(next())});
        }
        for (size_t cut = 0; cut <= data.size(); cut += 1 + next() % 97) {
            const Bytes part(data.begin(), data.begin() + std::ptrdiff_t(cut));
            const Bytes expected = decodeByteByByte(header, part);
            for (PcxDecodePath path : paths) {
                Bytes pixels(size_t(header.width()) * header.height(), 0xAA);
                decodePcxPixels(header, part, pixels.data(), path);
                ASSERT_EQ(pixels, expected) << c.xMax << " x " << c.yMax << ", " << c.bytesPerLine << " a line, "
                                            << part.size() << " bytes, path " << int(path);
            }
        }
    }
    // A run's count byte the last of 64, its value the first of the next: 32 runs of
    // one, then the count at place 63.
    Bytes edge;
    for (int i = 0; i < 31; ++i) edge.insert(edge.end(), {0xC1, uint8_t(i)});
    edge.push_back(0x10);
    edge.insert(edge.end(), {0xC5, 0xEE});
    edge.resize(edge.size() + 100, 0x22);
    // 16 bytes that give 248 pixels, then 16 that give more than 255, then 16 whose
    // pixels reach just past the row's end.
    Bytes many;
    for (int i = 0; i < 8; ++i) many.insert(many.end(), {0xDF, uint8_t(i)});
    for (int i = 0; i < 8; ++i) many.insert(many.end(), {0xE0, uint8_t(0x40 + i)});
    for (int i = 0; i < 8; ++i) many.insert(many.end(), {0xC4, uint8_t(0x80 + i)});
    many.resize(many.size() + 40, 0x33);
    // The last row ending with the 16th byte, a palette's worth of data after it.
    Bytes trailer;
    for (int i = 0; i < 8; ++i) trailer.insert(trailer.end(), {0xC8, uint8_t(i)});
    trailer.push_back(12);
    trailer.resize(trailer.size() + 64, 0x11);
    // Runs of none at the start of 16 bytes in lines of no bytes, each a row.
    Bytes none;
    for (int i = 0; i < 20; ++i) none.insert(none.end(), {0xC0, uint8_t(i)});
    none.resize(none.size() + 40, 0x44);
    struct Edge {
        PcxHeader header;
        const Bytes& data;
    } edges[] = {{{199, 0, 200}, edge},  {{999, 1, 1000}, many}, {{531, 1, 532}, many}, {{560, 1, 561}, many},
                 {{63, 0, 64}, trailer}, {{63, 1, 64}, trailer}, {{40, 59, 0}, none}};
    for (const Edge& e : edges) {
        const Bytes expected = decodeByteByByte(e.header, e.data);
        for (PcxDecodePath path : paths) {
            Bytes pixels(size_t(e.header.width()) * e.header.height(), 0xAA);
            decodePcxPixels(e.header, e.data, pixels.data(), path);
            EXPECT_EQ(pixels, expected) << e.header.width() << " wide, path " << int(path);
        }
    }
    const Bytes pixels = decodePcxPixels(PcxHeader{199, 0, 200}, edge);
    EXPECT_EQ(pixels[32], 0xEE);
    EXPECT_EQ(pixels[36], 0xEE);
    EXPECT_EQ(pixels[37], 0x22);
}

TEST(PcxPalette, MarkerAtSizeMinus769) {
    // With 138 bytes in front, the marker is at 138 and the file has 907 bytes: 907 - 769 = 138.
    Bytes file(128 + 10, 0x55);
    file.push_back(12);
    for (int i = 0; i < 768; ++i) file.push_back(uint8_t(i));
    auto palette = pcxPalette(file);
    ASSERT_TRUE(palette);
    EXPECT_EQ((*palette)[0], 0);
    EXPECT_EQ((*palette)[767], uint8_t(767));
    auto dac = dacTable(*palette);
    EXPECT_EQ(dac[255], 255 >> 2);
    // Palette byte 256 was stored as 0 by the wrap to 8 bits.
    EXPECT_EQ(dac[256], 0);
    EXPECT_EQ(dac[3], 0);
    EXPECT_EQ(dac[4], 1);

    file[file.size() - 769] = 11;
    EXPECT_FALSE(pcxPalette(file));
    // One byte short of marker and palette, so it is refused by its length although its first byte
    // is 12.
    EXPECT_FALSE(pcxPalette(Bytes(768, 12)));
}

}  // namespace
}  // namespace pcx2obr
