/*
 * Checks loading, scaling and fading by comparing the 8-bit working palette with the 6-bit values
 * in the emulated video card. A test builds a Screen, fills the palette or writes a file, makes
 * the call and looks at the results. The last fade test also follows time: RetraceWatch answers
 * the status port and records the palettes the DAC held when a retrace was read.
 */
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "graphics/test_screen.h"
#include "platform/machine/machine.h"

using graphics_test::Screen;

namespace {

// Bytes rise by 5 and wrap at 256, so neighbouring components and neighbouring records differ.
std::vector<uint8_t> records(int count, int seed) {
    std::vector<uint8_t> bytes(size_t(count) * 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 5 + seed);
    return bytes;
}

// Points at the entry's red value; green and blue are the next two bytes.
const uint8_t* dac(int index) { return &pc::internal::videoCard().dac[size_t(index) * 3]; }

// The DAC holds 6 bits, so a component is expected without its low two: 252 shows as 63.
void expectDacShowsWorkingPalette(int index) {
    const auto& e = workingPalette[index];
    EXPECT_EQ(dac(index)[0], e.red >> 2) << index;
    EXPECT_EQ(dac(index)[1], e.green >> 2) << index;
    EXPECT_EQ(dac(index)[2], e.blue >> 2) << index;
}

}  // namespace

TEST(LoadPaletteFile, RecordsSetTheirEntries) {
    struct Case {
        int records;
        int lastSet;      // highest entry the file sets
        int wrappedFrom;  // record that ends up in entry 0
    };
    // Ten records fill entries 0 to 9 and leave the rest alone. With 258 the entry number wraps
    // after 255, so record 256 is expected in entry 0.
    for (Case c : {Case{256, 255, 0}, Case{10, 9, 0}, Case{1, 0, 0}, Case{258, 255, 256}}) {
        Screen s(kVgaMode);
        for (auto& e : workingPalette) e = {1, 2, 3};
        // Differs on purpose from what the palette would give: 1 >> 2 is 0, so an entry that still
        // reads 1 was not rewritten.
        for (int i = 0; i < 256; ++i) setDacEntry(uint8_t(i), 1, 1, 1);
        auto bytes = records(c.records, 3);
        s.writeFile("test.ssp", bytes);
        ASSERT_TRUE(loadPaletteFile("test.ssp"));
        EXPECT_EQ(currentPaletteName, "test.ssp");
        EXPECT_EQ(workingPalette[0].red, bytes[size_t(c.wrappedFrom) * 3]) << c.records;
        EXPECT_EQ(workingPalette[c.lastSet].blue, bytes[size_t(c.lastSet) * 3 + 2 +
                                                        (c.records > 256 && c.lastSet < c.records - 256 ? 768 : 0)]);
        expectDacShowsWorkingPalette(0);
        expectDacShowsWorkingPalette(c.lastSet);
        if (c.lastSet < 255) {
            EXPECT_EQ(workingPalette[c.lastSet + 1], (formats::PaletteEntry{1, 2, 3})) << c.records;
            EXPECT_EQ(dac(c.lastSet + 1)[0], 1) << c.records;
        }
    }
}

TEST(LoadPaletteFile, MissingFileChangesNothing) {
    Screen s(kVgaMode);
    s.writeFile("a.ssp", records(256, 1));
    ASSERT_TRUE(loadPaletteFile("a.ssp"));
    Palette before = workingPalette;
    // The file is opened before anything else happens, so a failure returns with palette and name
    // untouched.
    EXPECT_FALSE(loadPaletteFile("missing.ssp"));
    EXPECT_EQ(workingPalette, before);
    EXPECT_EQ(currentPaletteName, "a.ssp");
}

TEST(LoadPaletteFile, BrokenLengthIsAFatalReadError) {
    // No record at all, one record and a byte, and 255 records and two bytes: each runs out of
    // data inside a record.
    for (size_t size : {size_t(0), size_t(4), size_t(767)}) {
        Screen s(kVgaMode);
        s.writeFile("bad.ssp", std::vector<uint8_t>(size, 9));
        try {
            // The fatal error arrives as a ProgramExit exception that carries the exit code.
            loadPaletteFile("bad.ssp");
            FAIL() << size << " bytes read without error";
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 100) << size;
        }
    }
}

TEST(LoadPalette, GreyWithoutColourDisplay) {
    for (bool colour : {true, false}) {
        Screen s(kVgaMode);
        settings.colourDisplay = colour;
        std::vector<uint8_t> bytes(768, 0);
        bytes[3] = 252;  // entry 1 pure red
        s.writeFile("standard.ssp", bytes);
        loadPalette("standard.ssp");
        EXPECT_EQ(workingPalette[1].red, 252);  // the working copy keeps the colour
        // The file's 252 reaches the DAC as 63, so the grey is worked out from 63, 0, 0.
        uint8_t grey = pc::internal::greyOf(63, 0, 0);
        EXPECT_EQ(dac(1)[0], colour ? 63 : grey);
        EXPECT_EQ(dac(1)[1], colour ? 0 : grey);
        // Summing is off again afterwards.
        setDacEntry(2, 63, 0, 0);
        // With summing still on, the pure red just written would have put grey into green too.
        EXPECT_EQ(dac(2)[1], 0);
    }
}

TEST(ScalePalette, Cases) {
    struct Case {
        uint8_t start;
        std::vector<uint8_t> steps;  // percentages applied in turn to every component
        uint8_t expected;
    };
    // Results are cut to whole numbers at each step: 201 at 50 % is 100.5, kept as 100, and 200 %
    // then gives 200. 200 at 200 % would be 400 and stops at 255.
    const Case cases[] = {
        {201, {100}, 201}, {201, {50, 200}, 200}, {200, {200}, 255}, {255, {255}, 255},
        {100, {0, 100}, 0}, {99, {33}, 32},       {7, {150}, 10},
    };
    for (const Case& c : cases) {
        Screen s(kVgaMode);
        for (auto& e : workingPalette) e = {c.start, c.start, c.start};
        for (uint8_t p : c.steps) scalePalette(p, p, p);
        EXPECT_EQ(workingPalette[17].green, c.expected) << int(c.start);
        expectDacShowsWorkingPalette(17);
    }
}

TEST(ScalePalette, RewritesTheDacAndKeepsLostRedLost) {
    Screen s(kVgaMode);
    for (auto& e : workingPalette) e = {200, 100, 40};
    // Puts the DAC out of step with the palette, so scaling by 100 %, which changes no component,
    // must still write the entry.
    setDacEntry(5, 0, 0, 0);
    scalePalette(100, 100, 100);
    expectDacShowsWorkingPalette(5);
    scalePalette(0, 100, 100);
    scalePalette(100, 100, 100);
    // Scaling overwrites the palette and keeps no original, so red once at 0 cannot come back.
    EXPECT_EQ(workingPalette[5], (formats::PaletteEntry{0, 100, 40}));
}

TEST(FadeOut, EndsBlack) {
    struct Case {
        uint8_t steps;
        uint16_t pause;
    };
    // With 255 steps the percentage already rounds to 0 at i = 1 (100 / 255 = 0.39), and the fade
    // ends there.
    for (Case c : {Case{255, 0}, Case{4, 0}, Case{3, 2}, Case{1, 0}}) {
        Screen s(kVgaMode);
        for (auto& e : workingPalette) e = {255, 128, 7};
        uint64_t start = pc::Machine::get().now();
        fadeOut(c.steps, c.pause);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(workingPalette[i], (formats::PaletteEntry{0, 0, 0})) << i;
        expectDacShowsWorkingPalette(255);
        // A tick is 65536 clock units. The 3-step case pauses after 100, 67 and 33 % but not after
        // 0, so at least 3 x 2 = 6 ticks must pass.
        uint64_t ticks = (pc::Machine::get().now() - start) / 65536;
        EXPECT_GE(ticks, uint64_t(c.steps) * c.pause) << int(c.steps);
    }
}

TEST(FadeOut, StepsMultiply) {
    // 4 steps: 100, 75, 50, 25, 0 % of what the previous step left.
    Screen s(kVgaMode);
    for (auto& e : workingPalette) e = {200, 200, 200};
    settings.waitForRetrace = false;
    fadeOut(4, 0);
    EXPECT_EQ(workingPalette[0].red, 0);
    for (auto& e : workingPalette) e = {200, 200, 200};
    // The fade's black end hides its middle steps, so they are repeated by hand. A plain 25 % of
    // 200 would be 50; the product leaves 18.
    scalePalette(75, 75, 75);
    scalePalette(50, 50, 50);
    scalePalette(25, 25, 25);
    EXPECT_EQ(workingPalette[0].red, 18);  // 200 -> 150 -> 75 -> 18
}

namespace {

using DacState = std::decay_t<decltype(pc::internal::videoCard().dac)>;

DacState dacNow() { return pc::internal::videoCard().dac; }

// Input status reads that find the retrace, with the DAC at that moment: what the
// screen shows from then on.
class RetraceWatch : public pc::PortDevice {
public:
    RetraceWatch() { pc::Machine::get().mapPorts(0x3DA, 0x3DA, this); }
    // Outside the retrace nothing is noted. Inside it a palette is stored only when it differs
    // from the last one, but the time is noted at each read, as settledAt may need either.
    uint8_t read(uint16_t) override {
        auto& m = pc::Machine::get();
        if (!pc::internal::inVerticalRetrace(m.now())) return 0x00;
        if (shown_.empty() || shown_.back() != dacNow()) {
            shown_.push_back(dacNow());
            changedAt_ = m.now();
        }
        lastAt_ = m.now();
        return 0x09;
    }
    void write(uint16_t, uint8_t) override {}
    // The palettes shown, one per change, ending with the DAC as it is now.
    std::vector<DacState> shown() const {
        // A palette written after the last retrace read has not been recorded yet, so it is added
        // here.
        auto all = shown_;
        if (all.empty() || all.back() != dacNow()) all.push_back(dacNow());
        return all;
    }
    // The first retrace with the DAC as it is now, or the last one before it came to be.
    uint64_t settledAt() const { return !shown_.empty() && shown_.back() == dacNow() ? changedAt_ : lastAt_; }

private:
    std::vector<DacState> shown_;
    uint64_t changedAt_ = 0, lastAt_ = 0;
};

void fillRamp() {
    for (int i = 0; i < 256; ++i) {
        workingPalette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        // Keeps the DAC equal to the palette, because fadeOut compares palettes and never reads
        // the card. Blue is cut to 8 bits before the shift: i = 37 gives 259, then 3, then 0.
        setDacEntry(uint8_t(i), uint8_t(i >> 2), uint8_t((255 - i) >> 2), uint8_t(uint8_t(i * 7) >> 2));
    }
}

}  // namespace

TEST(FadeOut, ShowsEveryStepsPaletteAndWaitsOnlyForThoseThatChangeIt) {
    // 255 steps include many that change no 6-bit value, 40 steps give exact halves (2.5 goes to
    // 2, 7.5 to 8), and 3 steps give thirds.
    for (int steps : {255, 40, 3}) {
        // The palettes each step leaves, scaled by i / steps x 100 rounded halves to even.
        std::vector<DacState> expected;
        {
            Screen s(kVgaMode);
            settings.waitForRetrace = false;
            fillRamp();
            expected.push_back(dacNow());
            // The same fade made with scalePalette and no waiting. A step that leaves the DAC as
            // it was adds no palette, just as the watch records none.
            for (int i = steps; i >= 0; --i) {
                auto p = uint8_t(std::nearbyint(100.0 * i / steps));
                scalePalette(p, p, p);
                if (expected.back() != dacNow()) expected.push_back(dacNow());
                if (p == 0) break;
            }
        }
        Screen s(kVgaMode);
        settings.waitForRetrace = true;
        fillRamp();
        // Created after the ramp is in the DAC, so the first palette it can record is the unfaded
        // one.
        RetraceWatch watch;
        // Each wait comes before its write, so the retrace shows the palette of the step before;
        // the final black is added by shown().
        fadeOut(uint8_t(steps), 0);
        EXPECT_EQ(watch.shown(), expected) << steps;
        // Once black, the steps left take no frame.
        EXPECT_LT(pc::Machine::get().now() - watch.settledAt(), pc::kPitHz / pc::internal::kFramesPerSecond) << steps;
    }
}
