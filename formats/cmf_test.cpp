/*
 * Checks the CMF writer and decoders against each other and against fixed bytes. Files come from
 * encodeCmf, and the decoded header is passed on to the instrument and event decoders, which need
 * its offsets. Hand-written bytes cover what a plain round trip does not reach: running status, a
 * foreign signature and files that are too short.
 */
#include "formats/cmf.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

// The six events include no end of track, so a decoded file has seven. The clock values 48 and 96
// differ, so mixing up their header words would show.
CmfSong demoSong() {
    CmfSong song;
    song.ticksPerQuarter = 48;
    song.ticksPerSecond = 96;
    song.basicTempo = 0x7A12;
    song.instruments = {
        {0x01, 0x11, 0x4F, 0x00, 0xF1, 0xD2, 0x53, 0x74, 0x00, 0x00, 0x06},
        {0x21, 0x21, 0x1A, 0x00, 0xC2, 0xB1, 0x25, 0x35, 0x01, 0x02, 0x0E},
    };
    song.events = {
        {0, {0xC0, 0x00}},       {0, {0xC3, 0x01}},       {0, {0x90, 60, 100}},
        {200, {0x80, 60, 0}},    {20000, {0x93, 64, 90}},  // a delta of three bytes
        {0, {0xB0, 0x67, 0x00}},                           // the CMF rhythm-mode controller
    };
    return song;
}

TEST(Cmf, HeaderOfWrittenFile) {
    auto file = encodeCmf(demoSong());
    ASSERT_GE(file.size(), kCmfHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CTMF");
    auto h = decodeCmfHeader(file);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->version, 0x0110);
    EXPECT_EQ(h->instrumentOffset, 0x28);
    EXPECT_EQ(h->musicOffset, 0x28 + 2 * 16);
    EXPECT_EQ(h->ticksPerQuarter, 48);
    EXPECT_EQ(h->ticksPerSecond, 96);
    EXPECT_EQ(h->instrumentCount, 2);
    EXPECT_EQ(h->basicTempo, 0x7A12);
    // little-endian words at the offsets the player reads
    EXPECT_EQ(file[0x06], 0x28);
    EXPECT_EQ(file[0x07], 0x00);
    EXPECT_EQ(file[0x0C], 96);
    EXPECT_EQ(file[0x24], 2);
    std::array<uint8_t, 16> channels{};
    // The statuses C0, C3, 90, 80, 93 and B0 address channels 0 and 3 and no others.
    channels[0] = channels[3] = 1;
    EXPECT_EQ(h->channelsInUse, channels);
}

TEST(Cmf, InstrumentsAndEventsReadBack) {
    auto song = demoSong();
    auto file = encodeCmf(song);
    auto h = decodeCmfHeader(file);
    auto instruments = decodeCmfInstruments(file, *h);
    ASSERT_TRUE(instruments);
    EXPECT_EQ(*instruments, song.instruments);
    EXPECT_EQ(file[0x28 + 10], 0x06);  // feedback/connection is byte 10
    // The last of the five filler bytes behind the eleven register values.
    EXPECT_EQ(file[0x28 + 15], 0x00);

    auto events = decodeCmfEvents(file, *h);
    ASSERT_TRUE(events);
    auto expected = song.events;
    expected.push_back({0, {0xFF, 0x2F, 0x00}});
    EXPECT_EQ(*events, expected);
    // 20000 = 0x4E20 as a variable-length number: 81 9C 20
    std::vector<uint8_t> vlq;
    appendVariableLength(vlq, 20000);
    EXPECT_EQ(vlq, (std::vector<uint8_t>{0x81, 0x9C, 0x20}));
}

TEST(Cmf, NoInstrumentsStillAValidFile) {
    CmfSong song;
    auto file = encodeCmf(song);
    auto h = decodeCmfHeader(file);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->instrumentCount, 0);
    EXPECT_EQ(h->musicOffset, 0x28);
    // The four extra bytes are the added end of track with its zero delta.
    EXPECT_EQ(file.size(), 0x28u + 4);
    EXPECT_TRUE(decodeCmfInstruments(file, *h)->empty());
}

TEST(Cmf, RunningStatusExpanded) {
    auto file = encodeCmf(CmfSong{});
    // Drops the added end of track but keeps the header, whose music offset 0x28 then points at
    // the bytes inserted next. There, 62 after the delta 0x10 has its top bit clear, so it is data
    // for the earlier status 91h.
    file.resize(0x28);
    file.insert(file.end(), {0x00, 0x91, 60, 100, 0x10, 62, 100, 0x00, 0xFF, 0x2F, 0x00});
    auto events = decodeCmfEvents(file, *decodeCmfHeader(file));
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 3u);
    EXPECT_EQ((*events)[1], (CmfEvent{16, {0x91, 62, 100}}));
}

TEST(Cmf, RefusedFiles) {
    std::vector<uint8_t> notCmf = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    EXPECT_FALSE(hasCmfSignature(notCmf));
    EXPECT_FALSE(decodeCmfHeader(notCmf));
    std::vector<uint8_t> tiny = {'C', 'T', 'M'};
    EXPECT_FALSE(hasCmfSignature(tiny));
    std::vector<uint8_t> headerOnly = {'C', 'T', 'M', 'F', 0x10, 0x01};
    EXPECT_TRUE(hasCmfSignature(headerOnly));
    EXPECT_FALSE(decodeCmfHeader(headerOnly));

    auto file = encodeCmf(demoSong());
    // The file now ends in 00 FF, a delta and a meta status without a type byte.
    file.resize(file.size() - 2);  // cut inside the end of the track
    EXPECT_FALSE(decodeCmfEvents(file, *decodeCmfHeader(file)));
}

}  // namespace
}  // namespace formats
