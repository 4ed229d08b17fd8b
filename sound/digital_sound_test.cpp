#include "sound/digital_sound.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"
#include "sound/test_sound.h"

using pc::testing::TestMachine;
using soundtest::PortTap;

namespace {

pc::MachineConfig cardAt(uint16_t port, uint8_t irq = 5, uint8_t dma = 1) {
    pc::MachineConfig c;
    c.soundBlaster = {true, port, irq, dma};
    return c;
}

void useHardware(uint8_t irq, uint8_t dma) {
    settings.soundBlasterIrq = irq;
    settings.soundBlasterDma = dma;
    settings.soundsEnabled = true;
}

constexpr uint64_t kQuarterClocks = uint64_t(8192) * 91 * pc::kPitHz / 1000000 + 1;

}  // namespace

TEST(DigitalSound, DefaultsAreDma1Irq5) {
    settings.soundBlasterDma = 0;
    settings.soundBlasterIrq = 0;
    setDefaultSoundHardware();
    EXPECT_EQ(settings.soundBlasterDma, 1);
    EXPECT_EQ(settings.soundBlasterIrq, 5);
}

// Vector, mask bit, cascade and end of interrupt of every line served, and the masks
// after the stop.
TEST(DigitalSound, InterruptLinesFollowTheTable) {
    struct Row {
        uint8_t line, vector;
        uint16_t maskPort;
        uint8_t bit;
        bool cascade;
    };
    const Row rows[] = {
        {2, 0x71, 0xA1, 0x02, true},  {3, 0x0B, 0x21, 0x08, false}, {4, 0x0C, 0x21, 0x10, false},
        {5, 0x0D, 0x21, 0x20, false}, {6, 0x0E, 0x21, 0x40, false}, {7, 0x0F, 0x21, 0x80, false},
        {10, 0x72, 0xA1, 0x04, true}, {11, 0x73, 0xA1, 0x08, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.line));
        TestMachine t(cardAt(0x220, row.line));
        useHardware(row.line, 1);
        pc::outb(0x21, 0xFF);  // everything masked, to see what the start opens
        pc::outb(0xA1, 0xFF);
        pc::FarPtr before = pc::getVector(row.vector);
        startDigitalSound();
        ASSERT_TRUE(soundState().soundCardPresent);
        EXPECT_NE(pc::getVector(row.vector), before);
        EXPECT_EQ(pc::inb(row.maskPort), uint8_t(0xFF & ~row.bit));
        if (row.cascade) {
            EXPECT_EQ(pc::inb(0x21), 0xFB);
        } else {
            EXPECT_EQ(pc::inb(0xA1), 0xFF);
        }

        PortTap eoi(t.machine(), {0x20, 0xA0});
        t.machine().advance(kQuarterClocks + 1000);
        std::vector<std::pair<uint16_t, uint8_t>> expected = {{0x20, 0x20}};
        if (row.cascade) expected.push_back({0xA0, 0x20});
        EXPECT_EQ(eoi.writes, expected);
        EXPECT_EQ(soundState().quarterIndex, 0);

        stopDigitalSound();
        EXPECT_FALSE(soundState().soundCardPresent);
        EXPECT_EQ(pc::getVector(row.vector), before);
        EXPECT_EQ(pc::inb(row.maskPort), 0xFF);
        if (row.cascade) {
            EXPECT_EQ(pc::inb(0x21) & 0x04, 0);  // the cascade stays open
        }
    }
}

TEST(DigitalSound, PlaybackStartProgramsDspAndDmaInOrder) {
    TestMachine t(cardAt(0x220, 5, 1));
    useHardware(5, 1);
    std::vector<uint16_t> ports = soundtest::portRange(0x00, 0x0F);
    ports.push_back(0x83);
    ports.push_back(0x22C);
    PortTap tap(t.machine(), ports);
    startDigitalSound();
    ASSERT_TRUE(soundState().soundCardPresent);
    uint32_t a = soundState().ringBuffer.address.linear();
    std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x22C, 0xD1},
        {0x22C, 0x40},
        {0x22C, 0xA5},
        {0x0A, 0x05},
        {0x0C, 0x00},
        {0x0B, 0x59},
        {0x02, uint8_t(a)},
        {0x02, uint8_t(a >> 8)},
        {0x83, uint8_t(a >> 16)},
        {0x03, 0xFF},
        {0x03, 0x7F},
        {0x0A, 0x01},
        {0x22C, 0x48},
        {0x22C, 0xFF},
        {0x22C, 0x1F},
        {0x22C, 0x1C},
    };
    EXPECT_EQ(tap.writes, expected);
    for (uint32_t i = 0; i < kRingSize; ++i) ASSERT_EQ(soundState().ringBuffer.data[i], 0x80);
    stopDigitalSound();
}

TEST(DigitalSound, DmaChannelsUseTheirPageRegisters) {
    const std::pair<uint8_t, uint16_t> rows[] = {{0, 0x87}, {1, 0x83}, {3, 0x82}};
    for (auto [channel, page] : rows) {
        SCOPED_TRACE(int(channel));
        TestMachine t(cardAt(0x220, 5, channel));
        useHardware(5, channel);
        PortTap tap(t.machine(), {page, uint16_t(2 * channel), uint16_t(2 * channel + 1)});
        startDigitalSound();
        ASSERT_TRUE(soundState().soundCardPresent);
        uint32_t a = soundState().ringBuffer.address.linear();
        std::vector<std::pair<uint16_t, uint8_t>> expected = {{uint16_t(2 * channel), uint8_t(a)},
                                                              {uint16_t(2 * channel), uint8_t(a >> 8)},
                                                              {page, uint8_t(a >> 16)},
                                                              {uint16_t(2 * channel + 1), 0xFF},
                                                              {uint16_t(2 * channel + 1), 0x7F}};
        EXPECT_EQ(tap.writes, expected);
        stopDigitalSound();
    }
}

TEST(DigitalSound, BasePortsTriedInOrderWithout270) {
    const std::pair<uint16_t, bool> rows[] = {{0x210, true},  {0x220, true}, {0x260, true},
                                              {0x270, false}, {0x280, true}, {0x200, false}};
    for (auto [port, found] : rows) {
        SCOPED_TRACE(port);
        TestMachine t(cardAt(port));
        useHardware(5, 1);
        startDigitalSound();
        EXPECT_EQ(soundState().soundCardPresent, found);
        if (found) {
            EXPECT_EQ(soundState().dspBasePort, port);
        }
        stopDigitalSound();
    }
}

// Lines and channels outside the table give no sound, and the card is not touched.
TEST(DigitalSound, UnservedLinesAndChannelsGiveNoSound) {
    const std::pair<uint8_t, uint8_t> rows[] = {{9, 1}, {12, 1}, {15, 1}, {5, 2}, {5, 5}, {5, 7}};
    for (auto [irq, dma] : rows) {
        SCOPED_TRACE(int(irq) * 100 + dma);
        TestMachine t(cardAt(0x220, irq, dma));
        useHardware(irq, dma);
        PortTap tap(t.machine(), soundtest::portRange(0x220, 0x22F));
        uint32_t freeBefore = pc::heapFreeBytes();
        startDigitalSound();
        EXPECT_FALSE(soundState().soundCardPresent);
        EXPECT_TRUE(tap.writes.empty());
        EXPECT_EQ(pc::heapFreeBytes(), freeBefore);
    }
}

TEST(DigitalSound, NoCardNoSound) {
    pc::MachineConfig c;
    c.soundBlaster.present = false;
    TestMachine t(c);
    useHardware(5, 1);
    startDigitalSound();
    EXPECT_FALSE(soundState().soundCardPresent);
    soundtest::writeFile(t.host("a.wav"), soundtest::wavFixture({1, 2, 3, 4}));
    EXPECT_FALSE(loadSoundFile(0, "a.wav"));
}

// The ring lies in one 64 KiB page: a first block across a page is replaced by the
// next one; when that crosses a page too there is no sound.
TEST(DigitalSound, RingStaysInsideOnePage) {
    struct Row {
        const char* name;
        std::vector<uint32_t> before;  // blocks allocated first, in KiB
        std::vector<int> freed;        // of those, released again
        bool sound;
        uint32_t ring;  // linear address of the ring
    };
    // The heap starts at linear 6000h.
    const Row rows[] = {
        {"first fits", {}, {}, true, 0x6000},
        {"first crosses, second fits", {16}, {}, true, 0x12000},
        {"both cross", {16, 32, 32, 32}, {1, 3}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestMachine t(cardAt(0x220));
        useHardware(5, 1);
        std::vector<pc::HeapBlock> blocks;
        for (uint32_t kb : row.before) blocks.push_back(pc::heapAllocate(kb * 1024));
        if (!row.freed.empty()) {
            // Fill the rest so only the freed holes remain.
            pc::heapAllocate(pc::heapLargestFree());
            for (int i : row.freed) pc::heapFree(blocks[size_t(i)]);
        }
        uint32_t freeBefore = pc::heapFreeBytes();
        startDigitalSound();
        EXPECT_EQ(soundState().soundCardPresent, row.sound);
        if (row.sound) {
            EXPECT_EQ(soundState().ringBuffer.address.linear(), row.ring);
            EXPECT_EQ(pc::heapFreeBytes(), freeBefore - kRingSize);
        } else {
            EXPECT_EQ(pc::heapFreeBytes(), freeBefore);
            EXPECT_EQ(pc::getVector(0x0D).segment, 0xF000);  // the vector is untouched
        }
        stopDigitalSound();
    }
}

TEST(DigitalSound, LoadConvertsSamplesFromByte46) {
    TestMachine t(cardAt(0x220));
    useHardware(5, 1);
    startDigitalSound();
    ASSERT_TRUE(soundState().soundCardPresent);
    // 4 data bytes: length = 52 - 48 = 4, so 5 samples are converted and 6 bytes read.
    soundtest::writeFile(t.host("s.wav"), soundtest::wavFixture({0, 3, 4, 128, 255, 200}));
    ASSERT_TRUE(loadSoundFile(7, "S.WAV"));
    const SoundSlot& s = soundState().soundSlots[7];
    EXPECT_EQ(s.length, 6 - 2);
    const int8_t expected[] = {-32, -32, -31, 0, 31};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(int8_t(s.samples.data[i]), expected[i]) << i;
    EXPECT_EQ(s.samples.data[5], 200);  // the last byte is read, not converted

    // Exactly 48 bytes: length 0, an empty slot to the video player.
    soundtest::writeFile(t.host("e.wav"), soundtest::wavFixture({9, 9}));
    EXPECT_TRUE(loadSoundFile(8, "e.wav"));
    EXPECT_EQ(soundState().soundSlots[8].length, 0);

    // Shorter than 48 bytes: not loaded, and the slot's old sound is gone.
    soundtest::writeFile(t.host("short.wav"), std::string(47, '\x80'));
    EXPECT_FALSE(loadSoundFile(7, "short.wav"));
    EXPECT_EQ(soundState().soundSlots[7].length, 0);
    EXPECT_FALSE(loadSoundFile(7, "missing.wav"));
    emptySoundSlot(soundState().soundSlots[8]);
    stopDigitalSound();
}

// Headless on the virtual clock, heard through PC_DAC_WAV: two mixes of one sound
// overlap at double amplitude from the positions the count gave, and each quarter
// is silent again once it has been played.
TEST(DigitalSoundCapture, MixesOverlapAndQuartersAreClearedAfterPlaying) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig c = cardAt(0x220);
    c.dacWav = folder + "/dac.wav";
    constexpr uint32_t kSamples = 3001;
    uint32_t first = 0, second = 0;
    {
        TestMachine t(c);
        useHardware(5, 1);
        startDigitalSound();
        ASSERT_TRUE(soundState().soundCardPresent);
        soundtest::writeFile(t.host("tone.wav"), soundtest::wavFixture(std::vector<uint8_t>(kSamples + 1, 255)));
        ASSERT_TRUE(loadSoundFile(1, "tone.wav"));
        ASSERT_EQ(soundState().soundSlots[1].length, kSamples - 1);
        t.machine().advance(1000 * 109);  // about 1000 bytes into the first quarter
        auto firstMixed = [] {
            for (uint32_t i = 0; i < kRingSize; ++i)
                if (soundState().ringBuffer.data[i] != 0x80) return i;
            return kRingSize;
        };
        mixSound(soundState().soundSlots[1]);
        first = firstMixed();
        t.machine().advance(300 * 109);
        mixSound(soundState().soundSlots[1]);
        ASSERT_EQ(soundState().ringBuffer.data[first], 0x80 + 31);
        for (second = first; soundState().ringBuffer.data[second] == 0x80 + 31; ++second) {
        }
        EXPECT_GT(first, 900u);
        EXPECT_GT(second, first + 250);
        ASSERT_LT(second + kSamples, kQuarterSize);  // everything lies in quarter 0
        EXPECT_EQ(soundState().ringBuffer.data[second], 0x80 + 62);

        t.machine().advance(kQuarterClocks);  // quarter 0 played, its interrupt came
        EXPECT_EQ(soundState().quarterIndex, 0);
        for (uint32_t i = 0; i < kQuarterSize; ++i) ASSERT_EQ(soundState().ringBuffer.data[i], 0x80) << i;
        t.machine().advance(4 * kQuarterClocks);  // round the ring once more
        stopDigitalSound();
    }
    soundtest::Wav w = soundtest::readWav(folder + "/dac.wav");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(w.rate, 10989u);
    EXPECT_EQ(w.bits, 8);
    ASSERT_GT(w.samples.size(), kRingSize + kQuarterSize);
    for (uint32_t i = 0; i < w.samples.size(); ++i) {
        int expected = 128;
        if (i >= first && i < first + kSamples) expected += 31;
        if (i >= second && i < second + kSamples) expected += 31;
        // The first byte of a mix may already be on its way while the count is read.
        if ((i == first || i == second) && w.samples[i] == expected - 31) continue;
        ASSERT_EQ(w.samples[i], expected) << "byte " << i;
    }
}
