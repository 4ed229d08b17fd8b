// The sound probe run headless: effects and music heard through the capture files,
// and through the audio host on SDL's disk driver, without gaps; the demo's intro and
// menu sounds over its music through the audio host, without clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/fixtures.h"

using fixtures::oneNoteCmf;
using fixtures::wav;
using fixtures::wavSamples;

TEST(SoundProbe, EffectAndMusicReachTheCaptureFiles) {
    e2e::Folder f;
    f.write("click.wav", wav(2000, 255));
    f.write("song.cmf", oneNoteCmf(48));
    auto r = e2e::run(f, "sound_probe", {"click.wav", "song.cmf", "40"}, "",
                      {{"PC_DAC_WAV", f.file("dac.wav")}, {"PC_FM_WAV", f.file("fm.wav")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("music ended"), std::string::npos) << r.out;
    std::vector<int> dac = wavSamples(f.read("dac.wav"));
    // 40 ticks of playback at 10,989 bytes a second.
    EXPECT_NEAR(double(dac.size()), 40 / 18.2065 * 10989, 2000);
    // Every sample once (the first may already be on its way while the count is read).
    EXPECT_GE(std::count(dac.begin(), dac.end(), 128 + 31), 1999);
    EXPECT_LE(std::count(dac.begin(), dac.end(), 128 + 31), 2000);
    std::vector<int> fm = wavSamples(f.read("fm.wav"));
    ASSERT_GT(fm.size(), 49716u);
    EXPECT_GT(*std::max_element(fm.begin(), fm.end()), 500);
}

namespace {

void checkStreamIsContinuous(bool effects) {
    e2e::Folder f;
    f.write("click.wav", wav(1500, 160));
    f.write("song.cmf", oneNoteCmf(96 * 5));
    auto r = e2e::run(f, "sound_probe", {effects ? "click.wav" : "-", "song.cmf", "40", "5"}, "",
                      {{"PC_CLOCK", "real"},
                       {"PC_AUDIO", "1"},
                       {"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", f.file("device.raw")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string raw = f.read("device.raw");
    std::vector<int16_t> s(raw.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
    const size_t rate = 48000, window = rate / 100;
    ASSERT_GT(s.size(), 2 * rate);
    auto level = [&](size_t from) {
        double sum = 0;
        for (size_t i = from; i < from + window; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / window);
    };
    // The note starts once the probe has found the card and started the driver.
    size_t onset = 0;
    while (onset + window < s.size() && level(onset) < 300) onset += window;
    ASSERT_LT(onset, rate);
    ASSERT_GT(s.size(), onset + rate * 17 / 10);
    // For one and a half seconds the note sounds throughout: every 10 ms window carries it.
    std::vector<double> levels;
    for (size_t w = onset + rate / 10; w < onset + rate * 16 / 10; w += window) levels.push_back(level(w));
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 300);
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_GT(levels[i], median * 0.5) << "window " << i;
    // No splices: a 440 Hz tone moves by at most a tenth of its peak from one sample to
    // the next, and the effects (small steps of the DAC) stay well below a quarter.
    int peak = 0;
    for (size_t i = onset + rate / 10; i < onset + rate * 16 / 10; ++i) peak = std::max(peak, std::abs(int(s[i])));
    int splices = 0;
    for (size_t i = onset + rate / 10; i < onset + rate * 16 / 10; ++i)
        if (std::abs(int(s[i]) - int(s[i - 1])) > peak / 4) ++splices;
    EXPECT_EQ(splices, 0);
}

}  // namespace

// With PC_AUDIO=1 on the real clock, a held note, mixed with repeated effects or
// alone (the machine then has little to wake for), reaches the device as one
// continuous stream: no stretch of it drops out.
TEST(SoundProbe, AudioHostStreamIsContinuous) {
    for (const bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "with effects" : "the note alone");
        checkStreamIsContinuous(effects);
    }
}

namespace {

// The demo's intro with its sounds and music, then five moves of the main menu's
// selection, each with its sound over the menu music, then quitting.
const char* kIntroAndMenuSounds =
    "wait 200\n"
    "key Down\nwait 6\nkey Down\nwait 6\nkey Down\nwait 6\nkey Up\nwait 6\nkey Up\nwait 20\n"
    "key Esc\n";

std::vector<int16_t> deviceSamples(const std::string& raw) {
    std::vector<int16_t> s(raw.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
    return s;
}

bool haveDemo() { return std::filesystem::is_directory(e2e::demoFolder() + "/ZVUKY"); }

}  // namespace

// On the real clock through SDL's disk driver: the loudest the demo plays reaches the
// device below full scale.
TEST(DemoSound, IntroAndMenuSoundsOverTheMusicNeverReachFullScale) {
    if (!haveDemo()) GTEST_SKIP() << "no demo folder at " << e2e::demoFolder();
    e2e::Folder f;
    std::filesystem::copy(e2e::demoFolder(), f.path(), std::filesystem::copy_options::recursive);
    auto r = e2e::run(f, "frontend", {}, kIntroAndMenuSounds,
                      {{"PC_CLOCK", "real"},
                       {"PC_AUDIO", "1"},
                       {"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", f.beside("device.raw")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int16_t> s = deviceSamples(f.readBeside("device.raw"));
    ASSERT_GT(s.size(), size_t(48000 * 10));  // the intro alone is longer
    int peak = 0, fullScale = 0;
    for (int16_t v : s) {
        peak = std::max(peak, std::abs(int(v)));
        if (v >= 32767 || v <= -32767) ++fullScale;
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_GT(peak, 8000);  // and it is heard
}

// The machine's captures do not depend on the audio host: on the virtual clock they
// are the same bytes with the device playing as without it.
TEST(DemoSound, CapturesAreTheSameWithTheAudioHostPlaying) {
    if (!haveDemo()) GTEST_SKIP() << "no demo folder at " << e2e::demoFolder();
    std::string dac[2], fm[2];
    for (int audio : {0, 1}) {
        e2e::Folder f;
        std::filesystem::copy(e2e::demoFolder(), f.path(), std::filesystem::copy_options::recursive);
        std::map<std::string, std::string> env = {{"PC_AUDIO", audio ? "1" : "0"},
                                                  {"PC_DAC_WAV", f.beside("dac.wav")},
                                                  {"PC_FM_WAV", f.beside("fm.wav")}};
        if (audio) {
            env["SDL_AUDIODRIVER"] = "disk";
            env["SDL_DISKAUDIOFILE"] = f.beside("device.raw");
        }
        auto r = e2e::run(f, "frontend", {}, kIntroAndMenuSounds, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        dac[audio] = f.readBeside("dac.wav");
        fm[audio] = f.readBeside("fm.wav");
        if (audio) {
            EXPECT_FALSE(f.readBeside("device.raw").empty());
        }
    }
    ASSERT_GT(dac[0].size(), 44u);
    ASSERT_GT(fm[0].size(), 44u);
    EXPECT_TRUE(dac[0] == dac[1]) << "the DSP's capture changed with the device playing";
    EXPECT_TRUE(fm[0] == fm[1]) << "the FM chip's capture changed with the device playing";
}
