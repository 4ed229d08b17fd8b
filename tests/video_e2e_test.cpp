// The intro player run in the front end (and in the video probe), headless on the
// virtual clock: scripts, pictures, palettes, sounds and music written by the tests,
// seen through snaps taken every tick, the screenshots and the capture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/ssp.h"
#include "tests/e2e.h"
#include "tests/fixtures.h"

using fixtures::Bmp;
using fixtures::obr;
using fixtures::solidObr;
using fixtures::wav;
using fixtures::wavSamples;

namespace {

// A palette whose entry i is (i, 255 - i, red) on the 0..255 scale.
std::string palette(uint8_t red) {
    formats::Palette p{};
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), red};
    return fixtures::ssp(p);
}

// Script lines joined with CR LF, as the creator writes them.
std::string ssv(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Builds an input script with a snap at the end of every tick from 1 to `ticks`
// (`sparse` names ranges of ticks without snaps), `input` lines before the snap of
// their tick, and lines after the last snap that leave the program.
struct Session {
    const e2e::Folder& folder;
    int ticks = 120;
    std::map<int, std::string> input;
    std::vector<std::pair<int, int>> sparse;
    std::string after = "key Esc\nwait 20\nkey Esc\nwait 20\nkey Esc\nwait 20\nkey Esc\n";
    std::map<std::string, std::string> env = {{"PC_VESA", "0"}};
    e2e::Run run;
    std::map<int, Bmp> shots;

    int every = 1;  // snap only ticks that are multiples of this

    bool snapped(int t) const {
        if (t % every != 0) return false;
        for (auto [from, to] : sparse)
            if (t >= from && t <= to) return false;
        return true;
    }
    std::string snapName(int t) const { return folder.beside("snap" + std::to_string(t) + ".bmp"); }

    void go(const std::string& program = "frontend", const std::vector<std::string>& args = {}) {
        std::string script;
        for (int t = 1; t <= ticks; ++t) {
            script += "wait 1\n";
            if (input.count(t)) script += input.at(t) + "\n";
            if (snapped(t)) script += "snap " + snapName(t) + "\n";
        }
        run = e2e::run(folder, program, args, script + after, env);
        for (int t = 1; t <= ticks; ++t) {
            if (!snapped(t)) continue;
            std::string path = snapName(t);
            shots.emplace(t, fixtures::readBmp(e2e::readFile(path)));
            std::remove(path.c_str());
        }
    }
    // The colour index at (x, y) of the VGA screen for every snapped tick; -1 in text mode.
    std::map<int, int> marks(int x = 1, int y = 1) const {
        std::map<int, int> m;
        for (const auto& [t, s] : shots) m[t] = s ? s.at(x, y) : -1;
        return m;
    }
};

// The first snapped tick at which each colour appeared, in order of appearance.
std::vector<std::pair<int, int>> appearances(const std::map<int, int>& marks) {
    std::vector<std::pair<int, int>> out;
    int last = -2;
    for (auto [t, m] : marks) {
        if (m != last) out.emplace_back(m, t);
        last = m;
    }
    return out;
}

int firstTick(const std::map<int, int>& marks, int colour) {
    for (auto [t, m] : marks)
        if (m == colour) return t;
    return -1;
}

int lastTick(const std::map<int, int>& marks, int colour) {
    int last = -1;
    for (auto [t, m] : marks)
        if (m == colour) last = t;
    return last;
}

// Runs of samples other than silence in a DAC capture: (start, length, value).
struct Burst {
    size_t start, length;
    int value;
};
std::vector<Burst> bursts(const std::vector<int>& dac) {
    std::vector<Burst> out;
    for (size_t i = 0; i < dac.size(); ++i) {
        if (dac[i] == 128) continue;
        if (!out.empty() && out.back().start + out.back().length == i && out.back().value == dac[i]) {
            ++out.back().length;
        } else {
            out.push_back({i, 1, dac[i]});
        }
    }
    return out;
}

// DAC samples a BIOS tick: 10,989 a second, 1,193,182 / 65,536 ticks a second.
constexpr double kSamplesPerTick = 1000000.0 / 91 / (1193182.0 / 65536);

constexpr size_t kMusicEnabledByte = 8, kUseJoystickByte = 9, kUseMouseByte = 10;

}  // namespace

// Every frame waits the delay in force when it is shown. The frames appear in turn
// for about their delays (snaps every tick, which lag a little behind the program's
// clock), and a sound started after each frame's wait measures the delays exactly
// on the machine's clock.
TEST(VideoScript, DelaysBetweenFramesFollowTheDelayTable) {
    struct Step {
        const char* speed;
        const char* seconds;
        int ticks;
    };
    const Step steps[] = {
        {nullptr, nullptr, 1},  // before any SET DELAY
        {"18", "0", 1},        {"9", "0", 10}, {"1", "0", 18},  {"0", "1", 18}, {"0", "2", 36}, {"0", "3", 55},
        {"25", "0", 1},        {"0", "0", 19}, {"abc", "", 19}, {"17", "0", 2}, {"5", "2", 36},  // seconds win over the
                                                                                                 // speed
    };
    e2e::Folder f;
    f.write("V/click.wav", wav(40, 255));
    std::vector<std::string> lines = {"V", "LOAD SOUND", "click.wav", "0"};
    int colour = 1, total = 0;
    for (const Step& s : steps) {
        if (s.speed) lines.insert(lines.end(), {"SET DELAY", s.speed, s.seconds});
        std::string name = "f" + std::to_string(colour) + ".obr";
        f.write("V/" + name, solidObr(8, 8, uint8_t(colour)));
        lines.insert(lines.end(), {"LOAD PICTURE", name, "0", "0", "PLAY SOUND", "0", "SHOW PICTURES"});
        ++colour;
        total += s.ticks;
    }
    lines.insert(lines.end(), {"PLAY SOUND", "0"});
    f.write("intro.ssv", ssv(lines));
    Session s{f};
    s.ticks = total + 60;
    s.env["PC_DAC_WAV"] = f.file("dac.wav");
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;

    auto marks = s.marks();
    auto seen = appearances(marks);
    std::vector<int> order;
    for (auto [m, t] : seen)
        if (m > 0) order.push_back(m);
    std::vector<int> expectedOrder;
    for (int c = 1; c < colour; ++c) expectedOrder.push_back(c);
    EXPECT_EQ(order, expectedOrder);
    for (int c = 1; c < colour; ++c) {
        int shown = lastTick(marks, c) - firstTick(marks, c) + 1;
        EXPECT_NEAR(shown, steps[c - 1].ticks, 1) << "frame " << c;
    }

    // 40 bytes of 255 after the header: 39 samples (the last byte is not played),
    // 31 above silence. The first wait starts within a tick and ends at the next
    // tick; the others start just after a tick and last whole ticks.
    auto heard = bursts(wavSamples(f.read("dac.wav")));
    ASSERT_EQ(heard.size(), size_t(colour)) << "one sound before every frame and one after the last";
    for (int c = 1; c < colour; ++c) {
        EXPECT_GE(heard[size_t(c)].length, 38u);
        EXPECT_LE(heard[size_t(c)].length, 39u);
        EXPECT_EQ(heard[size_t(c)].value, 128 + 31);
        double ticks = double(heard[size_t(c)].start - heard[size_t(c - 1)].start) / kSamplesPerTick;
        if (c == 1) {
            EXPECT_LE(ticks, 1.0);
        } else {
            EXPECT_NEAR(ticks, steps[c - 1].ticks, 0.05) << "frame " << c;
        }
    }
}

// 255 seconds a frame (300 is taken as 255): 4641 ticks. A key pressed during the
// wait takes effect only after it: Esc then skips the rest of the script.
TEST(VideoScript, LongestDelayAndAKeyPressedDuringIt) {
    e2e::Folder f;
    f.write("V/a.obr", solidObr(8, 8, 1));
    f.write("V/b.obr", solidObr(8, 8, 2));
    f.write("V/click.wav", wav(40, 255));
    // The first SHOW PICTURES waits for the next tick, so the long wait starts on one.
    f.write("intro.ssv", ssv({"V",
                              "LOAD SOUND",
                              "click.wav",
                              "4",
                              "SHOW PICTURES",
                              "SET DELAY",
                              "0",
                              "300",
                              "LOAD PICTURE",
                              "a.obr",
                              "0",
                              "0",
                              "PLAY SOUND",
                              "4",
                              "SHOW PICTURES",
                              "PLAY SOUND",
                              "4",
                              "LOAD PICTURE",
                              "b.obr",
                              "0",
                              "0",
                              "SHOW PICTURES"}));
    {
        e2e::Run r = e2e::run(f, "frontend", {}, "wait 4700\nkey Esc\nwait 20\nkey Esc\n",
                              {{"PC_DAC_WAV", f.file("dac.wav")}, {"PC_VESA", "0"}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto heard = bursts(wavSamples(f.read("dac.wav")));
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_NEAR(double(heard[1].start - heard[0].start) / kSamplesPerTick, 4641, 0.05);
    }
    Session s{f};
    s.ticks = 4720;
    s.sparse = {{80, 4600}};
    s.input[70] = "key Esc";
    s.env["PC_DAC_WAV"] = f.file("dac.wav");
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    auto marks = s.marks();
    int start = firstTick(marks, 1);
    ASSERT_GT(start, 0);
    ASSERT_LT(start, 70);
    EXPECT_NEAR(lastTick(marks, 1), start + 4641 - 1, 1);
    EXPECT_EQ(firstTick(marks, 2), -1) << "the Esc read after the wait ends the script";
    EXPECT_EQ(bursts(wavSamples(f.read("dac.wav"))).size(), 1u) << "nothing after the abort";
    EXPECT_GT(marks.rbegin()->second, -1) << "the Esc did not quit the menu: the player took it";
}

namespace {

// An intro of two frames of 5 s: colour 1 in the corner, then colour 2.
void writeTwoFrames(const e2e::Folder& f) {
    f.write("V/a.obr", solidObr(8, 8, 1));
    f.write("V/b.obr", solidObr(8, 8, 2));
    f.write("V/pal.ssp", palette(77));
    f.write("intro.ssv", ssv({"V", "LOAD PALETTE", "pal.ssp", "SET DELAY", "0", "5", "LOAD PICTURE", "a.obr", "0", "0",
                              "SHOW PICTURES", "LOAD PICTURE", "b.obr", "0", "0", "SHOW PICTURES"}));
}

}  // namespace

// Keys, mouse and joystick buttons between the lines: F10 saves a screenshot of the
// frame and the script goes on; any other key aborts; a mouse button only with
// useMouse, a joystick button only with useJoystick.
TEST(VideoScript, AbortTestBetweenLines) {
    struct Case {
        const char* label;
        std::string press, release;
        std::map<size_t, uint8_t> settings;
        bool aborts;
    };
    const Case cases[] = {
        {"Esc", "key Esc", "", {}, true},
        {"letter", "key a", "", {}, true},
        {"F10", "key F10", "", {}, false},
        {"mouse button", "buttons 1", "buttons 0", {}, true},
        {"mouse button, useMouse off", "buttons 2", "buttons 0", {{kUseMouseByte, 0}}, false},
        {"joystick button, useJoystick off", "joybuttons 1", "joybuttons 0", {}, false},
        {"joystick button, useJoystick on", "joybuttons 1", "joybuttons 0", {{kUseJoystickByte, 1}}, true},
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        if (!c.settings.empty()) f.write("korvanda.cfg", fixtures::settingsWith(c.settings));
        writeTwoFrames(f);
        Session s{f};
        s.ticks = 260;
        s.input[60] = c.press;
        // Held until the frame's wait has ended and the test has seen it.
        if (!c.release.empty()) s.input[140] = c.release;
        s.go();
        auto marks = s.marks();
        int start = firstTick(marks, 1);
        ASSERT_GT(start, 0) << c.label;
        ASSERT_LT(start, 60) << c.label;
        EXPECT_NEAR(lastTick(marks, 1), start + 91 - 1, 1) << c.label;
        if (c.aborts) {
            EXPECT_EQ(firstTick(marks, 2), -1) << c.label;
        } else {
            EXPECT_NEAR(firstTick(marks, 2), start + 91, 1) << c.label;
            EXPECT_NEAR(lastTick(marks, 2), start + 182 - 1, 1) << c.label;
        }
        bool f10 = c.press == "key F10";
        EXPECT_EQ(f.exists("ss00000.bmp"), f10) << c.label;
        if (f10) {
            // The frame buffer under the script's palette, taken after the first
            // frame's wait; saved in the current directory, not the picture directory.
            std::string file = f.read("ss00000.bmp");
            Bmp shot = fixtures::readBmp(file);
            ASSERT_EQ(shot.width, 320);
            EXPECT_EQ(file.size(), 64794u);
            EXPECT_EQ(shot.at(0, 0), 1);
            EXPECT_EQ(shot.at(4, 4), 0);
            EXPECT_EQ(shot.colour(1), (std::array<uint8_t, 3>{1, 254, 77}));
            EXPECT_FALSE(f.exists("V/ss00000.bmp"));
        }
    }
}

// The front end reads the mouse first in the intro, a while after its start. A press
// made before, a click down and up within one poll as well as a button still held,
// cuts the intro short at its next lines.
TEST(VideoScript, PressBeforeTheIntroReadsTheMouse) {
    struct Case {
        const char* label;
        std::map<int, std::string> input;
    };
    const Case cases[] = {
        {"click within one poll", {{2, "buttons 1\nbuttons 0"}}},
        {"click over two ticks", {{2, "buttons 1"}, {3, "buttons 0"}}},
        {"right button", {{2, "buttons 2\nbuttons 0"}}},
        {"held from the start", {{2, "buttons 1"}, {140, "buttons 0"}}},
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        writeTwoFrames(f);
        Session s{f};
        s.ticks = 120;
        s.input = c.input;
        s.go();
        // Cut short before its first frame is shown.
        auto marks = s.marks();
        EXPECT_EQ(firstTick(marks, 1), -1) << c.label;
        EXPECT_EQ(firstTick(marks, 2), -1) << c.label;
    }
}

// Parameters as the player reads them: CHANGE COLOR 300 is colour 44, abc is 0;
// x 65526 is -10; pictures are drawn at their top-left corner, full size.
TEST(VideoScript, ParametersAsThePlayerReadsThem) {
    e2e::Folder f;
    f.write("V/bg.obr", solidObr(128, 128, 5));
    // Columns of 8: 44, 43, 0, 44.
    f.write("V/q.obr", obr(32, 8, [](int x, int) {
                return uint8_t(std::array<int, 4>{44, 43, 0, 44}[size_t(x / 8)]);
            }));
    f.write("V/m.obr", obr(20, 4, [](int x, int) { return uint8_t(100 + x); }));
    f.write("intro.ssv", ssv({"V",
                              "SET DELAY",
                              "0",
                              "3",
                              "LOAD PICTURE",
                              "bg.obr",
                              "0",
                              "0",
                              "CHANGE COLOR",
                              "300",
                              "LOAD PICTURE",
                              "q.obr",
                              "0",
                              "0",
                              "CHANGE COLOR",
                              "abc",
                              "LOAD PICTURE",
                              "q.obr",
                              "0",
                              "16",
                              "LOAD PICTURE",
                              "m.obr",
                              "65526",
                              "40",
                              "LOAD PICTURE",
                              "m.obr",
                              "100",
                              "50",
                              "SHOW PICTURES"}));
    Session s{f};
    s.env.clear();  // 640 x 400
    s.ticks = 90;
    s.every = 5;
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    const Bmp* frame = nullptr;
    for (const auto& [t, shot] : s.shots)
        if (shot && shot.at(120, 120) == 5) frame = &shot;
    ASSERT_NE(frame, nullptr) << "the frame never showed";
    ASSERT_EQ(frame->width, 640);
    struct Pixel {
        int x, y, colour;
    };
    const Pixel pixels[] = {
        // Transparent 44: the background shows through the 44 columns; 0 is drawn.
        {2, 2, 5},
        {10, 2, 43},
        {18, 2, 0},
        {26, 2, 5},
        // Transparent 0: now 44 is drawn and 0 lets the background through.
        {2, 18, 44},
        {10, 18, 43},
        {18, 18, 5},
        // From x -10 the picture's column 10 lands in column 0.
        {0, 41, 110},
        {9, 41, 119},
        {10, 41, 5},
        {100, 50, 100},
        {119, 53, 119},
        {100, 54, 5},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(frame->at(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// Slot numbers: "abc" skips LOAD SOUND and PLAY SOUND; 256 is slot 0 and 300 slot 44;
// an empty slot plays nothing. Heard in the DAC capture.
TEST(VideoScript, SoundSlotsAsThePlayerReadsThem) {
    e2e::Folder f;
    f.write("V/hi.wav", wav(60, 255));  // +31
    f.write("V/lo.wav", wav(60, 0));    // -32
    f.write("intro.ssv", ssv({"V",
                              "LOAD SOUND",
                              "hi.wav",
                              "0",
                              "LOAD SOUND",
                              "lo.wav",
                              "abc",
                              "PLAY SOUND",
                              "abc",
                              "PLAY SOUND",
                              "9",
                              "PLAY SOUND",
                              "",
                              "SET DELAY",
                              "0",
                              "1",
                              "SHOW PICTURES",
                              "PLAY SOUND",
                              "256",
                              "SHOW PICTURES",
                              "LOAD SOUND",
                              "lo.wav",
                              "300",
                              "PLAY SOUND",
                              "44",
                              "SHOW PICTURES",
                              "PLAY SOUND"}));
    Session s{f};
    s.ticks = 100;
    s.every = 10;
    s.env["PC_DAC_WAV"] = f.file("dac.wav");
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    auto heard = bursts(wavSamples(f.read("dac.wav")));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].value, 128 + 31);
    EXPECT_EQ(heard[1].value, 128 - 32);
    EXPECT_NEAR(double(heard[1].start - heard[0].start) / kSamplesPerTick, 18, 0.05);
}

// A keyword in another case or with a blank after it is no command: its line is
// skipped, and so are the lines after it one by one, each read as a line of its own.
TEST(VideoScript, OnlyExactKeywordsAreCommands) {
    e2e::Folder f;
    f.write("V/bg.obr", solidObr(8, 8, 5));
    f.write("V/a.obr", solidObr(8, 8, 7));
    f.write("V/b.obr", solidObr(8, 8, 9));
    f.write("intro.ssv", ssv({"V",
                              "SET DELAY",
                              "0",
                              "2",
                              "LOAD PICTURE",
                              "bg.obr",
                              "0",
                              "0",
                              "load picture",
                              "a.obr",
                              "0",
                              "0",
                              "LOAD PICTURE ",
                              "a.obr",
                              "0",
                              "0",
                              " LOAD PICTURE",
                              "a.obr",
                              "0",
                              "0",
                              "Set Delay",
                              "18",
                              "0",
                              "change color",  // its would-be parameter is a command
                              "SHOW PICTURES",
                              "LOAD PICTURE",
                              "b.obr",
                              "0",
                              "0",
                              "SHOW PICTURES"}));
    Session s{f};
    s.ticks = 140;
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    auto marks = s.marks();
    EXPECT_EQ(firstTick(marks, 7), -1);
    int first = firstTick(marks, 5), second = firstTick(marks, 9);
    ASSERT_GT(first, 0);
    EXPECT_NEAR(second - first, 36, 1);
    EXPECT_NEAR(lastTick(marks, 9) - second + 1, 36, 1);
}

// A script that ends inside a command reads the missing lines as empty: COLOR PALETTE
// with only its red line keeps red and takes green and blue to 0. The palette stays
// for the menu, which finds no palette of its own in this folder.
TEST(VideoScript, MissingLinesAtTheEndReadAsEmpty) {
    e2e::Folder f;
    f.write("standard.ssp", palette(200));
    f.write("V/.keep", "");
    f.write("intro.ssv", std::string("V\r\nCOLOR PALETTE\r\n100"));
    Session s{f};
    s.ticks = 40;
    s.every = 40;
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    const Bmp& menu = s.shots.at(40);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu.colour(200), (std::array<uint8_t, 3>{203, 0, 0}));  // 200 through the 6-bit DAC
    EXPECT_EQ(menu.colour(100)[1], 0);
}

// The picture directory must exist, and the player leaves the current directory as
// it found it: the menu then reads its palette from the program's folder, and the
// settings are saved there.
TEST(VideoScript, PictureDirectoryCheck) {
    struct Case {
        const char* directory;
        bool plays;
    };
    const Case cases[] = {{"V", true}, {"C:\\V", true}, {"v", true}, {"NOPE", false}};
    for (const Case& c : cases) {
        e2e::Folder f;
        f.write("standard.ssp", palette(200));
        f.write("V/hlmenu.ssp", palette(30));
        f.write("intro.ssv", ssv({c.directory, "COLOR PALETTE", "50", "50", "50", "LOAD PALETTE", "hlmenu.ssp",
                                  "SET DELAY", "0", "2", "SHOW PICTURES"}));
        {
            // Without a menu palette the script's palette stays on the menu.
            Session s{f};
            s.ticks = 30;
            s.every = 30;
            s.go();
            EXPECT_EQ(s.run.exitCode, 0) << c.directory << s.run.err;
            const Bmp& shot = s.shots.at(30);
            ASSERT_TRUE(shot) << c.directory;
            int blue = shot.colour(1)[2];
            // 200, 30 and 120 come back from the 6-bit DAC as 203, 28 and 121.
            EXPECT_EQ(blue, c.plays ? 28 : 203) << c.directory;  // V\hlmenu.ssp, or standard.ssp
        }
        f.write("hlmenu.ssp", palette(120));
        Session s{f};
        s.ticks = 80;
        s.every = 80;
        s.go();
        EXPECT_EQ(s.run.exitCode, 0) << c.directory << s.run.err;
        const Bmp& shot = s.shots.at(80);
        ASSERT_TRUE(shot) << c.directory;
        EXPECT_EQ(shot.colour(1)[2], 121) << c.directory;  // the folder's hlmenu.ssp
        EXPECT_TRUE(f.exists("korvanda.cfg"));
        EXPECT_FALSE(f.exists("V/korvanda.cfg")) << c.directory;
    }
}

// The music is the CMF file named like the script in the picture directory; it plays
// while the script plays and stops at the script's normal end. A script of only its
// directory line starts it and stops it at once.
TEST(VideoScript, MusicNamedLikeTheScript) {
    struct Case {
        const char* label;
        const char* musicFile;
        bool directoryOnly;
        std::map<size_t, uint8_t> settings;
        double heardTicks;  // -1: silent
    };
    const Case cases[] = {
        {"picture directory", "V/intro.cmf", false, {}, 36},
        {"program folder", "intro.cmf", false, {}, -1},
        {"music off", "V/intro.cmf", false, {{kMusicEnabledByte, 0}}, -1},
        {"directory line only", "V/intro.cmf", true, {}, 0},
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        if (!c.settings.empty()) f.write("korvanda.cfg", fixtures::settingsWith(c.settings));
        f.write(c.musicFile, fixtures::oneNoteCmf(96 * 10));  // ten seconds
        f.write("V/.keep", "");
        f.write("intro.ssv", c.directoryOnly ? ssv({"V"}) : ssv({"V", "SET DELAY", "0", "2", "SHOW PICTURES"}));
        auto r = e2e::run(f, "frontend", {}, "wait 150\nkey Esc\nwait 20\nkey Esc\n",
                          {{"PC_FM_WAV", f.file("fm.wav")}, {"PC_VESA", "0"}});
        EXPECT_EQ(r.exitCode, 0) << c.label << r.err;
        auto fm = wavSamples(f.read("fm.wav"));
        size_t first = fm.size(), last = 0;
        for (size_t i = 0; i < fm.size(); ++i)
            if (std::abs(fm[i]) > 300) {
                first = std::min(first, i);
                last = i;
            }
        constexpr double kFmPerTick = 49716.0 / (1193182.0 / 65536);
        if (c.heardTicks < 0) {
            EXPECT_EQ(first, fm.size()) << c.label;
        } else if (c.heardTicks == 0) {
            EXPECT_TRUE(first == fm.size() || double(last - first) / kFmPerTick < 1) << c.label;
        } else {
            ASSERT_LT(first, fm.size()) << c.label;
            EXPECT_NEAR(double(last - first) / kFmPerTick, c.heardTicks, 2) << c.label;
        }
    }
}

// What the player leaves behind, seen by the probe: at the normal end every loaded
// slot from the lowest the script loaded (3) up to 255 is released, its own and
// others; the transparent colour is put back, the music stopped and the frame
// cleared. An abort leaves the sounds, the script's transparent colour, the music
// and the last frame, on the screen and in the frame buffer. A missing script
// leaves everything as it was.
TEST(VideoScript, WhatTheNormalEndAndAnAbortLeave) {
    struct Case {
        const char* label;
        const char* script;
        std::string input;
        std::string report;
        int screen;
    };
    const Case cases[] = {
        {"normal end", "intro.ssv", "wait 150\nsnap SNAP\nkey Enter\n",
         "slots: 2\ntransparent 9\nmusic ended\npixel 0\ndirectory C:\\\n", 0},
        {"abort", "intro.ssv", "wait 40\nkey Esc\nwait 60\nsnap SNAP\nkey Enter\n",
         "slots: 2 3 5 7 200\ntransparent 77\nmusic playing\npixel 1\ndirectory C:\\\n", 1},
        // Nothing plays; the frame is cleared and shown.
        {"no script", "other.ssv", "wait 40\nsnap SNAP\nkey Enter\n",
         "slots: 2 5 200\ntransparent 9\nmusic ended\npixel 0\ndirectory C:\\\n", 0},
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        f.write("pre.wav", wav(100, 200));
        f.write("V/s.wav", wav(100, 255));
        f.write("V/a.obr", solidObr(8, 8, 1));
        f.write("V/b.obr", solidObr(8, 8, 2));
        f.write("V/intro.cmf", fixtures::oneNoteCmf(96 * 20));
        f.write("intro.ssv", ssv({"V",
                                  "LOAD SOUND",
                                  "s.wav",
                                  "7",
                                  "LOAD SOUND",
                                  "s.wav",
                                  "3",
                                  "CHANGE COLOR",
                                  "77",
                                  "LOAD PICTURE",
                                  "a.obr",
                                  "0",
                                  "0",
                                  "SET DELAY",
                                  "0",
                                  "2",
                                  "SHOW PICTURES",
                                  "LOAD PICTURE",
                                  "b.obr",
                                  "0",
                                  "0",
                                  "SHOW PICTURES"}));
        std::string input = c.input;
        input.replace(input.find("SNAP"), 4, f.file("after.bmp"));
        auto r = e2e::run(f, "video_probe", {c.script, "pre.wav", "2", "5", "200"}, input, {{"PC_VESA", "0"}});
        EXPECT_EQ(r.exitCode, 0) << c.label << r.err;
        EXPECT_EQ(r.out, "■ Inicializace ...\n" + c.report) << c.label;
        Bmp after = fixtures::readBmp(f.read("after.bmp"));
        ASSERT_TRUE(after) << c.label;
        EXPECT_EQ(after.at(1, 1), c.screen) << c.label;
    }
}

// A script written by ssvmaker from a scripted session plays as its author meant:
// two frames a second, the palette, the background, the logo at (100, 50) with
// colour 300 (44) transparent, a sound in slot 3, then the logo alone at x -10.
TEST(VideoScript, ScriptWrittenBySsvmakerPlaysAsMeant) {
    e2e::Folder f;
    f.write("INTRO/pal.ssp", palette(150));
    f.write("INTRO/bg.obr", solidObr(160, 160, 5));
    f.write("INTRO/logo.obr", obr(20, 20, [](int x, int) { return uint8_t(x < 10 ? 44 : 8); }));
    f.write("INTRO/boom.wav", wav(80, 255));
    std::string minus;
    for (int i = 0; i < 16; ++i) minus += "key -\n";
    std::string authoring = "key 2\n" + minus +
                            "key Enter\n"
                            "key 3\ntext pal\nkey Enter\n"
                            "key 1\ntext bg\nkey Enter\ntext 0\nkey Enter\ntext 0\nkey Enter\n"
                            "key 6\ntext 300\nkey Enter\ntext 44\nkey Enter\n"  // 300 is asked for again
                            "key 1\ntext logo\nkey Enter\ntext 100\nkey Enter\ntext 50\nkey Enter\n"
                            "key 8\ntext boom\nkey Enter\ntext 3\nkey Enter\n"
                            "key 9\ntext 3\nkey Enter\n"
                            "key 4\nkey 5\n"
                            "key 1\ntext logo\nkey Enter\ntext -10\nkey Enter\ntext 0\nkey Enter\n"
                            "key 4\nkey 0\n";
    auto made = e2e::run(f, "ssvmaker", {"INTRO"}, authoring);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(f.exists("INTRO.ssv"));

    Session s{f};
    s.ticks = 80;
    s.env["PC_DAC_WAV"] = f.file("dac.wav");
    s.go();
    EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
    int first = -1, second = -1;
    for (const auto& [t, shot] : s.shots) {
        if (!shot) continue;
        if (first < 0 && shot.at(20, 20) == 5) {
            first = t;
            // 640 x 400 positions halved in 320 x 200.
            EXPECT_EQ(shot.at(52, 30), 5) << "44 is transparent";
            EXPECT_EQ(shot.at(57, 30), 8);
            EXPECT_EQ(shot.at(61, 30), 5);
            EXPECT_EQ(shot.colour(8)[2], 150);  // pal.ssp, through the 6-bit DAC
        }
        if (second < 0 && first > 0 && shot.at(20, 20) == 0) {
            second = t;
            EXPECT_EQ(shot.at(0, 2), 8);
            EXPECT_EQ(shot.at(4, 9), 8);
            EXPECT_EQ(shot.at(5, 2), 0);
        }
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NEAR(second - first, 17, 1);  // 2 frames a second: 19 - 2 ticks
    auto heard = bursts(wavSamples(f.read("dac.wav")));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, 128 + 31);
}
