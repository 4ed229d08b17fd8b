// The music: the menu theme "hlmenu.cmf" and the intro's fanfare, composed here as
// notes on a bar grid and written as CMF with FM instruments of our own.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo/generator/generator.h"
#include "formats/cmf.h"

namespace demo {

namespace {

// An eighth is half of a 48-tick quarter, so a bar is 192 ticks, or two seconds.
constexpr uint32_t kEighth = 24;  // 48 ticks a quarter, 96 ticks a second: 120 beats a minute
constexpr uint32_t kBar = 8 * kEighth;

// The values go straight into the low four bits of the status bytes, so they must stay below 16.
// In CMF's rhythm mode the drums have fixed channels, among them 11, 12 and 15.
enum Channel : uint8_t { Lead = 0, Bass = 1, Pad = 2, Arp = 3, BassDrum = 11, Snare = 12, HiHat = 15 };
// Each value is a row number in instruments(), so the two lists must keep the same order.
enum Program : uint8_t { LeadVoice, BassVoice, PadVoice, ArpVoice, DrumVoice, SnareVoice, HatVoice, BrassVoice };

std::vector<formats::CmfInstrument> instruments() {
    return {
        // 20m  20c   40m   40c   60m   60c   80m   80c   E0m   E0c   C0
        {0x61, 0x21, 0x1E, 0x05, 0xB2, 0xA2, 0x35, 0x18, 0x00, 0x00, 0x0A},  // lead: soft reed with vibrato
        {0x01, 0x01, 0x14, 0x02, 0xF4, 0xF3, 0x47, 0x36, 0x00, 0x00, 0x0C},  // plucked bass
        {0x21, 0x22, 0x1C, 0x1A, 0x53, 0x52, 0x24, 0x24, 0x00, 0x00, 0x05},  // warm pad, both operators sound
        {0x01, 0x01, 0x26, 0x0A, 0xF3, 0xF2, 0xF6, 0xF5, 0x00, 0x00, 0x06},  // electric piano pluck
        {0x00, 0x00, 0x0B, 0x00, 0xA8, 0xD6, 0x4C, 0x4F, 0x00, 0x00, 0x00},  // bass drum
        {0x01, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x6A, 0x00, 0x00, 0x00, 0x00},  // snare
        {0x01, 0x00, 0x04, 0x00, 0xFA, 0x00, 0xA9, 0x00, 0x00, 0x00, 0x00},  // hi-hat
        {0x21, 0x21, 0x19, 0x02, 0x91, 0x82, 0x17, 0x18, 0x00, 0x00, 0x0C},  // brass for the fanfare
    };
}

struct Timed {
    uint32_t tick;
    int order;  // at the same tick: set-up first, then note-offs, then note-ons
    std::vector<uint8_t> bytes;
};

// Collects events at absolute ticks in whatever order the parts are written, so melody, bass and
// drums can each start again from the same bar. events() does the ordering once the notes are in.
class Score {
public:
    void setup(std::vector<uint8_t> bytes) { events_.push_back({0, 0, std::move(bytes)}); }
    void note(uint8_t channel, int key, uint32_t at, uint32_t length, uint8_t velocity = 100) {
        if (key < 0) return;
        events_.push_back({at, 2, {uint8_t(0x90 | channel), uint8_t(key), velocity}});
        // Order 1 puts this ahead of a note-on at the same tick. A drum hit of 24 ticks at tick 96
        // ends at 120, just where the next may start, and its note-off must not cut off the new
        // hit.
        events_.push_back({at + length, 1, {uint8_t(0x80 | channel), uint8_t(key), 0}});
    }
    // A line of "name:eighths" words (names like A4, C#5, R for a rest) from `at` on.
    uint32_t melody(uint8_t channel, const std::string& line, uint32_t at, int transpose = 0) {
        std::istringstream in(line);
        std::string word;
        while (in >> word) {
            auto colon = word.find(':');
            uint32_t length = uint32_t(std::stoi(word.substr(colon + 1))) * kEighth;
            std::string name = word.substr(0, colon);
            // C5:2 lasts 48 ticks but sounds for 46, which sets repeated notes apart. The count
            // must be at least 1, since length - 2 would wrap around at zero. A rest only moves
            // the time on.
            if (name != "R") note(channel, keyNumber(name) + transpose, at, length - 2);
            at += length;
        }
        return at;
    }
    std::vector<formats::CmfEvent> events(uint32_t end) {
        std::stable_sort(events_.begin(), events_.end(), [](const Timed& a, const Timed& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<formats::CmfEvent> out;
        uint32_t now = 0;
        for (auto& e : events_) {
            out.push_back({e.tick - now, e.bytes});
            now = e.tick;
        }
        // End of track. If the last event lies beyond `end`, the gap is 0 and the song runs to
        // that event, so no note is dropped.
        out.push_back({end > now ? end - now : 0, {0xFF, 0x2F, 0x00}});
        return out;
    }
    // Gives the MIDI key with C4 as 60: A4 is 12 * (4 + 1) + 9 = 69 and G#4 is 68. A letter
    // outside the table makes at() throw, and a missing octave makes stoi throw.
    static int keyNumber(const std::string& name) {
        static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
        int k = base.at(name[0]);
        size_t i = 1;
        if (name[i] == '#') k += 1, ++i;
        if (name[i] == 'b') k -= 1, ++i;
        return 12 * (std::stoi(name.substr(i)) + 1) + k;
    }

private:
    std::vector<Timed> events_;
};

// Keys are MIDI numbers. The three notes run from low to high, and the arpeggio in accompany()
// takes its shape from that.
struct Chord {
    int bass;
    int notes[3];
};
// Bass note and the pad's three notes.
const std::map<std::string, Chord> kChords = {
    {"Am", {45, {57, 60, 64}}}, {"F", {41, {57, 60, 65}}}, {"C", {48, {55, 60, 64}}}, {"G", {43, {55, 59, 62}}},
    {"Dm", {38, {57, 62, 65}}}, {"E", {40, {56, 59, 64}}}, {"A", {45, {57, 61, 64}}},
};

void setupChannels(Score& s, std::initializer_list<std::pair<uint8_t, uint8_t>> programs) {
    s.setup({0xB0 | BassDrum, 0x67, 1});  // rhythm mode: voices 7 to 9 play the drums
    for (auto [channel, program] : programs) s.setup({uint8_t(0xC0 | channel), program});
}

// Accompaniment of one bar: bass in eighths, the pad, an arpeggio and the beat.
void accompany(Score& s, const std::string& chord, uint32_t at, bool drums, bool fill, bool arpeggio = true) {
    const Chord& c = kChords.at(chord);
    // Semitones above the root, 12 for the octave and 7 for the fifth: Am, with bass 45, plays 45
    // 45 57 45 45 45 52 57.
    const int bassLine[8] = {0, 0, 12, 0, 0, 0, 7, 12};
    for (int k = 0; k < 8; ++k) s.note(Bass, c.bass + bassLine[k], at + k * kEighth, kEighth - 4);
    for (int n : c.notes) s.note(Pad, n, at, kBar - 6);
    if (arpeggio) {
        // Picks from the chord's notes, an octave above the pad; on the fifth eighth the lowest
        // note jumps one octave more. Am gives 69 72 76 72 81 72 76 72.
        const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int k = 0; k < 8; ++k)
            s.note(Arp, c.notes[order[k]] + 12 + (k >= 4 && order[k] == 0 ? 12 : 0), at + k * kEighth, kEighth - 2);
    }
    if (!drums) return;
    for (int k = 0; k < 8; ++k) s.note(HiHat, 60, at + k * kEighth, kEighth / 2);
    for (int k : {0, 4, 5}) s.note(BassDrum, 36, at + k * kEighth, kEighth);
    s.note(Snare, 60, at + 2 * kEighth, kEighth);
    // The fill splits the last quarter into four hits of 12 ticks, starting 144, 156, 168 and 180
    // ticks into the bar, so it ends on the bar line.
    if (fill)
        for (int k = 0; k < 4; ++k) s.note(Snare, 60, at + 6 * kEighth + k * kEighth / 2, kEighth / 2);
    else s.note(Snare, 60, at + 6 * kEighth, kEighth);
}

// 48 ticks a quarter at 96 a second makes 120 quarters a minute. The three numbers must change
// together, and kEighth with them.
formats::CmfSong song(Score& s, uint32_t end) {
    formats::CmfSong song;
    song.ticksPerQuarter = 48;
    song.ticksPerSecond = 96;
    song.basicTempo = 120;
    song.instruments = instruments();
    song.events = s.events(end);
    return song;
}

}  // namespace

// Lays out 45 bars: four to come in, two rounds of both themes at eight bars each, eight of ending
// and one held. With the extra eighth that is 8664 ticks, a little over 90 seconds.
std::vector<uint8_t> makeMenuMusic() {
    Score s;
    setupChannels(s, {{Lead, LeadVoice},
                      {Bass, BassVoice},
                      {Pad, PadVoice},
                      {Arp, ArpVoice},
                      {BassDrum, DrumVoice},
                      {Snare, SnareVoice},
                      {HiHat, HatVoice}});
    const std::vector<std::string> verse = {"Am", "F", "C", "G"};
    const std::vector<std::string> bridge = {"Dm", "Am", "F", "E"};
    uint32_t bar = 0;
    auto at = [&](uint32_t b) { return b * kBar; };
    // Four bars to come in: the beat first, then everything.
    for (int k = 0; k < 4; ++k) accompany(s, verse[k], at(bar + k), k >= 1, k == 3, k >= 2);
    bar += 4;
    // Each theme must add up to 64 eighths. Nothing checks this: the tick melody() returns goes
    // unused and `bar` moves on by 8 regardless, so a miscounted line would drift against the
    // chords.
    const std::string themeA =
        "E5:2 A4:1 C5:1 E5:1 D5:1 C5:2  C5:2 A4:1 C5:1 F5:2 E5:1 D5:1  E5:2 G5:1 E5:1 C5:2 D5:1 E5:1  D5:3 B4:1 G4:2 "
        "R:2 "
        "E5:2 A4:1 C5:1 E5:1 A5:1 G5:2  F5:2 E5:1 D5:1 C5:2 A4:2  G4:1 C5:1 E5:1 G5:1 F5:2 E5:1 D5:1  D5:2 E5:1 D5:1 "
        "B4:4";
    const std::string themeB =
        "F5:3 E5:1 D5:2 A4:2  C5:3 B4:1 A4:2 E5:2  A5:3 G5:1 F5:2 C5:2  B4:2 G#4:2 E5:4 "
        "F5:2 A5:2 G5:1 F5:1 E5:1 D5:1  E5:3 C5:1 A4:4  C5:1 D5:1 F5:2 E5:1 D5:1 C5:2  B4:3 C5:1 D5:2 G#4:2";
    // This line has 72 eighths, one bar more than the loop that accompanies it, so the closing
    // A5:8 sounds over the last chord.
    const std::string ending =
        "E5:2 A4:1 C5:1 E5:1 D5:1 C5:2  C5:2 A4:1 C5:1 F5:2 E5:1 D5:1  E5:2 G5:1 E5:1 C5:2 D5:1 E5:1  D5:2 B4:2 D5:2 "
        "G5:2 "
        "E5:2 A4:1 C5:1 E5:1 A5:1 G5:2  F5:2 E5:1 D5:1 C5:2 A4:2  G4:1 C5:1 E5:1 G5:1 F5:2 E5:1 D5:1  D5:2 B4:2 D5:2 "
        "G5:2 A5:8";
    for (int round = 0; round < 2; ++round) {
        s.melody(Lead, themeA, at(bar));
        for (int k = 0; k < 8; ++k) accompany(s, verse[k % 4], at(bar + k), true, k == 7);
        bar += 8;
        s.melody(Lead, themeB, at(bar));
        for (int k = 0; k < 8; ++k) accompany(s, bridge[k % 4], at(bar + k), true, k == 7);
        bar += 8;
    }
    s.melody(Lead, ending, at(bar));
    for (int k = 0; k < 8; ++k) accompany(s, verse[k % 4], at(bar + k), true, k == 7);
    bar += 8;
    // Last chord, held.
    accompany(s, "Am", at(bar), false, false, false);
    // accompany() has returned before its beat here, so the one drum on the downbeat is added by
    // hand.
    s.note(BassDrum, 36, at(bar), kEighth);
    return formats::encodeCmf(song(s, at(bar + 1) + kEighth));
}

// Five bars, 960 ticks or ten seconds. The melody fills 40 eighths, so its final A5:8 covers the
// fifth bar.
std::vector<uint8_t> makeIntroMusic() {
    Score s;
    setupChannels(s, {{Lead, BrassVoice},
                      {Bass, BassVoice},
                      {Pad, PadVoice},
                      {Arp, ArpVoice},
                      {BassDrum, DrumVoice},
                      {Snare, SnareVoice},
                      {HiHat, HatVoice}});
    const char* chords[] = {"Am", "F", "G", "A"};
    s.melody(Lead, "R:4 E4:1 E4:1 E4:1 A4:1  A4:4 C5:2 B4:1 A4:1  B4:3 C5:1 D5:2 E5:2  E5:8  A5:8", 0);
    for (int k = 0; k < 4; ++k) accompany(s, chords[k], k * kBar, k >= 1, k == 2, k >= 1);
    // A roll into the last bar and a held chord.
    for (int k = 0; k < 8; ++k) s.note(Snare, 60, 3 * kBar + 4 * kEighth + k * kEighth / 2, kEighth / 2);
    accompany(s, "A", 4 * kBar, false, false, false);
    s.note(BassDrum, 36, 4 * kBar, kEighth);
    return formats::encodeCmf(song(s, 5 * kBar));
}

}  // namespace demo
