/*
 * Checks palette writing and loading, above all what files shorter or longer than 256 records do
 * to the palette already there. Short and faulty files are loaded over a grey ramp, so an entry
 * that was kept can be told from one that was set.
 */
#include "formats/ssp.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

Palette grey() {
    Palette p;
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return p;
}

// Record i is base + i, i, 255 - i, each cut to 8 bits. With base 0, record 256 is therefore 0, 0,
// 255, the same as record 0.
std::vector<uint8_t> records(int count, uint8_t base) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), {uint8_t(base + i), uint8_t(i), uint8_t(255 - i)});
    return bytes;
}

TEST(Ssp, WholePaletteRoundTrip) {
    Palette p = grey();
    p[3] = {10, 20, 30};
    auto bytes = encodeSsp(p);
    ASSERT_EQ(bytes.size(), 768u);
    // Entry 3 starts at byte 3 x 3 = 9.
    EXPECT_EQ(bytes[9], 10);
    EXPECT_EQ(bytes[10], 20);
    EXPECT_EQ(bytes[11], 30);
    auto load = loadSspRecords(Palette{}, bytes);
    ASSERT_TRUE(load);
    EXPECT_EQ(load.entriesSet, 256);
    EXPECT_EQ(load.palette, p);
}

// The count stops at 256 even for 257 records. An error reports 0 entries, although the four-byte
// file holds one whole record.
TEST(Ssp, LoadingRules) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        SspError error;
        uint16_t entriesSet;
    } cases[] = {
        {"30 bytes set entries 0..9", records(10, 100), SspError::None, 10},
        {"257 records wrap to entry 0", records(257, 0), SspError::None, 256},
        {"empty file", {}, SspError::Empty, 0},
        {"ends inside a record", {1, 2, 3, 4}, SspError::PartialRecord, 0},
        {"one byte", {1}, SspError::PartialRecord, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto load = loadSspRecords(grey(), c.file);
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.entriesSet, c.entriesSet);
    }
}

TEST(Ssp, ShortFileKeepsLaterEntries) {
    auto load = loadSspRecords(grey(), records(10, 100));
    EXPECT_EQ(load.palette[0], (PaletteEntry{100, 0, 255}));
    EXPECT_EQ(load.palette[9], (PaletteEntry{109, 9, 246}));
    EXPECT_EQ(load.palette[10], (PaletteEntry{10, 10, 10}));
    EXPECT_EQ(load.palette[255], (PaletteEntry{255, 255, 255}));
}

TEST(Ssp, TwoHundredFiftySeventhRecordOverwritesEntryZero) {
    auto file = records(256, 0);
    // Differs from record 0, which is 0, 0, 255, so the wrap shows in the palette.
    file.insert(file.end(), {7, 8, 9});
    auto load = loadSspRecords(grey(), file);
    EXPECT_EQ(load.palette[0], (PaletteEntry{7, 8, 9}));
    EXPECT_EQ(load.palette[1], (PaletteEntry{1, 1, 254}));
}

TEST(Ssp, ErrorLeavesPaletteAsItWas) {
    // One whole record and two bytes over: entry 0 must stay grey and not become 1, 2, 3.
    std::vector<uint8_t> file = {1, 2, 3, 4, 5};
    auto load = loadSspRecords(grey(), file);
    EXPECT_FALSE(load);
    EXPECT_EQ(load.palette, grey());
}

}  // namespace
}  // namespace formats
