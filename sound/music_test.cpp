/*
 * Follows the music path on an emulated machine, from the probe for the card through the player's
 * driver calls to the notes heard. The probe and driver tests go through detectMusicCard and
 * startMusic and read the shared sound state. The player tests use a CmfPlayer of their own, one
 * with a call recorder behind the driver's vector, the other with no driver started. The capture
 * tests advance the machine's clock, then read the recorded WAV once the machine is gone and turn
 * clock counts into sample positions.
 */
#include "sound/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/clock.h"
#include "base/settings.h"
#include "formats/cmf.h"
#include "platform/drivers/fm_driver.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"
#include "sound/test_sound.h"

using pc::testing::TestMachine;
using soundtest::frequency;
using soundtest::rms;

namespace {

pc::MachineConfig cardAt(uint16_t port, uint8_t irq = 5) {
    pc::MachineConfig c;
    c.soundBlaster = {true, port, irq, 1};
    return c;
}

pc::MachineConfig noCard() {
    pc::MachineConfig c;
    c.soundBlaster.present = false;
    return c;
}

formats::CmfEvent event(uint32_t delta, std::vector<uint8_t> bytes) { return {delta, std::move(bytes)}; }

// Two notes of half a second at 96 ticks a second, a quarter second apart.
std::vector<uint8_t> twoNoteSong() {
    formats::CmfSong song;
    song.ticksPerSecond = 96;
    song.instruments = {soundtest::pureToneInstrument()};
    // Each delta counts from the event before it. 48 + 24 + 48 + 24 = 144 ticks at 96 a second
    // make 1.5 s, with the notes at 0 to 0.5 s and 0.75 to 1.25 s and the marker at 0.75 s. The
    // leading 0xC0 event selects instrument 0, the only one.
    song.events = {
        event(0, {0xC0, 0x00}),      event(0, {0x90, 69, 0x7F}),  // A4, 440 Hz
        event(48, {0x80, 69, 0x00}), event(24, {0xB0, 0x66, 5}),  // a marker
        event(0, {0x90, 76, 0x7F}),                               // E5, 659.26 Hz
        event(48, {0x80, 76, 0x00}), event(24, {0xFF, 0x2F, 0x00}),
    };
    return formats::encodeCmf(song);
}

// Built from the iterators, so zero bytes inside the file survive.
std::string bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Reads a little-endian word; both bytes must lie inside the vector, as nothing checks it.
uint16_t word(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

// A failed ASSERT leaves only this helper, not the test that called it, so a caller's later
// expectations still run.
void startMusicWithCard() {
    settings.musicEnabled = true;
    detectMusicCard();
    ASSERT_TRUE(soundState().fmCardFound);
    startMusic();
    ASSERT_TRUE(soundState().musicActive);
}

}  // namespace

// Which cards the probe finds, that it leaves the master mask as it found it, and
// how long it takes where no card answers.
TEST(MusicProbe, FindsCardsAtItsPortsAndRestoresTheMask) {
    struct Row {
        pc::MachineConfig config;
        bool found;
        uint16_t port;
    };
    const Row rows[] = {
        {cardAt(0x220, 5), true, 0x220},
        {cardAt(0x200, 7), true, 0x200},
        {cardAt(0x240, 3), true, 0x240},
        {cardAt(0x210, 2), false, 0},  // line 2 arrives as line 9 of the second controller
        {cardAt(0x220, 10), false, 0},
        {cardAt(0x260), false, 0},
        {cardAt(0x280), false, 0},
        {noCard(), false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.config.soundBlaster.present ? row.config.soundBlaster.port : 0);
        TestMachine t(row.config);
        // Of the probed lines this leaves 2 and 5 open and masks 3 and 7, so a probe that ended
        // with all four open or all four masked would be caught below.
        pc::outb(0x21, 0x9A);
        pc::FarPtr vectors[4] = {pc::getVector(0x0A), pc::getVector(0x0B), pc::getVector(0x0D), pc::getVector(0x0F)};
        uint32_t start = readClockTicks();
        detectMusicCard();
        uint32_t took = readClockTicks() - start;
        EXPECT_EQ(soundState().fmCardFound, row.found);
        if (row.found) {
            EXPECT_EQ(soundState().musicBasePort, row.port);
        } else {
            // At most about four ticks a port without an answer, six ports.
            EXPECT_LE(took, 6u * 4 + 1);
            // A port that looks busy costs about two ticks in the command write and two in the
            // wait for the interrupt, 24 for six ports. A card on an unhooked line can take the
            // command at once and save two, hence the looser lower bound of 18.
            EXPECT_GE(took, 6u * 3);
        }
        EXPECT_EQ(pc::inb(0x21), 0x9A);
        EXPECT_EQ(pc::getVector(0x0A), vectors[0]);
        EXPECT_EQ(pc::getVector(0x0B), vectors[1]);
        EXPECT_EQ(pc::getVector(0x0D), vectors[2]);
        EXPECT_EQ(pc::getVector(0x0F), vectors[3]);
    }
}

TEST(MusicProbe, PortTextHasNoLeadingZeros) {
    EXPECT_EQ(portHexText(0x220), "220");
    EXPECT_EQ(portHexText(0x0240), "240");
    EXPECT_EQ(portHexText(0xABCD), "ABCD");
    EXPECT_EQ(portHexText(0x000F), "F");
}

// The player's calls to a stand-in driver: functions in order, their registers.
TEST(CmfPlayerCalls, LoadAndPlayCallTheDriverInOrder) {
    TestMachine t;
    uint16_t seg = pc::allocateResidentSegment(0x20);
    // The vector points to offset 100h and the signature sits three bytes behind that entry; this
    // is what makes driverPresent true.
    for (int i = 0; i < 5; ++i) pc::pokeb(pc::FarPtr{seg, uint16_t(0x103 + i)}, uint8_t("FMDRV"[i]));
    std::vector<pc::Regs> calls;
    // Stores a copy of the registers at each call, so later calls cannot change what was recorded.
    pc::installCodeAt(pc::FarPtr{seg, 0x100}, [&](pc::Regs& r) { calls.push_back(r); });
    pc::setVector(0x80, pc::FarPtr{seg, 0x100});

    formats::CmfSong song;
    song.ticksPerSecond = 140;
    song.events = {event(0, {0xFF, 0x2F, 0x00})};
    std::vector<uint8_t> file = formats::encodeCmf(song);
    soundtest::writeFile(t.host("song.cmf"), bytes(file));

    CmfPlayer player;
    // Zero is no usable number and falls back to 80h, as the -4 further down does; 85h is kept as
    // given.
    player.init(0);
    EXPECT_EQ(player.driverInterrupt, 0x80);
    ASSERT_TRUE(player.driverPresent);
    ASSERT_EQ(player.load("SONG.CMF"), 0);
    player.play();
    std::vector<uint16_t> functions;
    for (const pc::Regs& r : calls) functions.push_back(r.bx);
    // BX carries the function number. As the register checks below show, 1 hands over the status
    // byte's address, 4 the timer divisor, 2 the instruments and 6 the music.
    EXPECT_EQ(functions, (std::vector<uint16_t>{7, 1, 7, 4, 2, 6}));
    ASSERT_EQ(calls.size(), 6u);
    pc::FarPtr status = player.statusAddress();
    EXPECT_EQ(calls[1].dx, status.segment);
    EXPECT_EQ(calls[1].ax, status.offset);
    // The timer's input rate divided by the song's 140 ticks a second, cut to 8522.
    EXPECT_EQ(calls[3].ax, uint16_t(1193180 / 140));
    EXPECT_EQ(calls[4].cx, 0);  // no instruments, still handed on
    uint16_t seg0 = player.musicData.address.segment;
    EXPECT_EQ(calls[4].dx, seg0);
    // The header words at 06h and 08h are offsets into the file. They reach AX unchanged, which
    // works because the file lies at offset 0 of its segment.
    EXPECT_EQ(calls[4].ax, word(file, 0x06));
    EXPECT_EQ(calls[5].dx, seg0);
    EXPECT_EQ(calls[5].ax, word(file, 0x08));

    // Emptied so that the next check sees the calls of done() alone.
    calls.clear();
    player.done();
    functions.clear();
    for (const pc::Regs& r : calls) functions.push_back(r.bx);
    EXPECT_EQ(functions, (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(player.musicSize, 0u);

    CmfPlayer other;
    other.init(-4);
    EXPECT_EQ(other.driverInterrupt, 0x80);
    other.init(0x85);
    EXPECT_EQ(other.driverInterrupt, 0x85);
    EXPECT_FALSE(other.driverPresent);  // no signature behind 85h
}

TEST(CmfPlayerCalls, LoadRefusesWhatItCannotHandOn) {
    TestMachine t;
    CmfPlayer player;
    // No driver is started in this test, so load's result depends on the file, not on a driver
    // being there.
    player.init(0x80);
    formats::CmfSong song;
    song.ticksPerSecond = 96;
    std::vector<uint8_t> good = formats::encodeCmf(song);
    std::vector<uint8_t> noSignature = good;
    noSignature[0] = 'X';
    std::vector<uint8_t> zeroTicks = good;
    // The word at 0Ch is the ticks per second; zero would leave the timer divisor as a division by
    // zero.
    zeroTicks[0x0C] = zeroTicks[0x0D] = 0;
    std::vector<uint8_t> large = good;
    // 65535 is the largest size 16 bits can hold; one byte more must be refused, while the file
    // just under it loads.
    large.resize(65536, 0);
    std::vector<uint8_t> justUnder = good;
    justUnder.resize(65535, 0);
    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> signatureOnly = {'C', 'T', 'M', 'F'};
    std::vector<uint8_t> shortHeader = good;
    shortHeader.resize(formats::kCmfHeaderSize - 1);
    std::vector<uint8_t> instrumentsPastTheEnd = good;
    instrumentsPastTheEnd[0x24] = 200;  // 200 instruments of 16 bytes, in a file of a few dozen
    std::vector<uint8_t> musicPastTheEnd = good;
    // An offset equal to the size names the first byte past the end, the smallest offset that must
    // be refused. It is stored low byte first.
    musicPastTheEnd[0x08] = uint8_t(good.size());  // the events would start right behind the file
    musicPastTheEnd[0x09] = uint8_t(good.size() >> 8);
    const std::pair<std::vector<uint8_t>, int> rows[] = {
        {good, 0},           {noSignature, 2}, {zeroTicks, 2},
        {large, 2},          {justUnder, 0},   {empty, 2},
        {signatureOnly, 2},  {shortHeader, 2}, {instrumentsPastTheEnd, 2},
        {musicPastTheEnd, 2}};
    for (const auto& [file, result] : rows) {
        SCOPED_TRACE(file.size());
        soundtest::writeFile(t.host("m.cmf"), bytes(file));
        // Compared after a refused load, so memory taken before the refusal must have been given
        // back.
        uint32_t freeBefore = pc::heapFreeBytes();
        EXPECT_EQ(player.load("m.cmf"), result);
        if (result == 0) {
            EXPECT_EQ(player.musicSize, file.size());
        } else {
            EXPECT_EQ(player.musicSize, 0u);
            EXPECT_EQ(pc::heapFreeBytes(), freeBefore);
        }
        // Also runs after a refusal, when nothing is held, and gives each row the same free heap
        // to start from.
        player.freeMusic();
    }
    // A file that is not there gives 1, apart from the 2 for content that is refused.
    EXPECT_EQ(player.load("missing.cmf"), 1);
}

TEST(MusicExit, KeepsAFatalErrorsCodeAndRestoresVectors) {
    TestMachine t(cardAt(0x220));
    // Both vectors are read before the driver starts, or there would be nothing to compare the
    // restored ones with.
    pc::FarPtr timer = pc::getVector(0x08);
    pc::FarPtr keyboard = pc::getVector(0x09);
    startMusicWithCard();
    EXPECT_NE(pc::getVector(0x08), timer);  // the driver took the timer
    uint8_t n = uint8_t(pc::driverInterruptNumber());
    EXPECT_EQ(n, 0x80);

    pc::dos::ExitState normal{0, false};
    musicExitStep(normal);
    EXPECT_EQ(normal.code, 0);
    EXPECT_TRUE(pc::getVector(n).isNull());
    EXPECT_EQ(pc::getVector(0x08), timer);
    EXPECT_EQ(pc::getVector(0x09), keyboard);

    pc::dos::ExitState fatal{100, true};
    // The step runs a second time here; it only writes the same vectors again, and runtimeError
    // keeps the code at 100.
    musicExitStep(fatal);
    EXPECT_EQ(fatal.code, 100);
    EXPECT_TRUE(fatal.runtimeError);
}

TEST(MusicDriver, ConfiguredWithThePortFound) {
    TestMachine t(cardAt(0x240, 3));
    // Set up after the machine, whose ports it takes over, and before the driver starts, so the
    // first chip writes are caught. Being declared later, it is also destroyed first, while the
    // machine still exists to get its ports back.
    soundtest::PortTap tap(t.machine(), {0x248, 0x249});
    startMusicWithCard();
    EXPECT_EQ(soundState().musicBasePort, 0x240);
    EXPECT_FALSE(tap.writes.empty());  // the driver reset the chip through 248h/249h
}

TEST(MusicDriver, WithoutACardNothingStarts) {
    TestMachine t(noCard());
    settings.musicEnabled = true;
    pc::FarPtr timer = pc::getVector(0x08);
    detectMusicCard();
    startMusic();
    EXPECT_FALSE(soundState().musicActive);
    EXPECT_EQ(pc::getVector(0x08), timer);
    // The file does not exist, but with musicActive false it is never asked for; musicEnded holds
    // although nothing has played.
    playMusicFile("none.cmf");
    EXPECT_TRUE(musicEnded());
}

// Headless on the virtual clock, heard through PC_FM_WAV: the notes of a file made
// here sound at their pitches and times, the status byte shows the marker and goes to
// 0 at the end, and the BIOS tick keeps its rate while the timer runs faster.
TEST(MusicCapture, CmfNotesPlayAtTheirPitchesAndTimes) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig c = cardAt(0x220);
    c.fmWav = folder + "/fm.wav";
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    bool sawMarker = false;
    {
        // The machine lives only in this block, so it is gone before the capture file is read.
        TestMachine t(c);
        startMusicWithCard();
        soundtest::writeFile(t.host("song.cmf"), bytes(twoNoteSong()));
        EXPECT_TRUE(musicEnded());
        uint32_t ticksBefore = readClockTicks();
        startClock = t.machine().now();
        playMusicFile("song.cmf");
        EXPECT_FALSE(musicEnded());
        EXPECT_EQ(pc::peekb(soundState().musicPlayer.statusAddress()), 0xFF);
        // Steps of 5 ms are finer than the song's tick of 10.4 ms, so the marker cannot slip by
        // unseen. 400 of them cover 2 s, enough for the 1.5 s song and an end to the loop if it
        // never finishes.
        const uint64_t step = pc::kPitHz / 200;
        for (int i = 0; i < 400 && !musicEnded(); ++i) {
            t.machine().advance(step);
            if (pc::peekb(soundState().musicPlayer.statusAddress()) == 5) sawMarker = true;
        }
        EXPECT_TRUE(musicEnded());
        endClock = t.machine().now();
        double seconds = double(endClock - startClock) / pc::kPitHz;
        EXPECT_NEAR(seconds, 1.5, 0.03);
        // 18.2 ticks a second whatever the music's timer rate.
        EXPECT_NEAR(double(readClockTicks() - ticksBefore), seconds * 18.2065, 1.5);
        // A further quarter second brings the capture to about 1.75 s past the start, beyond the
        // 1.6 s required below.
        t.machine().advance(pc::kPitHz / 4);
        stopMusic();
    }
    EXPECT_TRUE(sawMarker);
    soundtest::Wav w = soundtest::readWav(folder + "/fm.wav");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(w.bits, 16);
    // The capture holds one sample for every 24 counts of the clock, about 49716 a second.
    const double rate = double(pc::kPitHz) / 24;
    EXPECT_EQ(w.rate, 49716u);
    // Dividing startClock by 24 gives the sample at which the song was started; the seconds are
    // added to that.
    auto at = [&](double seconds) { return size_t(double(startClock) / 24 + seconds * rate); };
    ASSERT_GT(w.samples.size(), at(1.6));

    // The first note begins at the first tick of the music's timer (1/96 s), plus the
    // chip's own attack.
    size_t onset = at(0);
    while (onset < w.samples.size() && std::abs(w.samples[onset]) < 200) ++onset;
    // One tick is 10.4 ms, and 10 ms more are allowed for the attack, so the onset must fall
    // between 10.4 and 20.4 ms.
    EXPECT_GE(double(onset - at(0)) / rate, 1.0 / 96);
    EXPECT_LT(double(onset - at(0)) / rate, 1.0 / 96 + 0.010);

    // The windows stay clear of each note's start and end, where attack and release would blur the
    // pitch.
    EXPECT_NEAR(frequency(w.samples, at(0.1), at(0.45), rate), 440.0, 1.5);
    EXPECT_NEAR(frequency(w.samples, at(0.85), at(1.2), rate), 659.26, 2.0);
    double loud = rms(w.samples, at(0.1), at(0.45));
    EXPECT_GT(loud, 300);
    EXPECT_LT(rms(w.samples, at(0.56), at(0.74)), loud / 20);  // the pause between
    EXPECT_GT(rms(w.samples, at(0.78), at(0.82)), loud / 2);   // the second begins at 0.75 s
    EXPECT_LT(rms(w.samples, at(1.31), at(1.5)), loud / 20);
}

TEST(MusicCapture, StopMusicSilencesIt) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig c = cardAt(0x220);
    c.fmWav = folder + "/fm.wav";
    uint64_t stopClock = 0;
    {
        TestMachine t(c);
        startMusicWithCard();
        formats::CmfSong song;
        song.ticksPerSecond = 96;
        song.instruments = {soundtest::pureToneInstrument()};
        // 960 ticks at 96 a second. Stopping after half a second falls deep inside the note, so
        // the silence can only come from stopMusic.
        song.events = {event(0, {0x90, 60, 0x7F}), event(960, {0x80, 60, 0})};  // ten seconds
        soundtest::writeFile(t.host("long.cmf"), bytes(formats::encodeCmf(song)));
        playMusicFile("long.cmf");
        t.machine().advance(pc::kPitHz / 2);
        EXPECT_FALSE(musicEnded());
        stopMusic();
        stopClock = t.machine().now();
        EXPECT_TRUE(musicEnded());
        EXPECT_EQ(soundState().musicPlayer.musicSize, 0u);
        t.machine().advance(pc::kPitHz / 2);
        // The player stays usable.
        playMusicFile("long.cmf");
        // The clock is not advanced between this play and the stop below, so the second start adds
        // no half second of sound to the capture.
        EXPECT_FALSE(musicEnded());
        stopMusic();
    }
    soundtest::Wav w = soundtest::readWav(folder + "/fm.wav");
    std::filesystem::remove_all(folder);
    const double rate = double(pc::kPitHz) / 24;
    size_t stop = size_t(double(stopClock) / 24);
    ASSERT_GT(w.samples.size(), stop + size_t(0.4 * rate));
    EXPECT_GT(rms(w.samples, stop - size_t(0.2 * rate), stop), 300);
    // The first tenth of a second after the stop is left out for the note to die away; the window
    // ends within the half second that passed before the replay.
    EXPECT_LT(rms(w.samples, stop + size_t(0.1 * rate), stop + size_t(0.4 * rate)), 10);
}
