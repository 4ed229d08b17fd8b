#include "platform/devices/video/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;
using namespace pc::internal;

namespace {

// Returns the registers as the call left them, so a test can check answers such as AX or DX
// directly.
pc::Regs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    pc::intr(0x10, r);
    return r;
}

// Points into the live palette, so a range longer than three bytes runs on into the following
// entries.
const uint8_t* dac(int i) { return &videoCard().dac[size_t(i) * 3]; }

std::vector<uint8_t> readHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Dac, PortsStepThroughTheEntries) {
    TestMachine t;
    pc::outb(0x3C8, 10);
    // Six writes fill entries 10 and 11, three components each; FFh keeps only its low six bits
    // and is stored as 63.
    for (uint8_t v : {1, 2, 3, 4, 5, 0xFF}) pc::outb(0x3C9, v);
    EXPECT_EQ((std::vector<uint8_t>(dac(10), dac(10) + 6)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 63}));
    // Reading has its own index, so this selects entry 11 without disturbing the write index
    // checked at the end.
    pc::outb(0x3C7, 11);
    EXPECT_EQ(pc::inb(0x3C9), 4);
    EXPECT_EQ(pc::inb(0x3C9), 5);
    EXPECT_EQ(pc::inb(0x3C9), 63);
    EXPECT_EQ(pc::inb(0x3C8), 12);  // the write index stepped on after blue
}

TEST(Dac, GreySummingWhileOn) {
    TestMachine t;
    EXPECT_EQ(video(0x1200, 0x0033).al(), 0x12);
    pc::outb(0x3C8, 1);
    for (uint8_t v : {63, 0, 0}) pc::outb(0x3C9, v);
    EXPECT_EQ((std::vector<uint8_t>(dac(1), dac(1) + 3)), (std::vector<uint8_t>(3, greyOf(63, 0, 0))));
    // The weights 77, 151 and 28 add up to 256, so a grey or white colour keeps its level.
    EXPECT_EQ(greyOf(63, 63, 63), 63);
    // 151 * 63 + 128 = 9641, and 9641 / 256 cuts to 37.
    EXPECT_EQ(greyOf(0, 63, 0), 37);
    // Summing acts when an entry is stored, so switching it off affects only later writes.
    video(0x1201, 0x0033);
    pc::outb(0x3C8, 2);
    for (uint8_t v : {63, 0, 0}) pc::outb(0x3C9, v);
    EXPECT_EQ((std::vector<uint8_t>(dac(2), dac(2) + 3)), (std::vector<uint8_t>{63, 0, 0}));
}

TEST(Dac, BlockOfColourRegisters) {
    TestMachine t;
    auto table = pc::heapAllocate(9);
    const uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0x49};
    std::memcpy(table.data, rgb, 9);
    // Entries 254, 255 and 256 are addressed, and the last index is cut to 8 bits and becomes 0.
    // Its blue value 49h loses the upper bits and is stored as 9.
    video(0x1012, 254, 3, table.address.offset, table.address.segment);
    EXPECT_EQ((std::vector<uint8_t>(dac(254), dac(254) + 6)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ((std::vector<uint8_t>(dac(0), dac(0) + 3)), (std::vector<uint8_t>{7, 8, 9}));  // wraps, 6 bits
}

TEST(InputStatus, RetraceSeventyTimesASecond) {
    TestMachine t;
    int starts = 0;
    bool was = false;
    // One second in machine clocks. The loop does nothing but poll the port, so it relies on the
    // clock moving on meanwhile.
    uint64_t end = t.machine().now() + pc::kPitHz;
    while (t.machine().now() < end) {
        bool now = pc::inb(0x3DA) & 0x08;
        if (now && !was) ++starts;
        was = now;
    }
    // The second may begin or end inside a retrace, which can shift the count by one.
    EXPECT_NEAR(starts, 70, 1);
}

// The real clock sleeps no further than this moment, so it must be the first clock
// of the next retrace.
TEST(InputStatus, NextRetraceIsTheFirstClockWithTheBitSet) {
    // A frame lasts about 17045.5 clocks, so the second one starts at clock 17046. From 17045 that
    // is the answer; from 17046 it must be the frame after, since the result lies strictly later.
    for (uint64_t now : {uint64_t(0), uint64_t(1), uint64_t(17045), uint64_t(17046), uint64_t(123456789),
                         uint64_t(pc::kPitHz) * 3600 - 1}) {
        uint64_t next = nextVerticalRetrace(now);
        EXPECT_GT(next, now);
        EXPECT_TRUE(inVerticalRetrace(next)) << now;
        EXPECT_FALSE(inVerticalRetrace(next - 1)) << now;
        // Frame starts are rounded up to whole clocks, so the wait can exceed the truncated frame
        // length by one.
        EXPECT_LE(next - now, uint64_t(pc::kPitHz / kFramesPerSecond + 1)) << now;
    }
}

// The real clock sleeps no further than this moment: the first clock at which the
// retrace bit reads otherwise.
TEST(InputStatus, NextEdgeIsTheFirstClockWithTheOtherBit) {
    for (uint64_t now : {uint64_t(0), uint64_t(1064), uint64_t(1065), uint64_t(17045), uint64_t(17046),
                         uint64_t(17046 + 1065), uint64_t(123456789), uint64_t(pc::kPitHz) * 3600 - 1}) {
        uint64_t edge = nextRetraceEdge(now);
        EXPECT_GT(edge, now);
        EXPECT_NE(inVerticalRetrace(edge), inVerticalRetrace(edge - 1)) << now;
        for (uint64_t t = now; t < edge; ++t) ASSERT_EQ(inVerticalRetrace(t), inVerticalRetrace(now)) << now;
    }
}

// A wait on the status bit sees each edge; a program that stopped reading it is not
// woken for the retraces after.
TEST(InputStatus, RetraceWakesOnlyAProgramThatReadsTheStatus) {
    TestMachine t;
    pc::Machine& m = t.machine();
    const uint64_t start = nextVerticalRetrace(m.now() + 10 * pc::kPitHz / kFramesPerSecond);
    const uint64_t end = nextRetraceEdge(start), next = nextRetraceEdge(end);
    EXPECT_EQ(retraceWake(start + 100, false), pc::kNever) << "never read";
    EXPECT_EQ(retraceWake(start + 100, true), start + 100) << "a first read looks at once";
    m.advance(start + 100 - m.now());
    ASSERT_TRUE(pc::inb(0x3DA) & 0x08);
    struct Case {
        uint64_t at;
        bool reading;
        uint64_t wake;
    };
    for (const Case& c : {
             Case{start + 200, true, end},    // the same bit as read: the end of the retrace
             Case{end + 10, true, end + 10},  // the bit changed since the read: look at once
             Case{start + 200, false, end},   // read in this retrace: its end
             Case{end + 10, false, pc::kNever},
             Case{next + 10, false, pc::kNever},
         })
        EXPECT_EQ(retraceWake(c.at, c.reading), c.wake) << c.at - start << (c.reading ? " reading" : "");
    // A program that has polled for other things many times since the read (it left
    // the wait that read the status) is not woken for its edges.
    EXPECT_EQ(retraceWake(start + 200, false, 8), end);
    EXPECT_EQ(retraceWake(start + 200, false, 9), pc::kNever);
    EXPECT_EQ(retraceWake(start + 200, true, 9), end) << "reading it again";
    m.advance(end + 10 - m.now());
    ASSERT_FALSE(pc::inb(0x3DA) & 0x08);
    EXPECT_EQ(retraceWake(end + 20, false), next) << "read between two retraces: the next one";
    EXPECT_EQ(retraceWake(end + 20, true), next);
}

TEST(VideoModes, TextVgaAndVesa) {
    struct Case {
        bool vesa;
        uint16_t ax, bx;
        uint16_t answer;  // AX after the call
        ScreenMode mode;
    };
    const Case cases[] = {
        {true, 0x0013, 0, 0x0013, ScreenMode::Vga},
        {true, 0x4F02, 0x0100, 0x004F, ScreenMode::Vesa},
        {false, 0x4F02, 0x0100, 0x4F02, ScreenMode::Text},  // no VESA BIOS: nothing answers
        {true, 0x4F02, 0x0101, 0x014F, ScreenMode::Text},
    };
    for (const Case& c : cases) {
        pc::MachineConfig config;
        config.vesa = c.vesa;
        TestMachine t(config);
        EXPECT_FALSE(t.machine().inGraphicsMode());
        pc::Regs r = video(c.ax, c.bx);
        EXPECT_EQ(r.ax, c.answer) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(videoCard().mode, c.mode);
        EXPECT_EQ(t.machine().inGraphicsMode(), c.mode != ScreenMode::Text);
        // Mode 03h must lead back to text from each of the states above, including the one where
        // it was never left.
        video(0x0003);
        EXPECT_FALSE(t.machine().inGraphicsMode());
    }
}

TEST(VesaWindow, WindowPositionsInGranularityUnits) {
    for (uint32_t granKb : {64u, 4u}) {
        pc::MachineConfig config;
        config.vesaGranKb = granKb;
        TestMachine t(config);
        ASSERT_EQ(video(0x4F02, 0x0100).ax, 0x004F);
        uint8_t* window = pc::memoryAt(0xA0000);
        // Mark every 64 KiB of the screen through the window.
        for (uint32_t at = 0; at < 256000; at += 65536) {
            EXPECT_EQ(video(0x4F05, 0, 0, uint16_t(at / (granKb * 1024))).ax, 0x004F);
            // The marks are 80h to 83h: different for each bank and never the 0 of cleared memory.
            window[0] = uint8_t(at >> 16 | 0x80);
            window[100] = 0x33;
        }
        EXPECT_EQ(video(0x4F05, 0x0100).dx, 196608 / (granKb * 1024));  // BH=1: where it is
        ScreenImage image;
        // The last mark is still only in the window; the capture copies the window into card
        // memory before reading it.
        ASSERT_TRUE(captureGraphicsScreen(image));
        ASSERT_EQ(image.width, 640);
        for (uint32_t at = 0; at < 256000; at += 65536) {
            EXPECT_EQ(image.pixels[at], uint8_t(at >> 16 | 0x80)) << granKb << " kB at " << at;
            EXPECT_EQ(image.pixels[at + 100], 0x33);
        }
        // Moving back shows what the card holds there.
        video(0x4F05, 0, 0, 0);
        EXPECT_EQ(window[0], 0x80);
    }
}

// Each row of the screen counts as changed when a flush brought new pixels into it, so
// the window compares only those rows; pixels written again unchanged mark nothing.
TEST(VesaWindow, RowsCountAsChangedOnlyWhereThePixelsChanged) {
    TestMachine t;
    const uint64_t beforeMode = videoCard().changes;
    ASSERT_EQ(video(0x4F02, 0x0100).ax, 0x004F);
    uint8_t* window = pc::memoryAt(0xA0000);
    ScreenView view;
    ASSERT_TRUE(viewGraphicsScreen(view));
    ASSERT_NE(view.rowChanged, nullptr);
    for (int y = 0; y < 400; ++y) ASSERT_GT(view.rowChanged[y], beforeMode) << "the mode set marks every row";
    const uint64_t before = view.changes;
    auto changedRows = [&] {
        ScreenView v;
        viewGraphicsScreen(v);
        std::vector<int> rows;
        for (int y = 0; y < 400; ++y)
            if (v.rowChanged[y] > before) rows.push_back(y);
        return rows;
    };
    window[size_t(3) * 640 + 639] = 5;
    window[size_t(4) * 640] = 0;          // as it was
    window[size_t(102) * 640 + 255] = 6;  // the last row the first 64 KiB reach into
    EXPECT_EQ(changedRows(), (std::vector<int>{3, 102}));
    video(0x4F05, 0, 0, 3);  // 192 KiB on: row 307 from its column 128
    window[(307 * 640 + 200) - 196608] = 7;
    window[(399 * 640 + 639) - 196608] = 8;
    window[(400 * 640) - 196608] = 9;  // past the screen, in the card memory
    video(0x4F05, 0, 0, 0);
    EXPECT_EQ(changedRows(), (std::vector<int>{3, 102, 307, 399}));
    ASSERT_TRUE(viewGraphicsScreen(view));
    EXPECT_EQ(view.pixels[307 * 640 + 200], 7);
    EXPECT_EQ(view.pixels[102 * 640 + 255], 6);
}

// A look for display compares the window only after a pointer into it was handed out
// (every write takes one), or at every 16th look; a write through a pointer kept from
// before shows by then, and at once to a look that is not for display.
TEST(VesaWindow, ALookForDisplayComparesTheWindowOnceAPointerIntoItWasHandedOut) {
    TestMachine t;
    ASSERT_EQ(video(0x4F02, 0x0100).ax, 0x004F);
    uint8_t* kept = pc::memoryAt(0xA0000);
    ScreenView view;
    auto pixelShown = [&](size_t at, bool forDisplay) {
        viewGraphicsScreen(view, forDisplay);
        return view.pixels[at];
    };
    EXPECT_EQ(pixelShown(0, true), 0);
    pc::memoryAt(0xA0000)[10] = 4;
    EXPECT_EQ(pixelShown(10, true), 4) << "a write through a pointer handed out after the last look";
    kept[20] = 5;
    int looks = 1;
    while (pixelShown(20, true) != 5 && looks < 100) ++looks;
    EXPECT_EQ(looks, 16) << "a write through a kept pointer, looked at for display";
    kept[30] = 6;
    EXPECT_EQ(pixelShown(30, false), 6) << "a look that is not for display";
}

TEST(Snap, BmpOfTheScreenThroughTheDac) {
    struct Case {
        uint16_t ax, bx;
        int width, height;
    };
    for (Case c : {Case{0x0013, 0, 320, 200}, Case{0x4F02, 0x0100, 640, 400}}) {
        TestMachine t;
        video(c.ax, c.bx);
        pc::memoryAt(0xA0000)[0] = 5;  // top-left pixel
        pc::outb(0x3C8, 5);
        for (uint8_t v : {63, 32, 1}) pc::outb(0x3C9, v);
        std::string path = t.host("shot.bmp");
        t.machine().snap(path);
        auto b = readHost(path);
        size_t stride = size_t(c.width);
        ASSERT_EQ(b.size(), 14 + 40 + 1024 + stride * c.height);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[18] | b[19] << 8, c.width);
        EXPECT_EQ(b[22] | b[23] << 8, c.height);
        EXPECT_EQ(b[28], 8);
        // Entry 5 as blue, green, red widened to 8 bits.
        EXPECT_EQ((std::vector<uint8_t>(b.begin() + 54 + 20, b.begin() + 54 + 23)),
                  (std::vector<uint8_t>{4, 130, 255}));
        // The top row comes last.
        EXPECT_EQ(b[14 + 40 + 1024 + stride * (c.height - 1)], 5);
    }
}
