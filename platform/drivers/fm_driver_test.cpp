// The resident FM driver called as a program calls it: the status byte while music
// plays and after it, the timer it takes and gives back, and the chip between songs.
#include "platform/drivers/fm_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"
#include "sound/test_sound.h"

using pc::testing::TestMachine;

namespace {

using Bytes = std::vector<uint8_t>;

pc::MachineConfig card() {
    pc::MachineConfig c;
    c.soundBlaster = {true, 0x220, 5, 1};
    return c;
}

class DriverRig {
public:
    DriverRig() : machine_(card()), tap_(machine_.machine(), {0x228, 0x229, 0x40, 0x43}) {
        pc::setDriverPortText("220");
        EXPECT_TRUE(pc::startResidentDriver());
        interrupt_ = uint8_t(pc::driverInterruptNumber());
        status_ = pc::heapAllocate(1);
        table_ = pc::heapAllocate(64);
        for (uint32_t i = 0; i < 64; ++i) table_.data[i] = uint8_t(0x10 + i);
        music_ = pc::heapAllocate(512);
        call(1, status_.address.offset, 0, status_.address.segment);
    }

    uint16_t call(uint16_t function, uint16_t ax = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Regs r;
        r.bx = function;
        r.ax = ax;
        r.cx = cx;
        r.dx = dx;
        pc::intr(interrupt_, r);
        return r.ax;
    }

    // Functions 7, 4, 2 and 6 as the player issues them, at `rate` ticks a second.
    void play(const Bytes& block, uint16_t rate = 100) {
        std::copy(block.begin(), block.end(), music_.data);
        divisor_ = uint16_t(pc::kPitHz / rate);
        call(7);
        call(4, divisor_);
        call(2, table_.address.offset, 4, table_.address.segment);
        tap_.writes.clear();
        call(6, music_.address.offset, 0, music_.address.segment);
        start_ = machine_.machine().now();
    }

    // The same with the music alone in a block of its own size, and after the block
    // more notes that are no part of it.
    void playCut(const Bytes& block) {
        // Notes lie in the free memory behind the block: a larger block is filled with
        // them and freed, and the cut one takes its place.
        pc::heapFree(music_);
        pc::HeapBlock larger = pc::heapAllocate(uint32_t(block.size() + 240));
        const Bytes behind = {0x00, 0x90, 70, 0x7F, 0x10};
        for (size_t i = 0; i < 240; ++i) larger.data[block.size() + i] = behind[i % behind.size()];
        pc::heapFree(larger);
        music_ = pc::heapAllocate(uint32_t(block.size()));
        EXPECT_EQ(music_.address.segment, larger.address.segment);
        play(block);
    }

    // Runs the machine to the middle of the music's `tick`-th timer period.
    void runTo(uint32_t tick) {
        uint64_t target = start_ + uint64_t(tick) * divisor_ + divisor_ / 2;
        uint64_t now = machine_.machine().now();
        if (target > now) machine_.machine().advance(target - now);
    }

    uint8_t status() const { return *status_.data; }
    // The last value written to an OPL register since the music started.
    int opl(uint8_t reg) const {
        int v = -1;
        for (size_t i = 0; i + 1 < tap_.writes.size(); ++i)
            if (tap_.writes[i] == std::pair<uint16_t, uint8_t>{0x228, reg} && tap_.writes[i + 1].first == 0x229)
                v = tap_.writes[i + 1].second;
        return v;
    }
    // The values written to the timer's ports since the music started.
    std::vector<std::pair<uint16_t, uint8_t>> timerWrites() const {
        std::vector<std::pair<uint16_t, uint8_t>> out;
        for (const auto& w : tap_.writes)
            if (w.first == 0x40 || w.first == 0x43) out.push_back(w);
        return out;
    }
    double frequency(int voice) const {
        int a = opl(uint8_t(0xA0 + voice)), b = opl(uint8_t(0xB0 + voice));
        int fnum = a | (b & 3) << 8, block = (b >> 2) & 7;
        return fnum * 49716.0 / double(1 << (20 - block));
    }
    uint16_t divisor() const { return divisor_; }
    pc::Machine& machine() { return machine_.machine(); }
    // Writes to the chip's and the timer's ports since the music started.
    size_t writeCount() const { return tap_.writes.size(); }
    // Runs the machine just past its next timer interrupt.
    void nextInterrupt() {
        pc::Machine& m = machine_.machine();
        m.advance(m.impl().pit->tickEvent().when - m.now() + 1);
    }

private:
    TestMachine machine_;
    soundtest::PortTap tap_;
    uint8_t interrupt_ = 0;
    pc::HeapBlock status_;
    pc::HeapBlock table_;
    pc::HeapBlock music_;
    uint16_t divisor_ = 0;
    uint64_t start_ = 0;
};

}  // namespace

// The status byte: FFh from the start, each marker's value as it comes, 0 at the
// end of the track.
TEST(FmDriver, StatusByteShowsMarkersAndTheEnd) {
    struct Row {
        const char* name;
        Bytes block;
        std::vector<std::pair<uint32_t, uint8_t>> statusAfterTick;
    };
    const Row rows[] = {
        {"markers",
         {0x00, 0xB0, 0x66, 0x05, 0x0A, 0xB3, 0x66, 0x7F, 0x0A, 0xB0, 0x66, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{0, 0xFF}, {1, 0x05}, {10, 0x05}, {11, 0x7F}, {21, 0x7F}, {30, 0x7F}, {31, 0x00}}},
        {"a note and the end",
         {0x00, 0x90, 69, 0x7F, 0x81, 0x00, 0xFF, 0x2F, 0x00},
         {{0, 0xFF}, {1, 0xFF}, {128, 0xFF}, {129, 0x00}, {200, 0x00}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DriverRig rig;
        rig.play(r.block);
        for (const auto& [tick, status] : r.statusAfterTick) {
            rig.runTo(tick);
            EXPECT_EQ(rig.status(), status) << "after tick " << tick;
        }
    }
}

// A song cut off in its events (a broken download) ends where its block ends, as its
// end would: keys off, status 0. The bytes behind the block are not played.
TEST(FmDriver, SongCutOffEndsWhereItsBlockEnds) {
    const Bytes rows[] = {
        {0x00, 0x90, 69, 0x7F, 0x81},  // a wait cut short
        {0x00, 0x90, 69},              // an event cut short
        {},                            // not even the first wait
    };
    for (const Bytes& cut : rows) {
        SCOPED_TRACE(cut.size());
        DriverRig rig;
        rig.playCut(cut);
        rig.runTo(3);
        EXPECT_EQ(rig.status(), 0);
        int key = rig.opl(0xB0);
        EXPECT_TRUE(key < 0 || !(key & 0x20)) << key;
    }
}

// However the music stops, the keys go off, the status byte goes to 0 and the timer
// gets its BIOS rate back.
TEST(FmDriver, StoppingSilencesAndGivesTheTimerBack) {
    enum class Stop { EndOfTrack, Function7, Function8 };
    for (Stop how : {Stop::EndOfTrack, Stop::Function7, Stop::Function8}) {
        SCOPED_TRACE(int(how));
        DriverRig rig;
        rig.play({0x00, 0x90, 69, 0x7F, 0x00, 0x9B, 0x3C, 0x7F, 0x32, 0xFF, 0x2F, 0x00});
        const uint16_t d = rig.divisor();
        rig.runTo(10);
        EXPECT_EQ(rig.opl(0xB0) & 0x20, 0x20);
        EXPECT_EQ(rig.opl(0xB1) & 0x20, 0x20);
        if (how == Stop::EndOfTrack) rig.runTo(60);
        if (how == Stop::Function7) {
            EXPECT_EQ(rig.call(7), 0);
        }
        if (how == Stop::Function8) rig.call(8);
        EXPECT_EQ(rig.status(), 0);
        EXPECT_EQ(rig.opl(0xB0) & 0x20, 0);
        EXPECT_EQ(rig.opl(0xB1) & 0x20, 0);
        using W = std::pair<uint16_t, uint8_t>;
        EXPECT_EQ(rig.timerWrites(), (std::vector<W>{{0x43, 0x36},
                                                     {0x40, uint8_t(d)},
                                                     {0x40, uint8_t(d >> 8)},
                                                     {0x43, 0x36},
                                                     {0x40, 0x00},
                                                     {0x40, 0x00}}));
        EXPECT_EQ(rig.call(7), 1);  // nothing plays any more
    }
}

// The player starts the next song with functions 7, 4, 2 and 6, without a reset:
// the song before must not leave its rhythm mode, transposition or programs behind,
// since a file that does not set them expects the defaults.
TEST(FmDriver, NextSongStartsFromTheDefaults) {
    DriverRig rig;
    rig.play({0x00, 0xB0, 0x67, 0x01, 0x00, 0xB0, 0x68, 0x40, 0x00, 0xC0, 0x03, 0x00, 0x9B, 0x24, 0x7F, 0x05, 0xFF,
              0x2F, 0x00});
    rig.runTo(10);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(rig.opl(0xBD), 0x20);  // the drums were on

    rig.play({0x00, 0x90, 69, 0x7F, 0x00, 0x9B, 0x3C, 0x7F, 0x32, 0xFF, 0x2F, 0x00});
    rig.runTo(5);
    EXPECT_EQ(rig.opl(0xBD) & 0x20, 0);         // melodic again
    EXPECT_NEAR(rig.frequency(0), 440.0, 0.5);  // not transposed
    EXPECT_EQ(rig.opl(0x20), 0x10);             // instrument 0's first byte
    EXPECT_EQ(rig.opl(0xB1) & 0x20, 0x20);      // channel 11 plays a melodic voice
    EXPECT_NEAR(rig.frequency(1), 261.63, 0.5);
}

// The timer interrupts the driver calls unseen, while its music waits, change nothing
// a program can read: no write to the chip or the timer, the same BIOS tick count and
// status byte. The first interrupt after them changes something.
TEST(FmDriver, TicksCalledUnseenChangeNothingAProgramReads) {
    DriverRig rig;
    // A note, its end 5 ticks on, a marker 13 ticks later, the end 30 ticks after it.
    rig.play({0x00, 0x90, 69, 0x7F, 0x05, 0x80, 69, 0x00, 0x0D, 0xB0, 0x66, 0x05, 0x1E, 0xFF, 0x2F, 0x00});
    rig.runTo(0);
    pc::Machine& m = rig.machine();
    struct Seen {
        size_t writes;
        uint32_t ticks;
        uint8_t status;
        bool operator==(const Seen&) const = default;
    };
    auto look = [&] { return Seen{rig.writeCount(), pc::peekd(pc::FarPtr{0x40, 0x6C}), rig.status()}; };
    uint64_t unseen = 0;
    for (int k = 1; k < 80;) {
        const uint64_t n = m.unseenTicks();
        const Seen before = look();
        for (uint64_t i = 0; i < n; ++i, ++k) {
            rig.nextInterrupt();
            EXPECT_EQ(look(), before) << "interrupt " << k << ", " << i + 1 << " of " << n << " unseen";
        }
        unseen += n;
        rig.nextInterrupt();
        EXPECT_NE(look(), before) << "interrupt " << k << ", after " << n << " unseen";
        ++k;
    }
    // Most of the music's ticks: the BIOS's own come about every fifth.
    EXPECT_GT(unseen, 30u);
}
