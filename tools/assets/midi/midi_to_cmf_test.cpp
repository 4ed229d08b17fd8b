// MIDI files made here, converted and played by the front end's FM driver on the
// virtual clock and by AdPlug's CMF player: note times, voices, loudness, pitch,
// what is left out; the bank readers; the Freedoom music.
#include "tools/assets/midi/midi_to_cmf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/assets/midi/midi_verb.h"
#include "tools/assets/midi/test_midi.h"
#include "tools/assets/midi/wad.h"

using miditest::bytesOf;
using miditest::KeyOn;
using miditest::smf;
using miditest::Track;

namespace {

constexpr double kTick = double(midi::kDriverDivisor) / pc::kPitHz;

midi::Conversion convert(const std::string& file, const midi::OplBank& bank = midi::defaultBank()) {
    std::string error;
    auto f = midi::readMidiFile(bytesOf(file), error);
    EXPECT_TRUE(f) << error;
    auto c = midi::convertMidi(*f, bank, error);
    EXPECT_TRUE(c) << error;
    return c ? *c : midi::Conversion{};
}

std::vector<double> times(const std::vector<KeyOn>& keys) {
    std::vector<double> t;
    t.reserve(keys.size());
    for (const KeyOn& k : keys) t.push_back(k.seconds - keys.front().seconds);
    return t;
}

// Seconds of a tick on a tempo map of (tick, microseconds per quarter) steps,
// worked out here in floating point.
double secondsAt(uint64_t tick, const std::vector<std::pair<uint64_t, double>>& map, double division) {
    double s = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        uint64_t end = i + 1 < map.size() ? std::min(tick, map[i + 1].first) : tick;
        if (end > map[i].first) s += double(end - map[i].first) * map[i].second / 1e6 / division;
    }
    return s;
}

std::string writeTemp(const std::vector<uint8_t>& bytes) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("korvanda-midi-" + std::to_string(::getpid()) + ".cmf")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace

TEST(MidiFile, ReadsTypesZeroAndOneWithRunningStatus) {
    Track t;
    t.at(0, {0x90, 60, 100}).at(10, {62, 90}).at(5, {0x80, 60, 0}).at(0, {62, 0}).at(7, {0xC1, 5}).at(1, {6});
    for (int format : {0, 1}) {
        std::string error;
        auto f = midi::readMidiFile(bytesOf(smf(format, 96, {t})), error);
        ASSERT_TRUE(f) << error;
        EXPECT_EQ(f->format, format);
        ASSERT_EQ(f->tracks.size(), 1u);
        const auto& e = f->tracks[0];
        ASSERT_EQ(e.size(), 7u);  // and the end of the track
        EXPECT_EQ(e[1].tick, 10u);
        EXPECT_EQ(e[1].status, 0x90);
        EXPECT_EQ(e[1].data1, 62);
        EXPECT_EQ(e[3].status, 0x80);
        EXPECT_EQ(e[3].data1, 62);
        EXPECT_EQ(e[5].status, 0xC1);
        EXPECT_EQ(e[5].data1, 6);
        EXPECT_EQ(e[5].tick, 23u);
    }
}

TEST(MidiFile, RefusesWhatIsNoSongWithAReason) {
    std::string good = smf(1, 96, {Track().at(0, {0x90, 60, 100})});
    std::string twoTracks = smf(0, 96, {Track(), Track()});
    std::string type2 = good;
    type2[9] = 2;
    std::string noStatus = smf(1, 96, {Track().at(0, {60, 100})});
    std::string highData = smf(1, 96, {Track().at(0, {0x90, 0x80, 100})});
    std::string zeroDivision = good;
    zeroDivision[12] = zeroDivision[13] = 0;
    Track fiveByteDelta;
    fiveByteDelta.bytes = "\x81\x82\x83\x84\x05\x90\x3C\x40";
    std::string longDelta = smf(1, 96, {fiveByteDelta});
    std::string sysRealtime = smf(1, 96, {Track().at(0, {0xF8})});
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"MThd", "no MThd header"},
        {"RIFF....MThd", "no MThd header"},
        {good.substr(0, good.size() - 3), "chunk runs past"},
        {good.substr(0, 14), "ends before track 1"},
        {type2, "type 2"},
        {twoTracks, "type 0 with other than one track"},
        {noStatus, "without a status"},
        {highData, "data byte of 80h"},
        {zeroDivision, "division of 0"},
        {longDelta, "delta time"},
        {sysRealtime, "system message"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(midi::readMidiFile(bytesOf(c.bytes), error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Type 1, a tempo map of three tempos in its first track, notes in four more tracks
// (one of them with running status), heard at their MIDI times within a tick, and
// the same times through AdPlug.
TEST(MidiToCmf, NotesStartAtTheirTimesOnTheTempoMap) {
    const uint16_t division = 480;
    std::vector<std::pair<uint64_t, double>> map = {{0, 500000}, {960, 300000}, {2400, 750000}};
    Track tempo;
    tempo.tempo(0, 500000).tempo(960, 300000).tempo(1440, 750000);
    std::vector<Track> tracks = {tempo};
    std::vector<double> expected;
    for (int voice = 0; voice < 4; ++voice) {
        Track t;
        t.at(0, {uint8_t(0xC0 | voice), uint8_t(voice * 8)});
        uint64_t at = 0;
        uint8_t status = uint8_t(0x90 | voice);
        for (int n = 0; n < 12; ++n) {
            uint32_t gap = uint32_t(voice * 37 + 113 + n * 11);  // off the tick grid of every tempo
            at += gap;
            if (voice == 2 && n > 0) t.at(gap, {uint8_t(48 + voice * 5 + n), 100});  // running status
            else t.at(gap, {status, uint8_t(48 + voice * 5 + n), 100});
            t.at(60, {status, uint8_t(48 + voice * 5 + n), 0});
            at += 60;
            expected.push_back(secondsAt(at - 60, map, division));
        }
        tracks.push_back(t);
    }
    std::sort(expected.begin(), expected.end());
    midi::Conversion c = convert(smf(1, division, tracks));
    EXPECT_EQ(c.notes, 48);
    EXPECT_EQ(c.notesGaveWay, 0);
    EXPECT_FALSE(c.rhythmMode);
    std::vector<uint8_t> cmf = formats::encodeCmf(c.song);

    std::vector<double> heard = times(miditest::driverKeys(cmf, 30));
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], expected[i] - expected[0], kTick) << "note " << i;

    std::string path = writeTemp(cmf);
    std::vector<double> adplug = times(miditest::adplugKeys(path, 30));
    if (!getenv("KEEPCMF")) std::filesystem::remove(path);
    ASSERT_EQ(adplug.size(), heard.size());
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(adplug[i], heard[i], kTick) << "note " << i;
}

// A long song whose ticks fall between the CMF ticks: converted delta by delta the
// rounding would add up; over absolute time the last note is still within a tick.
TEST(MidiToCmf, NoDriftOverALongSong) {
    Track t;
    t.tempo(0, 499999);
    const int notes = 1500;
    for (int n = 0; n < notes; ++n) t.at(n ? 97 : 0, {0x90, 60, 100}).at(50, {0x80, 60, 0});
    midi::Conversion c = convert(smf(0, 193, {t}));
    std::vector<double> heard = times(miditest::driverKeys(formats::encodeCmf(c.song), 600));
    ASSERT_EQ(heard.size(), size_t(notes));
    double last = (notes - 1) * 147.0 * 0.499999 / 193;
    EXPECT_GT(last, 380);
    EXPECT_NEAR(heard.back(), last, kTick);
    for (int n = 0; n < notes; n += 97) EXPECT_NEAR(heard[size_t(n)], n * 147.0 * 0.499999 / 193, kTick);
}

TEST(MidiToCmf, TempoMapRoundsAbsoluteTimeAndTakesTheLastOfOneTick) {
    Track t;
    t.tempo(0, 400000).tempo(0, 600000).tempo(100, 1000000);
    std::string error;
    auto f = midi::readMidiFile(bytesOf(smf(0, 100, {t})), error);
    ASSERT_TRUE(f);
    midi::TempoMap m(*f);
    EXPECT_EQ(m.microseconds(100), 600000u);
    EXPECT_EQ(m.microseconds(150), 1100000u);
    EXPECT_EQ(m.cmfTick(100), 133u);  // 0.6 s x 221.0002 = 132.6
    EXPECT_EQ(m.cmfTick(150), 243u);  // 1.1 s x 221.0002 = 243.1
}

// Twelve notes struck one after another and held: the three oldest give way, the
// driver never has more than nine keys down, and its own choice is never needed.
TEST(MidiToCmf, TheOldestNoteGivesWayWhenEveryVoiceSounds) {
    Track t;
    for (int n = 0; n < 12; ++n) t.at(n ? 24 : 0, {0x90, uint8_t(50 + n), 100});
    t.at(96, {0xB0, 123, 0});
    midi::Conversion c = convert(smf(0, 96, {t}));
    EXPECT_EQ(c.notes, 12);
    EXPECT_EQ(c.notesGaveWay, 3);
    // The first note-offs, before the tenth, eleventh and twelfth notes, end the oldest.
    int offset = midi::defaultBank().programs[0].noteOffset;
    std::vector<int> cut;
    for (const auto& e : c.song.events)
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] == 0 && cut.size() < 3) cut.push_back(e.bytes[1] - offset);
    EXPECT_EQ(cut, (std::vector<int>{50, 51, 52}));
    int most = 0;
    std::vector<KeyOn> keys = miditest::driverKeys(formats::encodeCmf(c.song), 10, &most);
    EXPECT_EQ(keys.size(), 12u);
    EXPECT_EQ(most, 9);
}

// General MIDI percussion switches the rhythm section on: six melodic voices, the
// drums at their times, the notes of no drum counted.
TEST(MidiToCmf, PercussionPlaysOnTheRhythmSection) {
    Track melody, drums;
    for (int n = 0; n < 8; ++n) melody.at(0, {0x90, uint8_t(60 + n), 100});
    melody.at(480, {0xB0, 123, 0});
    struct Hit {
        uint8_t note;
        int key;  // 9 + the rhythm bit: hi-hat 0, cymbal 1, tom 2, snare 3, bass drum 4
    } hits[] = {{36, 13}, {38, 12}, {42, 9}, {45, 11}, {49, 10}, {35, 13}, {81, -1}};
    for (const Hit& h : hits) drums.at(48, {0x99, h.note, 100}).at(12, {0x89, h.note, 0});
    midi::Conversion c = convert(smf(1, 96, {melody, drums}));
    EXPECT_TRUE(c.rhythmMode);
    EXPECT_EQ(c.notesGaveWay, 2);
    EXPECT_EQ(c.notes, 8 + 6);
    EXPECT_EQ(c.dropped["percussion notes of no rhythm sound (81)"], 1);
    int most = 0;
    std::vector<KeyOn> keys = miditest::driverKeys(formats::encodeCmf(c.song), 10, &most);
    EXPECT_LE(most, 6);
    std::vector<KeyOn> struck;
    for (const KeyOn& k : keys)
        if (k.key >= 9) struck.push_back(k);
    ASSERT_EQ(struck.size(), 6u);
    for (size_t i = 0; i < struck.size(); ++i) {
        EXPECT_EQ(struck[i].key, hits[i].key) << i;
        EXPECT_NEAR(struck[i].seconds - keys.front().seconds, (48 + 60.0 * double(i)) / 96 * 0.5, kTick) << i;
    }
}

// Velocity, volume and expression as the carrier's level; additive instruments are
// attenuated on both operators; programs per channel.
TEST(MidiToCmf, LoudnessBecomesTheInstrumentsLevel) {
    midi::OplBank bank;
    bank.programs[1].fm.carrierLevel = 0x45;     // key scaling kept
    bank.programs[2].fm.feedbackConnection = 1;  // additive
    bank.programs[2].fm.modulatorLevel = 0x02;
    Track t;
    t.at(0, {0xC0, 1}).at(0, {0xC1, 2});
    t.at(0, {0x90, 60, 127}).at(10, {0x90, 61, 32}).at(10, {0xB0, 7, 64}).at(0, {0x90, 62, 127});
    t.at(10, {0xB0, 7, 127}).at(0, {0xB0, 11, 32}).at(0, {0x90, 63, 127}).at(10, {0x91, 64, 64});
    midi::Conversion c = convert(smf(0, 96, {t}), bank);
    ASSERT_EQ(c.song.instruments.size(), 4u);
    EXPECT_EQ(c.velocityLevels, 16);
    // The centre of the step an effective velocity falls in, attenuated after its square.
    auto att = [](int step) { return int(std::lround(40 * std::log10(127 / ((step + 0.5) * 127.0 / 16)) / 0.75)); };
    std::vector<int> steps;
    for (size_t i = 0; i < 3; ++i) steps.push_back((c.song.instruments[i].carrierLevel & 0x3F) - 0x05);
    EXPECT_EQ(steps, (std::vector<int>{att(12), att(3), att(7)}));  // 100 (the default volume), 25, 64
    EXPECT_EQ(c.song.instruments[0].carrierLevel & 0xC0, 0x40);
    // Expression 32 gives the step of velocity 32 again: the same copy.
    int programs = 0;
    for (const auto& e : c.song.events) programs += (e.bytes[0] & 0xF0) == 0xC0;
    EXPECT_EQ(programs, 5);
    EXPECT_EQ(c.song.instruments[3].modulatorLevel, 0x02 + att(6));  // velocity 64 at volume 100: 50
    EXPECT_EQ(c.song.instruments[3].carrierLevel, att(6));
}

// Pitch bends within the bend range set by RPN 0 become the channel's transposition,
// held at 127/128 of a semitone; the sustain pedal holds the note-offs back.
TEST(MidiToCmf, BendsTransposeAndThePedalHoldsNotes) {
    Track t;
    t.at(0, {0xB0, 101, 0}).at(0, {0xB0, 100, 0}).at(0, {0xB0, 6, 1}).at(0, {0xB0, 38, 0});  // a semitone
    t.at(0, {0x90, 60, 100}).at(10, {0xE0, 0, 96}).at(10, {0xE0, 0, 32}).at(10, {0xE0, 0x7F, 0x7F});
    t.at(10, {0xE0, 0, 64}).at(0, {0xB0, 64, 127}).at(10, {0x80, 60, 0}).at(20, {0xB0, 64, 0});
    midi::Conversion c = convert(smf(0, 96, {t}));
    std::vector<std::vector<uint8_t>> after;
    std::vector<uint64_t> at;
    uint64_t now = 0;
    for (const auto& e : c.song.events) {
        now += e.delta;
        if (e.bytes[0] == 0xB0 || (e.bytes[0] == 0x90 && e.bytes[2] == 0)) {
            after.push_back(e.bytes);
            at.push_back(now);
        }
    }
    std::vector<std::vector<uint8_t>> expected = {{0xB0, 0x68, 64},
                                                  {0xB0, 0x69, 64},
                                                  {0xB0, 0x68, 127},
                                                  {0xB0, 0x68, 0},
                                                  {0x90, uint8_t(60 + midi::defaultBank().programs[0].noteOffset), 0}};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(at.back(), 81u);  // 70/96 x 0.5 s x 221.0002 = 80.6  // at the pedal's release
    EXPECT_EQ(c.dropped.count("pitch bends beyond 127/128 of a semitone (held there)"), 0u);
}

TEST(MidiToCmf, WhatTheDriverCannotPlayIsCountedByKind) {
    Track t;
    t.at(0, {0xB0, 10, 64}).at(0, {0xB0, 10, 30}).at(0, {0xB0, 1, 5}).at(0, {0xB0, 77, 5}).at(0, {0xD0, 4});
    t.at(0, {0xA0, 60, 4}).at(0, {0xF0, 0x02, 0x7E, 0xF7}).at(0, {0xFF, 0x03, 0x01, 'x'}).at(0, {0xE0, 0x7F, 0x7F});
    midi::Conversion c = convert(smf(0, 96, {t}));
    std::map<std::string, int> expected = {{"controller 10 (pan)", 2},
                                           {"controller 1 (modulation)", 1},
                                           {"controller 77", 1},
                                           {"channel pressure", 1},
                                           {"key pressure", 1},
                                           {"system exclusive messages", 1},
                                           {"meta events (texts, names, signatures)", 1},
                                           {"pitch bends beyond 127/128 of a semitone (held there)", 1}};
    EXPECT_EQ(c.dropped, expected);
    std::string report = midi::conversionReport("x.mid", c);
    EXPECT_NE(report.find("x.mid: left out: 2 controller 10 (pan)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("x.mid: 0 notes gave way"), std::string::npos) << report;
}

TEST(OplBank, ReadsIbkSbiAndGenmidiAndRefusesOthers) {
    std::string ibk = "IBK\x1A";
    for (int i = 0; i < 128; ++i)
        for (int b = 0; b < 16; ++b) ibk += char(i + b);
    ibk += std::string(size_t(128) * 9, 'n');
    std::string sbi = std::string("SBI\x1A") + std::string(32, 'n');
    for (int b = 0; b < 16; ++b) sbi += char(0x10 + b);
    std::string error;
    auto a = midi::readBank(bytesOf(ibk), error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->programs[5].fm, (formats::CmfInstrument{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    auto b = midi::readBank(bytesOf(sbi), error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->programs[0].fm, b->programs[127].fm);
    EXPECT_EQ(b->programs[77].fm.feedbackConnection, 0x1A);
    // The built-in bank: a program with a note offset, and levels taken whole.
    const midi::OplBank& g = midi::defaultBank();
    EXPECT_TRUE(std::any_of(g.programs.begin(), g.programs.end(), [](auto& p) { return p.noteOffset != 0; }));
    EXPECT_FALSE(std::all_of(g.programs.begin(), g.programs.end(), [&](auto& p) { return p.fm == g.programs[0].fm; }));
    struct Case {
        std::string bytes;
        const char* why;
    } refused[] = {{ibk.substr(0, 100), "IBK bank is cut short"},
                   {sbi.substr(0, 40), "SBI instrument is cut short"},
                   {"#OPL_II#", "GENMIDI bank is cut short"},
                   {"MThd", "not an instrument bank"}};
    for (const Case& c : refused) {
        EXPECT_FALSE(midi::readBank(bytesOf(c.bytes), error));
        EXPECT_EQ(error.find(c.why) == std::string::npos, false) << error;
    }
}

// Every song of the Freedoom WAD converts into a CMF the front end can load, and the
// driver strikes every note the conversion wrote.
TEST(MidiToCmf, FreedoomMusicPlaysEveryNoteWritten) {
    std::ifstream in(KORVANDA_GENMIDI_WAD, std::ios::binary);
    std::vector<uint8_t> wad((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto lumps = midi::readWadDirectory(wad);
    ASSERT_TRUE(lumps);
    int songs = 0;
    for (const midi::WadLump& lump : *lumps) {
        if (lump.name.rfind("D_", 0) != 0) continue;
        ++songs;
        std::string error;
        auto f = midi::readMidiFile(lump.bytes, error);
        ASSERT_TRUE(f) << lump.name << ": " << error;
        auto c = midi::convertMidi(*f, midi::defaultBank(), error);
        ASSERT_TRUE(c) << lump.name << ": " << error;
        std::vector<uint8_t> cmf = formats::encodeCmf(c->song);
        EXPECT_LE(cmf.size(), 0xFFFFu) << lump.name;
        int most = 0;
        std::vector<KeyOn> keys = miditest::driverKeys(cmf, 900, &most);
        EXPECT_EQ(int(keys.size()), c->notes) << lump.name;
        EXPECT_LE(most, c->rhythmMode ? 6 : 9) << lump.name;
    }
    EXPECT_GT(songs, 20);
}

// The verb: its refusals with their exit codes, and an output that cannot be written
// leaving nothing behind.
TEST(MidiVerb, ConvertsOrRefusesWithTheExitCode) {
    std::string folder = pc::testing::makeTempFolder();
    std::string song = folder + "/song.mid";
    std::ofstream(song, std::ios::binary) << smf(0, 96, {Track().at(0, {0x90, 60, 100}).at(96, {0x80, 60, 0})});
    std::ofstream(folder + "/bad.ibk", std::ios::binary) << "IBK\x1A short";
    struct Case {
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {{}, 2},
        {{song, "--loud"}, 2},
        {{song, "-o"}, 2},
        {{song, song}, 2},
        {{folder + "/none.mid"}, 1},
        {{folder + "/bad.ibk"}, 1},
        {{song, "--bank", folder + "/bad.ibk"}, 1},
        {{song, "-o", folder + "/no/such/folder.cmf"}, 3},
        {{song}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(midi::runMidiVerb(c.args), c.exit) << ::testing::PrintToString(c.args);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bad.ibk", "song.cmf", "song.mid"}));
    std::ifstream in(folder + "/song.cmf", std::ios::binary);
    std::vector<uint8_t> cmf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto header = formats::decodeCmfHeader(cmf);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->ticksPerSecond, midi::kCmfTicksPerSecond);
    EXPECT_EQ(header->version, 0x0101);
    std::filesystem::remove_all(folder);
}
