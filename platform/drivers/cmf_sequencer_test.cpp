// The CMF sequencer heard at the chip's registers: what each event of a music block
// written here makes the OPL2 do, and at which clock tick.
#include "platform/drivers/cmf_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/test_machine.h"
#include "sound/test_sound.h"

using pc::testing::TestMachine;

namespace {

using Bytes = std::vector<uint8_t>;

// The modulator operator of each melodic voice; its carrier is 3 above.
constexpr uint8_t kModulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

pc::MachineConfig card() {
    pc::MachineConfig c;
    c.soundBlaster = {true, 0x220, 5, 1};
    return c;
}

// Instrument p: byte k is 0x10 * (p + 1) + k, so every register shows where it came from.
Bytes instrumentTable(int count) {
    Bytes t(size_t(count) * 16, 0);
    for (int p = 0; p < count; ++p)
        for (int k = 0; k < 11; ++k) t[size_t(p) * 16 + size_t(k)] = uint8_t(0x10 * (p + 1) + k);
    return t;
}

struct OplWrite {
    uint32_t tick;  // 0 at the start, n during the n-th tick
    uint8_t reg;
    uint8_t value;
};

// A sequencer on the card at 220h, its register writes recorded through 228h/229h.
class Rig {
public:
    Rig()
        : machine_(card()),
          tap_(machine_.machine(), {0x228, 0x229}),
          sequencer_(
              0x220, [this](uint8_t v) { markers.push_back(v); }, [this] { ++ends; }) {
        sequencer_.resetChip();
        table_ = pc::heapAllocate(16 * 8);
        music_ = pc::heapAllocate(1024);
    }

    // Plays a music block with `instruments` records in the table, for at most
    // `ticks` ticks or until it ends.
    void play(const Bytes& block, int instruments = 4, uint32_t ticks = 1000) {
        Bytes table = instrumentTable(instruments);
        std::copy(table.begin(), table.end(), table_.data);
        std::copy(block.begin(), block.end(), music_.data);
        sequencer_.setInstruments(table_.address.linear(), uint16_t(instruments));
        tap_.writes.clear();
        writes.clear();
        tick_ = 0;
        sequencer_.start(music_.address.linear());
        collect();
        for (tick_ = 1; tick_ <= ticks && sequencer_.playing(); ++tick_) {
            sequencer_.tick();
            collect();
        }
    }

    // The last value written to a register up to the end of `tick`.
    int valueAt(uint8_t reg, uint32_t tick = ~0u) const {
        int v = -1;
        for (const OplWrite& w : writes)
            if (w.reg == reg && w.tick <= tick) v = w.value;
        return v;
    }
    bool wrote(uint8_t reg) const {
        for (const OplWrite& w : writes)
            if (w.reg == reg) return true;
        return false;
    }
    // The ticks at which a voice's key went on or off.
    std::vector<std::pair<uint32_t, bool>> keyChanges(int voice) const {
        std::vector<std::pair<uint32_t, bool>> out;
        bool on = false;
        for (const OplWrite& w : writes)
            if (w.reg == 0xB0 + voice && bool(w.value & 0x20) != on) {
                on = !on;
                out.emplace_back(w.tick, on);
            }
        return out;
    }
    // The pitch a voice's registers give at the end of `tick`.
    double frequencyAt(int voice, uint32_t tick = ~0u) const {
        int a = valueAt(uint8_t(0xA0 + voice), tick), b = valueAt(uint8_t(0xB0 + voice), tick);
        if (a < 0 || b < 0) return 0;
        int fnum = a | (b & 3) << 8, block = (b >> 2) & 7;
        return fnum * 49716.0 / double(1 << (20 - block));
    }

    pc::CmfSequencer& sequencer() { return sequencer_; }
    std::vector<OplWrite> writes;
    std::vector<uint8_t> markers;
    int ends = 0;

private:
    void collect() {
        for (size_t i = 0; i + 1 < tap_.writes.size(); i += 2) {
            EXPECT_EQ(tap_.writes[i].first, 0x228);
            EXPECT_EQ(tap_.writes[i + 1].first, 0x229);
            writes.push_back({tick_, tap_.writes[i].second, tap_.writes[i + 1].second});
        }
        tap_.writes.clear();
    }

    TestMachine machine_;
    soundtest::PortTap tap_;
    pc::CmfSequencer sequencer_;
    pc::HeapBlock table_;
    pc::HeapBlock music_;
    uint32_t tick_ = 0;
};

double noteHz(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

}  // namespace

TEST(CmfFrequency, BlockAndFNumberOfNotes) {
    struct Row {
        int note;
        int transpose;
        uint16_t word;
    };
    const Row rows[] = {
        {69, 0, 4 << 10 | 580},                               // 440 Hz
        {60, 0, 3 << 10 | 690},                               // 261.63 Hz
        {81, 0, 5 << 10 | 580},                               // an octave up: the next block, the same F-number
        {57, 0, 3 << 10 | 580},    {69, 128, 4 << 10 | 615},  // a semitone up
        {69, -128, 4 << 10 | 547}, {0, 0, 0 << 10 | 172},     // 8.18 Hz
        {127, 0, 7 << 10 | 1023},                             // above the chip's range: the highest it has
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(pc::cmfFrequencyWord(r.note, r.transpose), r.word);
    }
}

// A program change picks the instrument table's record: its 11 bytes reach the
// voice's modulator and carrier registers and its feedback register; a program beyond
// the table gets the driver's own tone.
TEST(CmfSequencer, ProgramChangeLoadsTheInstrumentIntoTheVoice) {
    const int programs[9] = {0, 1, 2, 3, 2, 1, 0, 4, 127};  // 4 instruments in the table
    Bytes block;
    for (int c = 0; c < 9; ++c) {
        Bytes e = {0x00, uint8_t(0xC0 | c), uint8_t(programs[c]), 0x00, uint8_t(0x90 | c), 60, 0x7F};
        block.insert(block.end(), e.begin(), e.end());
    }
    Rig rig;
    rig.play(join({block, {0x0A}, {0xFF, 0x2F, 0x00}}), 4);
    const Bytes table = instrumentTable(4);
    const Bytes organ = {0x01, 0x01, 0x1A, 0x00, 0xF2, 0xF2, 0x54, 0x54, 0x00, 0x00, 0x0C};
    for (int v = 0; v < 9; ++v) {
        SCOPED_TRACE(v);
        Bytes i = programs[v] < 4 ? Bytes(table.begin() + programs[v] * 16, table.begin() + programs[v] * 16 + 11)
                                  : organ;
        uint8_t m = kModulator[v], c = uint8_t(m + 3);
        const std::pair<uint8_t, uint8_t> regs[11] = {{uint8_t(0x20 + m), i[0]}, {uint8_t(0x20 + c), i[1]},
                                                      {uint8_t(0x40 + m), i[2]}, {uint8_t(0x40 + c), i[3]},
                                                      {uint8_t(0x60 + m), i[4]}, {uint8_t(0x60 + c), i[5]},
                                                      {uint8_t(0x80 + m), i[6]}, {uint8_t(0x80 + c), i[7]},
                                                      {uint8_t(0xE0 + m), i[8]}, {uint8_t(0xE0 + c), i[9]},
                                                      {uint8_t(0xC0 + v), i[10]}};
        for (const auto& [reg, value] : regs) EXPECT_EQ(rig.valueAt(reg, 1), value) << std::hex << int(reg);
        EXPECT_EQ(rig.keyChanges(v), (std::vector<std::pair<uint32_t, bool>>{{1, true}, {11, false}}));
        EXPECT_NEAR(rig.frequencyAt(v, 1), noteHz(-9), 0.5);
    }
}

// A note ends by note off, by note on with velocity 0, and by either under running
// status; a note off for another note or another channel leaves it sounding.
TEST(CmfSequencer, NoteOffForms) {
    using Keys = std::vector<std::pair<uint32_t, bool>>;
    struct Row {
        const char* name;
        Bytes block;
        Keys voice0;
        Keys voice1;
    };
    const Row rows[] = {
        {"note off", {0x00, 0x90, 69, 0x7F, 0x0A, 0x80, 69, 0x40, 0x0A, 0xFF, 0x2F, 0x00}, {{1, true}, {11, false}}, {}},
        {"velocity 0",
         {0x00, 0x90, 69, 0x7F, 0x0A, 0x90, 69, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {11, false}},
         {}},
        {"running velocity 0",
         {0x00, 0x90, 69, 0x7F, 0x0A, 69, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {11, false}},
         {}},
        {"running note off",
         {0x00, 0x80, 50, 0x00, 0x00, 0x90, 69, 0x7F, 0x00, 0x80, 70, 0x00, 0x0A, 69, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {11, false}},
         {}},
        {"two notes, running status",
         {0x00, 0x90, 69, 0x7F, 0x00, 72, 0x7F, 0x0A, 69, 0x00, 0x05, 72, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {11, false}},
         {{1, true}, {16, false}}},
        {"other note, other channel",
         {0x00, 0x90, 69,   0x7F, 0x0A, 0x80, 70,   0x00, 0x00, 0x81,
          69,   0x00, 0x00, 0x91, 69,   0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {21, false}},
         {}},  // silenced by the end of the track only
        {"all notes off",
         {0x00, 0x90, 69, 0x7F, 0x00, 72, 0x7F, 0x0A, 0xB0, 0x7B, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {{1, true}, {11, false}},
         {{1, true}, {11, false}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        rig.play(r.block);
        EXPECT_EQ(rig.keyChanges(0), r.voice0);
        EXPECT_EQ(rig.keyChanges(1), r.voice1);
        EXPECT_NEAR(rig.frequencyAt(0), noteHz(0), 0.5);  // the key-off write keeps the pitch
        EXPECT_EQ(rig.ends, 1);
    }
}

// Delta times of one to three bytes of seven bits, before the first event and between
// two: the first event comes at the first tick after its delta, the next `delta`
// ticks after it.
TEST(CmfSequencer, DeltaTimesAcrossSevenBitGroups) {
    struct Row {
        uint32_t ticks;
        Bytes encoded;
    };
    const Row rows[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {100000, {0x86, 0x8D, 0x20}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ticks);
        Rig rig;
        rig.play(join({r.encoded, {0x90, 69, 0x7F}, r.encoded, {0x80, 69, 0x00}, kEnd}), 1, 2 * r.ticks + 10);
        uint32_t on = r.ticks + 1;
        uint32_t off = on + r.ticks;
        EXPECT_EQ(rig.keyChanges(0), (std::vector<std::pair<uint32_t, bool>>{{on, true}, {off, false}}));
        EXPECT_EQ(rig.ends, 1);
        EXPECT_FALSE(rig.sequencer().playing());
    }
}

// Transposition by 1/128 semitones, up (68h) and down (69h): notes played after it
// and notes already held move by the amount; other channels do not.
TEST(CmfSequencer, TranspositionMovesThePitch) {
    struct Row {
        uint8_t controller;
        uint8_t value;
        double semitones;
    };
    const Row rows[] = {
        {0x68, 0, 0.0},           {0x68, 32, 0.25}, {0x68, 64, 0.5},
        {0x68, 127, 127.0 / 128}, {0x69, 64, -0.5}, {0x69, 127, -127.0 / 128},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(r.controller) << " " << std::dec << int(r.value));
        Rig rig;
        // Tick 1: A4 on channel 1 and E5 on channel 0; tick 11: the controller on
        // channel 0; tick 21: A4 on channel 0 as well.
        rig.play({0x00,         0x91,    69,   0x7F, 0x00, 0x90, 76,   0x7F, 0x0A, 0xB0,
                  r.controller, r.value, 0x0A, 0x90, 69,   0x7F, 0x0A, 0xFF, 0x2F, 0x00});
        const double tolerance = 0.0009;  // half the F-number's step near 580
        EXPECT_NEAR(rig.frequencyAt(0, 1) / noteHz(0), 1.0, tolerance);
        EXPECT_NEAR(rig.frequencyAt(1, 1) / noteHz(7), 1.0, tolerance);
        EXPECT_NEAR(rig.frequencyAt(1, 11) / noteHz(7 + r.semitones), 1.0, tolerance);  // held E5
        EXPECT_EQ(rig.valueAt(0xB1, 11) & 0x20, 0x20);                                  // and still keyed
        EXPECT_NEAR(rig.frequencyAt(2, 21) / noteHz(r.semitones), 1.0, tolerance);      // new A4
        EXPECT_NEAR(rig.frequencyAt(0, 21) / noteHz(0), 1.0, tolerance);                // channel 1 unmoved
    }
}

// Rhythm mode (67h): register BDh gets bit 5, and channels 11..15 play the bass drum,
// snare, tom-tom, cymbal and hi-hat by their bits of BDh, with the instrument's
// modulator bytes in the percussion's operator and the note's pitch in its voice.
TEST(CmfSequencer, RhythmModeDrums) {
    struct Row {
        int channel;
        uint8_t bit;
        int voice;
        uint8_t op;
    };
    const Row rows[] = {
        {11, 0x10, 6, 0x10},  // bass drum, both operators of voice 6
        {12, 0x08, 7, 0x14},  // snare
        {13, 0x04, 8, 0x12},  // tom-tom
        {14, 0x02, 8, 0x15},  // cymbal
        {15, 0x01, 7, 0x11},  // hi-hat
    };
    const Bytes table = instrumentTable(3);
    const Bytes instrument2(table.begin() + 32, table.begin() + 43);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.channel);
        uint8_t c = uint8_t(r.channel);
        Rig rig;
        // Tick 1: rhythm on; 11: program 2 and the drum; 21: its note off; 31: rhythm off.
        rig.play({0x00,
                  0xB0,
                  0x67,
                  0x01,
                  0x0A,
                  uint8_t(0xC0 | c),
                  2,
                  0x00,
                  uint8_t(0x90 | c),
                  60,
                  0x7F,
                  0x0A,
                  uint8_t(0x80 | c),
                  60,
                  0x00,
                  0x0A,
                  0xB0,
                  0x67,
                  0x00,
                  0x0A,
                  0xFF,
                  0x2F,
                  0x00});
        EXPECT_EQ(rig.valueAt(0xBD, 1), 0x20);
        EXPECT_EQ(rig.valueAt(0xBD, 10), 0x20);
        EXPECT_EQ(rig.valueAt(0xBD, 11), 0x20 | r.bit);
        EXPECT_EQ(rig.valueAt(0xBD, 21), 0x20);
        EXPECT_EQ(rig.valueAt(0xBD, 31), 0x00);
        EXPECT_NEAR(rig.frequencyAt(r.voice, 11), noteHz(-9), 0.5);
        for (int v = 0; v < 9; ++v) EXPECT_TRUE(rig.keyChanges(v).empty()) << v;  // the drums are keyed in BDh
        const std::pair<uint8_t, uint8_t> regs[5] = {{uint8_t(0x20 + r.op), instrument2[0]},
                                                     {uint8_t(0x40 + r.op), instrument2[2]},
                                                     {uint8_t(0x60 + r.op), instrument2[4]},
                                                     {uint8_t(0x80 + r.op), instrument2[6]},
                                                     {uint8_t(0xE0 + r.op), instrument2[8]}};
        for (const auto& [reg, value] : regs) EXPECT_EQ(rig.valueAt(reg, 11), value) << std::hex << int(reg);
        if (r.channel == 11) {
            EXPECT_EQ(rig.valueAt(0x33, 11), instrument2[1]);  // the carrier too
            EXPECT_EQ(rig.valueAt(0x53, 11), instrument2[3]);
            EXPECT_EQ(rig.valueAt(0xC6, 11), instrument2[10]);
        }
    }
}

// Drums sound together by their own bits; a drum struck again is keyed off and on.
TEST(CmfSequencer, RhythmModeDrumsTogether) {
    Rig rig;
    rig.play({0x00, 0xB0, 0x67, 0x01, 0x00, 0x9B, 36, 0x7F, 0x00, 0x9F, 42,   0x7F,
              0x0A, 0x9B, 36,   0x7F, 0x0A, 0x8F, 42, 0x00, 0x0A, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(rig.valueAt(0xBD, 1), 0x31);
    std::vector<int> at11;
    for (const OplWrite& w : rig.writes)
        if (w.tick == 11 && w.reg == 0xBD) at11.push_back(w.value);
    EXPECT_EQ(at11, (std::vector<int>{0x21, 0x31}));
    EXPECT_EQ(rig.valueAt(0xBD, 21), 0x30);
    EXPECT_EQ(rig.valueAt(0xBD), 0x20);  // the end of the track silences the drums
}

// Without rhythm mode channels 11..15 are melodic; with it, melodic notes keep to
// voices 0..5, taking the oldest when all six sound.
TEST(CmfSequencer, RhythmModeLeavesSixMelodicVoices) {
    {
        Rig rig;
        rig.play({0x00, 0x9B, 60, 0x7F, 0x00, 0x9F, 62, 0x7F, 0x0A, 0xFF, 0x2F, 0x00});
        EXPECT_FALSE(rig.wrote(0xBD));
        EXPECT_EQ(rig.keyChanges(0).size(), 2u);
        EXPECT_EQ(rig.keyChanges(1).size(), 2u);
    }
    Rig rig;
    Bytes block = {0x00, 0xB0, 0x67, 0x01};
    for (int n = 0; n < 8; ++n) {
        Bytes e = {0x01, 0x90, uint8_t(60 + n), 0x7F};
        block.insert(block.end(), e.begin(), e.end());
    }
    rig.play(join({block, kEnd}));
    for (int v = 6; v < 9; ++v) EXPECT_TRUE(rig.keyChanges(v).empty()) << v;
    // Notes 7 and 8 took voices 0 and 1 over, at ticks 8 and 9; the track ends at 9.
    EXPECT_NEAR(rig.frequencyAt(0), noteHz(66 - 69), 0.5);
    EXPECT_NEAR(rig.frequencyAt(1), noteHz(67 - 69), 0.5);
    EXPECT_NEAR(rig.frequencyAt(5), noteHz(65 - 69), 0.5);
    EXPECT_EQ(rig.keyChanges(0),
              (std::vector<std::pair<uint32_t, bool>>{{2, true}, {8, false}, {8, true}, {9, false}}));
}

// Markers go out as they come; a marker of 0 is not one. The end of the track and an
// event the format does not have both end the music, and nothing after it plays.
TEST(CmfSequencer, MarkersAndTheEnd) {
    struct Row {
        const char* name;
        Bytes block;
        std::vector<uint8_t> markers;
        uint32_t endTick;
    };
    const Row rows[] = {
        {"markers",
         {0x00, 0xB0, 0x66, 0x05, 0x0A, 0xB3, 0x66, 0x7F, 0x0A, 0xB0, 0x66, 0x00, 0x0A, 0xFF, 0x2F, 0x00},
         {0x05, 0x7F},
         31},
        {"meta events before the end",
         {0x00, 0xFF, 0x01, 0x03, 'a',  'b',  'c',  0x05, 0xF0, 0x02,
          0x01, 0xF7, 0x05, 0xFF, 0x2F, 0x00, 0x00, 0x90, 69,   0x7F},
         {},
         11},
        {"not an event", {0x00, 0x90, 69, 0x7F, 0x05, 0xF4, 0x00, 0x90, 72, 0x7F}, {}, 6},
        {"running status before any", {0x03, 69, 0x7F, 0x00, 0x90, 72, 0x7F}, {}, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        rig.play(r.block, 1, 100);
        EXPECT_EQ(rig.markers, r.markers);
        EXPECT_EQ(rig.ends, 1);
        EXPECT_FALSE(rig.sequencer().playing());
        uint32_t last = 0;
        for (const OplWrite& w : rig.writes) last = std::max(last, w.tick);
        EXPECT_LE(last, r.endTick);
        for (int v = 0; v < 9; ++v) {
            auto keys = rig.keyChanges(v);
            if (!keys.empty()) {
                EXPECT_FALSE(keys.back().second) << v;  // all keys off at the end
            }
            if (v > 0) {
                EXPECT_TRUE(keys.empty()) << v;  // no note after the end
            }
        }
    }
}
