#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/devices/sound/sound_hardware.h"

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

pc::MachineConfig card(uint16_t port = 0x220) {
    pc::MachineConfig c;
    c.soundBlaster = {true, port, 5, 1};
    return c;
}

}  // namespace

TEST(Dsp, ResetAnswersAaAfterAMoment) {
    TestMachine t(card());
    pc::outb(0x226, 1);
    pc::outb(0x226, 0);
    t.machine().advance(200);
    EXPECT_TRUE(pc::inb(0x22E) & 0x80);
    EXPECT_EQ(pc::inb(0x22A), 0xAA);
    EXPECT_FALSE(pc::inb(0x22E) & 0x80);  // nothing more to read
    // Version 2.01.
    pc::outb(0x22C, 0xE1);
    EXPECT_EQ(pc::inb(0x22A), 0x02);
    EXPECT_EQ(pc::inb(0x22A), 0x01);
}

TEST(Dsp, WriteBusyBitShowsAfterEachByte) {
    TestMachine t(card());
    EXPECT_FALSE(pc::inb(0x22C) & 0x80);
    pc::outb(0x22C, 0xD1);
    EXPECT_TRUE(pc::inb(0x22C) & 0x80);
    EXPECT_FALSE(pc::inb(0x22C) & 0x80);
}

TEST(Dsp, AbsentCardAnswersNothing) {
    TestMachine t(card(0x240));
    for (uint16_t p = 0x220; p <= 0x22F; ++p) EXPECT_EQ(pc::inb(p), 0xFF) << p;
    pc::MachineConfig none;
    none.soundBlaster.present = false;
    TestMachine u(none);
    for (uint16_t p : {0x226, 0x22A, 0x22C, 0x22E, 0x388}) EXPECT_EQ(pc::inb(p), 0xFF) << p;
}

TEST(Dsp, InterruptWaitsForItsAcknowledge) {
    TestMachine t(card());
    int seen = 0;
    pc::setVector(0x0D, pc::installCode([&](pc::Regs&) {
                      ++seen;
                      pc::outb(0x20, 0x20);
                  }));
    pc::outb(0x21, pc::inb(0x21) & ~0x20);
    pc::outb(0x22C, 0xF2);
    EXPECT_EQ(seen, 1);
    pc::outb(0x22C, 0xF2);  // not acknowledged: the line is still up
    EXPECT_EQ(seen, 1);
    pc::inb(0x22E);
    pc::outb(0x22C, 0xF2);
    EXPECT_EQ(seen, 2);
}

// Channel 1 playing a 4 KiB ring: the count read through the flip-flop goes down
// by one a byte at the DSP's rate, and the interrupt comes after each block.
TEST(Dma, CountFollowsTheDspAndInterruptsEachBlock) {
    TestMachine t(card());
    // The DMA reads a heap block at 1000:0000, behind one that fills the heap below it.
    ASSERT_TRUE(pc::heapAllocate(0x10000 - 0x6000));
    ASSERT_EQ(pc::heapAllocate(0x1000).address, (pc::FarPtr{0x1000, 0}));
    int interrupts = 0;
    pc::setVector(0x0D, pc::installCode([&](pc::Regs&) {
                      ++interrupts;
                      pc::inb(0x22E);
                      pc::outb(0x20, 0x20);
                  }));
    pc::outb(0x21, pc::inb(0x21) & ~0x20);
    pc::outb(0x0A, 5);
    pc::outb(0x0C, 0);
    pc::outb(0x0B, 0x59);
    pc::outb(0x02, 0x00);
    pc::outb(0x02, 0x00);
    pc::outb(0x83, 0x01);  // 10000h
    pc::outb(0x03, 0xFF);
    pc::outb(0x03, 0x0F);
    pc::outb(0x0A, 1);
    for (uint8_t b : {0xD1, 0x40, 0xA5, 0x48, 0xFF, 0x03, 0x1C}) pc::outb(0x22C, b);  // 1 KiB blocks
    uint64_t start = t.machine().now();
    auto count = [] {
        uint8_t low = pc::inb(0x03);
        return uint16_t(low | pc::inb(0x03) << 8);
    };
    EXPECT_EQ(count(), 0x0FFF);
    // 100 bytes at 91 us each.
    t.machine().advance(start + uint64_t(100) * 91 * pc::kPitHz / 1000000 + 20 - t.machine().now());
    uint16_t c = count();
    EXPECT_GE(c, 0x0FFF - 101);
    EXPECT_LE(c, 0x0FFF - 100);
    EXPECT_EQ(interrupts, 0);
    t.machine().advance(uint64_t(1024) * 91 * pc::kPitHz / 1000000);
    EXPECT_EQ(interrupts, 1);
    t.machine().advance(uint64_t(3 * 1024) * 91 * pc::kPitHz / 1000000);
    EXPECT_EQ(interrupts, 4);
    c = count();  // round the 4 KiB once: auto-initialised
    EXPECT_GE(c, 0x0FFF - 102);
    EXPECT_LE(c, 0x0FFF - 99);
    // Paused, the count stands still.
    pc::outb(0x22C, 0xD0);
    c = count();
    t.machine().advance(10000);
    EXPECT_EQ(count(), c);
}

// The detection of the FM chip by its timer, at 388h and at the card's base + 8.
TEST(Opl, TimerOneSetsTheStatusBits) {
    TestMachine t(card());
    for (uint16_t base : {uint16_t(0x388), uint16_t(0x228)}) {
        SCOPED_TRACE(base);
        auto reg = [&](uint8_t r, uint8_t v) {
            pc::outb(base, r);
            pc::outb(uint16_t(base + 1), v);
        };
        reg(4, 0x60);
        reg(4, 0x80);
        EXPECT_EQ(pc::inb(base) & 0xE0, 0x00);
        reg(2, 0xFF);
        reg(4, 0x21);
        t.machine().advance(200);  // 80 us and more
        EXPECT_EQ(pc::inb(base) & 0xE0, 0xC0);
        reg(4, 0x60);
        reg(4, 0x80);
        EXPECT_EQ(pc::inb(base) & 0xE0, 0x00);
    }
}

namespace {

// The FM chip as the host hears it (and, with `capture`, as the capture file gets
// it): nine chords' notes held a quarter of a second, then let go.
class FmRig {
public:
    explicit FmRig(bool capture) : t_(std::make_unique<TestMachine>(config(capture, folder_))) {
        pc::internal::soundHardware()->listen();
        reg(0x01, 0x20);
        for (int ch = 0; ch < 9; ++ch) {
            const int ops[2] = {(ch / 3) * 8 + ch % 3, (ch / 3) * 8 + ch % 3 + 3};
            for (int o = 0; o < 2; ++o) {
                reg(0x20 + ops[o], 0x21);
                reg(0x40 + ops[o], o ? 0x00 : 0x10);
                reg(0x60 + ops[o], 0xF2);
                reg(0x80 + ops[o], 0x56);
                reg(0xE0 + ops[o], ch % 4);
            }
            reg(0xC0 + ch, 0x30 | (ch & 1));
            reg(0xA0 + ch, 0x40 + ch * 7);
            reg(0xB0 + ch, 0x31);
        }
        play(pc::kSlotRate / 4);
        for (int ch = 0; ch < 9; ++ch) reg(0xB0 + ch, 0x11);
    }
    ~FmRig() {
        t_.reset();
        std::filesystem::remove_all(folder_);
    }

    static void reg(int r, int v) {
        pc::outb(0x388, uint8_t(r));
        pc::outb(0x389, uint8_t(v));
    }
    // The host's samples of the next `slots` slots, rendered a few milliseconds at a time.
    std::vector<int16_t> play(uint64_t slots) {
        auto& hw = *pc::internal::soundHardware();
        std::vector<int16_t> heard;
        uint64_t slot = t_->machine().now() / pc::kClocksPerSlot;
        for (const uint64_t end = slot + slots; slot < end;) {
            t_->machine().advance(std::min<uint64_t>(end - slot, 256) * pc::kClocksPerSlot);
            hw.renderUpToNow();
            for (const uint64_t now = t_->machine().now() / pc::kClocksPerSlot; slot < now; ++slot)
                heard.push_back(int16_t(hw.timeline().fm(slot)));
        }
        return heard;
    }

private:
    static pc::MachineConfig config(bool capture, const std::string& folder) {
        pc::MachineConfig c = card();
        if (capture) c.fmWav = folder + "/fm.wav";
        return c;
    }
    std::string folder_ = pc::testing::makeTempFolder();
    std::unique_ptr<TestMachine> t_;
};

}  // namespace

// Released, the chip's output never settles: a few steps around zero go on as its
// phases turn. A host that only listens hears the emulator up to the rest and then its
// last sample held; a register write wakes the emulator again. A capture gets every
// sample emulated.
TEST(Opl, AtRestTheHostHearsTheLastSampleUntilTheNextWrite) {
    const uint64_t kTwoSeconds = uint64_t{2} * pc::kSlotRate;
    std::vector<int16_t> exact = FmRig(true).play(kTwoSeconds);
    FmRig heard(false);
    std::vector<int16_t> held = heard.play(kTwoSeconds);
    size_t rest = 0;  // where the heard output starts to stand still
    while (rest < held.size() && held[rest] == exact[rest]) ++rest;
    ASSERT_LT(rest, held.size()) << "the heard output follows the emulator throughout";
    ASSERT_GT(rest, size_t(pc::kSlotRate / 4)) << "the release is heard";
    EXPECT_LT(rest, size_t(pc::kSlotRate)) << "at rest within a second of the release";
    for (size_t i = rest; i < exact.size(); ++i) {
        ASSERT_LE(std::abs(exact[i]), 64) << i;  // what rests is quiet
        ASSERT_EQ(held[i], held[rest - 1]) << i;
    }
    auto [low, high] = std::minmax_element(exact.begin() + long(rest), exact.end());
    EXPECT_LT(*low, *high) << "the emulated output moves on at rest";

    // A write that is not a key wakes the emulator: the output moves again.
    FmRig::reg(0x40, 0x10);
    std::vector<int16_t> woken = heard.play(pc::kSlotRate / 10);
    auto [wokenLow, wokenHigh] = std::minmax_element(woken.begin(), woken.end());
    EXPECT_LT(*wokenLow, *wokenHigh);
    // And a key is heard at once.
    FmRig::reg(0xB0, 0x31);
    std::vector<int16_t> note = heard.play(pc::kSlotRate / 10);
    EXPECT_GT(*std::max_element(note.begin(), note.end()), 1000);
}
