// CMF controllers heard through PC_FM_WAV, headless on the virtual clock: a held note
// transposed up, a note ended by velocity 0, a new note transposed down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/settings.h"
#include "formats/cmf.h"
#include "graphics/frame_buffer.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"
#include "sound/music.h"
#include "sound/test_sound.h"

using soundtest::frequency;
using soundtest::rms;

TEST(CmfCapture, TranspositionAndVelocityZeroAreHeard) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig c;
    c.soundBlaster = {true, 0x220, 5, 1};
    c.fmWav = folder + "/fm.wav";
    uint64_t startClock = 0;
    {
        pc::testing::TestMachine t(c);
        settings.musicEnabled = true;
        detectMusicCard();
        ASSERT_TRUE(soundState().fmCardFound);
        startMusic();
        ASSERT_TRUE(soundState().musicActive);
        formats::CmfSong song;
        song.ticksPerSecond = 96;
        song.instruments = {soundtest::pureToneInstrument()};
        song.events = {
            {0, {0x90, 69, 0x7F}},    // 0 s: A4
            {48, {0xB0, 0x68, 127}},  // 0.5 s: up 127/128 semitone, held
            {48, {0x90, 69, 0x00}},   // 1 s: velocity 0 ends it
            {24, {0xB0, 0x69, 64}},   // 1.25 s: down half a semitone
            {0, {0x90, 69, 0x7F}},    //         for the next A4
            {48, {0x80, 69, 0x00}},   // 1.75 s
            {0, {0xFF, 0x2F, 0x00}},
        };
        std::vector<uint8_t> file = formats::encodeCmf(song);
        soundtest::writeFile(t.host("tr.cmf"), std::string(file.begin(), file.end()));
        startClock = t.machine().now();
        playMusicFile("tr.cmf");
        for (int i = 0; i < 100 && !musicEnded(); ++i) t.machine().advance(pc::kPitHz / 20);
        EXPECT_TRUE(musicEnded());
        t.machine().advance(pc::kPitHz / 10);
        stopMusic();
    }
    soundtest::Wav w = soundtest::readWav(folder + "/fm.wav");
    std::filesystem::remove_all(folder);
    const double rate = double(pc::kPitHz) / 24;
    auto at = [&](double seconds) { return size_t(double(startClock) / 24 + seconds * rate); };
    ASSERT_GT(w.samples.size(), at(1.8));
    const double up = 440.0 * std::pow(2.0, 127.0 / 128 / 12);
    const double down = 440.0 * std::pow(2.0, -0.5 / 12);
    EXPECT_NEAR(frequency(w.samples, at(0.05), at(0.45), rate), 440.0, 1.0);
    EXPECT_NEAR(frequency(w.samples, at(0.56), at(0.96), rate), up, 1.0);
    EXPECT_GT(rms(w.samples, at(0.56), at(0.96)), 300);  // the same note, still sounding
    EXPECT_LT(rms(w.samples, at(1.08), at(1.24)), 10);
    EXPECT_NEAR(frequency(w.samples, at(1.3), at(1.7), rate), down, 1.0);
}
