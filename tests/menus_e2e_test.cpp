// The menus as a user sees and hears them: the front end run headless and scripted
// on the virtual clock, looked at through its F10 screenshots and the screen, listened
// to through the capture of the DAC and of the FM chip, and its settings file read
// back after quitting.
//
// Most cases run in a folder of small pictures made here, one solid colour each, so a
// screenshot tells exactly where each picture landed and at which size. The demo
// folder the build makes is used for the screenshots a person looks at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/ssp.h"
#include "formats/text_record.h"
#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;
using e2e::demoFolder;
using fixtures::Bmp;
using fixtures::defaultSettings;
using fixtures::obr;
using fixtures::readBmp;
using fixtures::settingsWith;
using fixtures::solidObr;
using fixtures::wav;
using fixtures::wavSamples;

namespace {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr double kDacRate = 10989.0;
constexpr double kFmRate = 49716.0;

// ---------------------------------------------------------------- screenshots

std::vector<Bmp> screenshots(const e2e::Folder& f) {
    std::vector<Bmp> shots;
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ss%05d.bmp", n);
        if (!f.exists(name)) break;
        shots.push_back(readBmp(f.read(name)));
    }
    return shots;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// Where a colour lies in a picture: its bounding box.
Box boxOf(const Bmp& bmp, uint8_t colour) {
    Box b{bmp.width, bmp.height, -1, -1};
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            if (bmp.at(x, y) == colour) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    if (b.right < 0) return Box{};
    return b;
}

int area(const Box& b) { return (b.right - b.left + 1) * (b.bottom - b.top + 1); }

// ---------------------------------------------------------------- the fixture folder

// Colours of the fixture: each picture one colour, so a screenshot says which is where.
constexpr uint8_t kBackground[4] = {1, 2, 3, 4};  // korvmenu, autaback, trasybck, nastavb
constexpr uint8_t kBarColour = 20;                 // + screen
constexpr uint8_t kTitleColour = 30;               // + screen
constexpr uint8_t kScaleColour = 41;
constexpr uint8_t kButtonColour = 42;  // minus 42/43, plus 44/45, confirm 46/47 (released/pressed)
constexpr uint8_t kOptionColour = 90;  // + item: motor, sound, music, comm
constexpr uint8_t kOffColour = 95;
constexpr uint8_t kHelpColour = 120;
constexpr uint8_t kHelpBlend = 121;    // kHelpColour at 33 % over the main background
constexpr uint8_t kOptionBlend = 150;  // + item: the option picture at 75 % over the options background
constexpr uint8_t kCursorColour = 7;
constexpr uint8_t kHintColour = 200;   // menuHintColour of the defaults
constexpr uint8_t kNeedleColour = 167;
// The sample values of the click files, and what the DAC plays of each alone: a
// quarter of the amplitude.
constexpr uint8_t kSelectSample = 128 + 40, kConfirmSample = 128 - 40, kStepSample = 128 + 20;
constexpr int heard(uint8_t sample) { return 128 + sample / 4 - 32; }
constexpr int kClickSelect = heard(kSelectSample);    // vyber.wav, slot 0
constexpr int kClickConfirm = heard(kConfirmSample);  // potvrd.wav, slot 1
constexpr int kClickStep = heard(kStepSample);        // seridit.wav, slot 2

uint8_t itemColour(int screen, int item) { return uint8_t(60 + 5 * screen + item); }

const char* const kFixed[4][3] = {
    {"korvmenu", "lista", "logo"},
    {"autaback", "alista", "cars"},
    {"trasybck", "tlista", "trate"},
    {"nastavb", "nlista", "setup"},
};
const uint8_t kBarTransparent[4] = {252, 0, 0, 253};
const uint8_t kTitleTransparent[4] = {201, 0, 0, 250};
const char* const kItemFiles[4][5] = {
    {"start", "auta", "trasy", "volby", "konec"},
    {"jineauto", "showcast", "navrat", nullptr, nullptr},
    {"jinatrat", "inform", "zpet", nullptr, nullptr},
    {"volnobeh", "zvuky", "hudba", "spojit", "oktlac"},
};
const int kItemCount[4] = {5, 3, 3, 5};
const char* const kOptionFiles[4] = {"motor", "sound", "music", "comm"};

// The hint texts have n + 10 characters, so the width of a hint tells its number; the
// help texts one character each, the wait notice two.
int hintLength(int text) { return text + 10; }

std::string fixturePalette() {
    formats::Palette p;
    p.fill({255, 255, 255});
    p[0] = {0, 0, 0};
    p[kBackground[0]] = {0, 200, 0};
    p[kBackground[3]] = {0, 0, 200};
    p[kHelpColour] = {0, 0, 240};
    p[kHelpBlend] = {0, 134, 79};
    for (int i = 0; i < 4; ++i) p[size_t(kOptionColour + i)] = {200, 0, uint8_t(10 * i)};
    // (25 x 200 + 75 x 10 i) / 100 for blue, 150 for red: 50, 57, 65, 72.
    const uint8_t blue[4] = {50, 57, 65, 72};
    for (int i = 0; i < 4; ++i) p[size_t(kOptionBlend + i)] = {150, 0, blue[i]};
    return fixtures::ssp(p);
}

std::string fixtureTexts() {
    std::string file;
    for (int n = 0; n <= 35; ++n) {
        std::string text = n <= 13 ? std::string(size_t(hintLength(n)), 'X') : n == 19 ? "XX" : n >= 20 ? "X" : "";
        auto record = formats::buildTextRecord(text, text);
        file.append(record.begin(), record.end());
    }
    return file;
}

// Every glyph a solid block of shade 1, except the padding (0) and the space.
std::string fixtureFont() {
    return obr(640, 48, [](int x, int y) {
        int code = (y / 12) * 80 + x / 8;
        return uint8_t(code == 0 || code == ' ' ? 0 : 1);
    });
}

struct MenuFixture {
    e2e::Folder folder;

    MenuFixture() {
        std::string palette = fixturePalette();
        for (const char* name : {"standard.ssp", "hlmenu.ssp", "auta.ssp", "trasy.ssp", "setup.ssp"})
            folder.write(name, palette);
        for (int s = 0; s < 4; ++s) {
            picture(kFixed[s][0], solidObr(640, 400, kBackground[s]));
            picture(kFixed[s][1], obr(40, 40, [&](int x, int) { return x < 20 ? kBarTransparent[s] : uint8_t(kBarColour + s); }));
            picture(kFixed[s][2], obr(20, 10, [&](int x, int) { return x < 10 ? kTitleTransparent[s] : uint8_t(kTitleColour + s); }));
            for (int i = 0; i < kItemCount[s]; ++i) picture(kItemFiles[s][i], solidObr(100, 40, itemColour(s, i)));
        }
        for (int i = 0; i < 4; ++i) picture(kOptionFiles[i], solidObr(50, 30, uint8_t(kOptionColour + i)));
        picture("offpol", solidObr(20, 20, kOffColour));
        picture("helpback", obr(640, 400, [](int x, int) { return x < 320 ? uint8_t(87) : kHelpColour; }));
        picture("volnomot", solidObr(257, 41, kScaleColour));
        const char* buttons[] = {"behmene", "behmenes", "behvice", "behvices"};
        for (int i = 0; i < 4; ++i) picture(buttons[i], solidObr(33, 33, uint8_t(kButtonColour + i)));
        picture("serizok", solidObr(73, 33, kButtonColour + 4));
        picture("serizoks", solidObr(73, 33, kButtonColour + 5));
        picture("fontsvga", fixtureFont());
        folder.write("kurzor.obr", solidObr(2, 2, kCursorColour));
        folder.write("texty.def", fixtureTexts());
        folder.write("ZVUKY/vyber.wav", wav(800, kSelectSample));
        folder.write("ZVUKY/potvrd.wav", wav(800, kConfirmSample));
        folder.write("ZVUKY/seridit.wav", wav(800, kStepSample));
    }
    void picture(const std::string& name, const std::string& bytes) { folder.write("GRAFIKA/" + name + ".obr", bytes); }
};

// ---------------------------------------------------------------- settings

// Offsets in korvanda.cfg.
enum : size_t {
    kCfgVideoMode = 0,
    kCfgSounds = 7,
    kCfgMusic = 8,
    kCfgEffect = 12,
    kCfgHints = 14,
    kCfgIdleSpeed = 15,
    kCfgCounter = 18,  // two bytes, high first
    kCfgIntelligent = 211,
    kCfgAnimatedHints = 213,
    kCfgTransparency = 214,
};

// ---------------------------------------------------------------- sound

// Where a click of one sample value starts in the DAC capture, in clock ticks from the
// start of the capture.
std::vector<double> clickOnsets(const std::vector<int>& dac, int value) {
    std::vector<double> onsets;
    long last = -100000;
    for (size_t i = 1; i < dac.size(); ++i)
        if (dac[i] == value && dac[i - 1] != value) {
            if (long(i) - last > 300) onsets.push_back(double(i) / kDacRate * kTicksPerSecond);
            last = long(i);
        }
    return onsets;
}

// The FM output's level tick by tick: whether a tone is heard in each.
std::vector<bool> fmHeardPerTick(const std::vector<int>& fm) {
    std::vector<bool> heard;
    const double perTick = kFmRate / kTicksPerSecond;
    for (double from = 0; from + perTick <= double(fm.size()); from += perTick) {
        double sum = 0;
        size_t a = size_t(from), b = size_t(from + perTick);
        for (size_t i = a; i < b; ++i) sum += double(fm[i]) * fm[i];
        heard.push_back(std::sqrt(sum / double(b - a)) > 300);
    }
    return heard;
}

struct Stretch {
    int first, length;
};

// The runs of ticks with a tone.
std::vector<Stretch> heardStretches(const std::vector<bool>& heard) {
    std::vector<Stretch> out;
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] && (i == 0 || !heard[i - 1])) {
            size_t j = i;
            while (j < heard.size() && heard[j]) ++j;
            out.push_back({int(i), int(j - i)});
        }
    return out;
}

// ---------------------------------------------------------------- expected layout

// The box of a 100 x 40 item picture in a screenshot of either mode: the selected item
// at x 9 full size, the others at x 10 shrunk to 75 %, all centred on y 125 + 60 i.
Box itemBox(bool vesa, int item, bool selected) {
    int c = 125 + 60 * item;
    if (vesa) return selected ? Box{9, c - 19, 108, c + 20} : Box{10, c - 14, 84, c + 15};
    // 320 x 200: every second column, two source rows on a screen row.
    return selected ? Box{4, (c - 19) / 2, 53, (c + 20) / 2} : Box{5, (c - 14) / 2, 41, (c + 15) / 2};
}

// Blocks of the fixture font drawn in a row from a column on, 9 pixels apart.
int blocksFrom(const Bmp& bmp, int x, int y, uint8_t colour) {
    int n = 0;
    while (x + 9 * n + 3 < bmp.width && bmp.at(x + 9 * n + 3, y) == colour) ++n;
    return n;
}

// The hint: in 640 x 400 at (200, 115); in 320 x 200 the readable style at (100, 57).
int hintBlocks(const Bmp& bmp) {
    return bmp.width == 640 ? blocksFrom(bmp, 200, 120, kHintColour) : blocksFrom(bmp, 100, 62, kHintColour);
}

void expectMenu(const Bmp& bmp, int screen, int selected, const std::string& label) {
    ASSERT_TRUE(bmp) << label;
    bool vesa = bmp.width == 640;
    for (int i = 0; i < kItemCount[screen]; ++i) {
        Box want = itemBox(vesa, i, i == selected);
        Box got = boxOf(bmp, itemColour(screen, i));
        EXPECT_EQ(got, want) << label << ": item " << i;
        EXPECT_GE(bmp.count(itemColour(screen, i)), area(want) - 4) << label << ": item " << i << " whole";
    }
}

// A run of the fixture with settings and a script.
e2e::Run runFixture(const MenuFixture& m, const std::string& cfg, const std::string& script,
                    const std::map<std::string, std::string>& env = {}) {
    m.folder.write("korvanda.cfg", cfg);
    return e2e::run(m.folder, "frontend", {}, script, env);
}

}  // namespace

// ====================================================================== screens

TEST(MenuScreens, ItemsLandAtTheirPlacesAndSizesInBothModes) {
    MenuFixture m;
    // Main menu item 0, then item 2; F5 to 320 x 200 and back; the menu started in 320 x 200.
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey F10\nwait 2\nkey Down\nwait 2\nkey Down\nwait 2\nkey F10\nwait 2\n"
                        "key F5\nwait 5\nkey F10\nwait 2\nkey F5\nwait 5\nkey F10\nwait 2\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 4u);
    struct Expect {
        int width, selected;
    };
    const Expect expect[] = {{640, 0}, {640, 2}, {320, 2}, {640, 2}};
    for (size_t k = 0; k < 4; ++k) {
        std::string label = "screenshot " + std::to_string(k);
        ASSERT_EQ(shots[k].width, expect[k].width) << label;
        EXPECT_EQ(shots[k].height, expect[k].width * 5 / 8) << label;
        expectMenu(shots[k], 0, expect[k].selected, label);
        // The hint of the selected item: text 5 + item.
        EXPECT_EQ(hintBlocks(shots[k]), hintLength(5 + expect[k].selected)) << label;
    }

    MenuFixture vga;
    auto rv = runFixture(vga, settingsWith({{kCfgVideoMode, 1}}),
                         "wait 30\nkey Up\nwait 2\nkey F10\nwait 2\nkey F5\nwait 5\nkey F10\nwait 2\nkey Esc\n");
    ASSERT_EQ(rv.exitCode, 0) << rv.err;
    auto vshots = screenshots(vga.folder);
    ASSERT_EQ(vshots.size(), 2u);
    for (const Bmp& s : vshots) {
        ASSERT_EQ(s.width, 320);
        expectMenu(s, 0, 4, "320 x 200 from the start");
        EXPECT_EQ(hintBlocks(s), hintLength(9));
    }
    // F5 without VESA changes nothing (the corner animation aside, which goes on).
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (y > 50 || x < 270) {
                ASSERT_EQ(vshots[0].at(x, y), vshots[1].at(x, y)) << x << ", " << y;
            }
}

TEST(MenuScreens, FixedPicturesInOrderWithTheirTransparentColours) {
    MenuFixture m;
    // Main menu, cars (item 1), tracks (item 2), options (item 3), each with F10.
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey F10\nwait 2\nkey Down\nwait 2\nkey Enter\nwait 5\nkey F10\nwait 2\nkey Esc\n"
                        "wait 5\nkey Down\nwait 2\nkey Down\nwait 2\nkey Enter\nwait 5\nkey F10\nwait 2\nkey Esc\n"
                        "wait 5\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 5\nkey F10\nwait 2\nkey Esc\n"
                        "wait 30\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        const Bmp& b = shots[size_t(s)];
        std::string label = "screen " + std::to_string(s);
        ASSERT_EQ(b.width, 640) << label;
        expectMenu(b, s, 0, label);
        // The bar (0, 0) leaves its left half out, the title (11, 15) its left half, and
        // the title is drawn over the bar.
        EXPECT_EQ(b.at(5, 5), kBackground[s]) << label;
        EXPECT_EQ(b.at(25, 5), kBarColour + s) << label;
        EXPECT_EQ(b.at(15, 20), kBackground[s]) << label;
        EXPECT_EQ(b.at(25, 20), kTitleColour + s) << label;
        EXPECT_EQ(b.at(35, 20), kBarColour + s) << label;
        EXPECT_EQ(b.at(500, 300), kBackground[s]) << label;
        const int hintText[4] = {5, 10, 12, 0};
        EXPECT_EQ(hintBlocks(b), hintLength(hintText[s])) << label;
    }
}

TEST(MenuScreens, OptionsShowTheItemsPictureAndTheOffOverlay) {
    struct Case {
        bool transparency;
        const char* keys;  // after entering the options menu
        int selected;
        bool off;
    };
    const Case cases[] = {
        {false, "", 0, false},
        {false, "key Down\n", 1, false},
        {false, "key Down\nwait 2\nkey F2\n", 1, true},  // sounds off
        {false, "key Down\nwait 2\nkey Down\nwait 2\nkey F3\n", 2, true},  // music off
        {false, "key Down\nwait 2\nkey Down\n", 2, false},
        {false, "key Up\nwait 2\nkey Up\n", 3, false},
        {false, "key Up\n", 4, false},
        {true, "", 0, false},
        {true, "key Down\nwait 2\nkey F2\n", 1, true},
        {true, "key Up\nwait 2\nkey Up\n", 3, false},
    };
    for (const Case& c : cases) {
        MenuFixture m;
        std::string label = std::string(c.keys) + (c.transparency ? " with transparency" : "");
        auto r = runFixture(m, settingsWith({{kCfgTransparency, c.transparency}}),
                            std::string("wait 30\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 5\n") + c.keys +
                                "wait 2\nkey F10\nwait 2\nkey Esc\nwait 5\nkey Esc\n");
        ASSERT_EQ(r.exitCode, 0) << label << r.err;
        auto shots = screenshots(m.folder);
        ASSERT_EQ(shots.size(), 1u) << label;
        const Bmp& b = shots[0];
        expectMenu(b, 3, c.selected, label);
        for (int i = 0; i < 4; ++i) {
            uint8_t colour = uint8_t((c.transparency ? kOptionBlend : kOptionColour) + i);
            Box want = i == c.selected ? Box{581, 361, 630, 390} : Box{};
            EXPECT_EQ(boxOf(b, colour), want) << label << ": picture of item " << i;
            EXPECT_EQ(boxOf(b, uint8_t((c.transparency ? kOptionColour : kOptionBlend) + i)), Box{}) << label;
        }
        EXPECT_EQ(boxOf(b, kOffColour), (c.off ? Box{571, 331, 590, 350} : Box{})) << label << ": off overlay";
    }
}

TEST(MenuScreens, HelpShowsItsTextsOverItsBackgroundAndF10SavesIt) {
    for (bool transparency : {false, true}) {
        MenuFixture m;
        std::string label = transparency ? "with transparency" : "without transparency";
        // F1, two screenshots inside the help, a key closes it; one more of the menu.
        auto r = runFixture(m, settingsWith({{kCfgTransparency, transparency}}),
                            "wait 30\nkey F1\nwait 5\nkey F10\nwait 2\nkey F10\nwait 2\nkey Down\nwait 10\n"
                            "key F10\nwait 2\nkey Esc\n");
        ASSERT_EQ(r.exitCode, 0) << label << r.err;
        auto shots = screenshots(m.folder);
        ASSERT_EQ(shots.size(), 3u) << label;
        EXPECT_EQ(shots[0].pixels, shots[1].pixels) << label << ": the help stays open";
        const Bmp& h = shots[0];
        ASSERT_EQ(h.width, 640);
        // The right half of the help background over the main menu: its own colour, or
        // a third of it over two thirds of the menu's.
        EXPECT_EQ(h.at(500, 300), transparency ? kHelpBlend : kHelpColour) << label;
        EXPECT_EQ(h.at(500, 20), transparency ? kHelpBlend : kHelpColour) << label;
        // The left half is left out: the menu shows through, under the texts.
        EXPECT_EQ(h.at(200, 300), kBackground[0]) << label;
        const int rows[] = {0, 20, 40, 60, 80, 100, 120, 140, 180, 200, 220, 240, 280, 300, 320, 360};
        for (int y : rows) {
            EXPECT_EQ(h.at(13, y + 5), kHintColour) << label << ": help line at y " << y;
            EXPECT_EQ(blocksFrom(h, 10, y + 5, kHintColour), 1) << label << ": help line at y " << y;
        }
        for (int y : {160, 260}) EXPECT_EQ(h.at(13, y + 5), kBackground[0]) << label << ": empty line " << y;
        // The wait box shown before the help (with transparency) is taken out of the frame
        // again: its frame and notice do not show through the help's transparent half.
        for (int x = 236; x < 320; ++x)
            for (int y : {190, 191, 199, 210, 211}) ASSERT_EQ(h.at(x, y), kBackground[0]) << label << " " << x << ", " << y;
        // The key that closed the help did not act in the menu: item 0 stays selected.
        expectMenu(shots[2], 0, 0, label + ", after the help");
    }
}

// ====================================================================== input

TEST(MenuInput, UpAndDownWrapAroundTheItems) {
    MenuFixture m;
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey Up\nwait 2\nkey F10\nwait 2\nkey Down\nwait 2\nkey F10\nwait 2\nkey Up\nwait 2\n"
                        "key Up\nwait 2\nkey F10\nwait 2\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 3u);
    expectMenu(shots[0], 0, 4, "Up on item 0");
    expectMenu(shots[1], 0, 0, "Down on item 4");
    expectMenu(shots[2], 0, 3, "Up twice from item 0");
}

TEST(MenuInput, EscAndTheRightButtonTakeTheLastItem) {
    struct Case {
        const char* label;
        const char* script;
        size_t moves;  // heard as moves; the other keys and buttons only as confirmations
    };
    const Case cases[] = {
        // Esc in the cars screen is back: the main menu again, where Esc quits. Down is a move.
        {"back from the cars screen by Esc",
         "wait 30\nkey Down\nwait 2\nkey Enter\nwait 5\nkey Esc\nwait 5\nkey F10\nwait 2\nkey Esc\n", 1},
        // The right button in the options menu is OK, and on the main menu it quits, wherever
        // the pointer is. Up, Up are moves.
        {"back from the options by the right button",
         "wait 30\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 5\nbuttons 2\nwait 1\nbuttons 0\n"
         "wait 10\nkey F10\nwait 2\nbuttons 2\nwait 1\nbuttons 0\nwait 30\n",
         2},
    };
    for (const Case& c : cases) {
        MenuFixture m;
        auto r = runFixture(m, defaultSettings(), c.script, {{"PC_DAC_WAV", m.folder.file("dac.wav")}});
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err;
        auto shots = screenshots(m.folder);
        ASSERT_EQ(shots.size(), 1u) << c.label;
        expectMenu(shots[0], 0, 0, c.label);
        EXPECT_NE(r.out.find("Konec programu ..."), std::string::npos) << c.label;
        auto dac = wavSamples(m.folder.read("dac.wav"));
        EXPECT_EQ(clickOnsets(dac, kClickSelect).size(), c.moves) << c.label;
        EXPECT_GE(clickOnsets(dac, kClickConfirm).size(), 2u) << c.label;
    }
}

TEST(MenuInput, AfterAModeSwitchTheCursorStandsWhereThePointerIs) {
    MenuFixture m;
    // The pointer rests beside the items at driver (400, 150), screen (400, 300), through
    // F5 to 320 x 200 and back; the 2 x 2 cursor covers 2 x 2 pixels in either mode.
    auto r = runFixture(m, settingsWith({{kCfgEffect, 0}}),
                        "wait 30\nmouse 400 150\nwait 3\nsnap 0.bmp\nkey F5\nwait 5\nsnap 1.bmp\n"
                        "key F5\nwait 5\nsnap 2.bmp\nwait 2\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Box expected[] = {{400, 300, 401, 301}, {200, 150, 201, 151}, {400, 300, 401, 301}};
    for (int k = 0; k < 3; ++k) {
        Bmp shown = readBmp(m.folder.read(std::to_string(k) + ".bmp"));
        ASSERT_TRUE(shown) << k;
        EXPECT_EQ(boxOf(shown, kCursorColour), expected[k]) << "snap " << k;
    }
}

TEST(MenuInput, PointerOverAnItemSelectsItOnceAndOnlyALeftClickConfirms) {
    MenuFixture m;
    // The pointer rests on item 2 (cursor y 240) for 30 ticks; both buttons; the left
    // one beside the items; then a left click on item 1: the cars screen, where the
    // pointer now lies on the showcase item.
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nmouse 50 120\nwait 30\nkey F10\nwait 2\nbuttons 3\nwait 10\nbuttons 0\nwait 2\n"
                        "key F10\nwait 2\nmouse 300 120\nwait 2\nbuttons 1\nwait 5\nbuttons 0\nwait 2\nkey F10\nwait 2\n"
                        "mouse 50 90\nwait 2\nbuttons 1\nwait 1\nbuttons 0\nwait 10\nkey F10\nwait 2\nmouse 300 120\n"
                        "wait 2\nkey Esc\nwait 5\nkey Esc\n",
                        {{"PC_DAC_WAV", m.folder.file("dac.wav")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 4u);
    expectMenu(shots[0], 0, 2, "pointer on item 2");
    EXPECT_EQ(shots[0].at(50, 240), kCursorColour);
    expectMenu(shots[1], 0, 2, "both buttons");
    expectMenu(shots[2], 0, 2, "left click beside the items");
    expectMenu(shots[3], 1, 1, "left click on item 1");
    auto dac = wavSamples(m.folder.read("dac.wav"));
    auto select = clickOnsets(dac, kClickSelect);
    auto confirm = clickOnsets(dac, kClickConfirm);
    ASSERT_GE(select.size(), 3u);
    ASSERT_GE(confirm.size(), 1u);
    // Resting, both buttons and the click beside the items: one selection click and no
    // confirmation for 30 + 12 + 9 ticks.
    EXPECT_GT(select[1] - select[0], 50);
    EXPECT_GT(confirm[0] - select[0], 50);
}

// The button that closes the help is let go during its closing pause, so it does not
// confirm the item under the pointer.
TEST(MenuInput, TheButtonThatClosesTheHelpDoesNotActInTheMenu) {
    MenuFixture m;
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nmouse 50 90\nwait 5\nkey F1\nwait 10\nbuttons 1\nwait 4\nbuttons 0\nwait 10\n"
                        "key F10\nwait 2\nmouse 300 120\nwait 2\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 1u);
    expectMenu(shots[0], 0, 1, "after the help closed by the left button over item 1");
}

// The stick moves one item for each direction it reports (again only when its count
// changes) and its button confirms; on the idle-speed screen it steps the value.
TEST(MenuInput, JoystickMovesConfirmsAndStepsTheIdleSpeed) {
    std::string cfg = settingsWith({{9, 1}});  // useJoystick
    // Calibration from byte 180, words high byte first: minima 0, maxima 500, the dead
    // zone 100 to 300 on both axes.
    const uint16_t calibration[8] = {0, 0, 500, 500, 100, 100, 300, 300};
    for (int i = 0; i < 8; ++i) {
        cfg[size_t(180 + 2 * i)] = char(calibration[i] >> 8);
        cfg[size_t(181 + 2 * i)] = char(calibration[i] & 0xFF);
    }
    MenuFixture m;
    auto r = runFixture(m, cfg,
                        "wait 30\njoy 200 200\nwait 5\njoy 200 50\nwait 5\nkey F10\nwait 2\njoy 200 200\nwait 5\n"
                        "joy 200 450\nwait 5\njoy 200 451\nwait 5\nkey F10\nwait 2\njoy 200 200\nwait 2\njoybuttons 1\n"
                        "wait 1\njoybuttons 0\nwait 10\nkey F10\nwait 2\nkey Esc\nwait 5\nkey Up\nwait 2\nkey Up\nwait 2\n"
                        "key Enter\nwait 5\nkey Enter\nwait 10\njoy 400 200\nwait 5\njoy 401 200\nwait 5\njoy 200 200\n"
                        "wait 5\nkey Enter\nwait 10\nkey Esc\nwait 5\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 3u);
    expectMenu(shots[0], 0, 4, "stick up on item 0");
    expectMenu(shots[1], 0, 1, "stick down, and down again by a tremor");
    // The button still held when the cars screen starts does not act there.
    expectMenu(shots[2], 1, 0, "button on item 1");
    std::string after = m.folder.read("korvanda.cfg");
    ASSERT_EQ(after.size(), 222u);
    EXPECT_EQ(int8_t(after[kCfgIdleSpeed]), 2);
}

TEST(MenuInput, ClicksSoundWhenTheSelectionMovesAndWhenAChoiceIsConfirmed) {
    MenuFixture m;
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey Down\nwait 20\nkey Down\nwait 20\nkey Enter\nwait 20\nkey Esc\nwait 20\n"
                        "key Up\nwait 20\nkey Esc\nwait 20\n",
                        {{"PC_DAC_WAV", m.folder.file("dac.wav")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dac = wavSamples(m.folder.read("dac.wav"));
    auto select = clickOnsets(dac, kClickSelect);
    auto confirm = clickOnsets(dac, kClickConfirm);
    ASSERT_EQ(select.size(), 3u);
    ASSERT_GE(confirm.size(), 2u);  // the last one, on quitting, may be cut by the shutdown
    // Down, Down at 20 ticks; Enter on tracks at 40, Esc there at 60, Up at 80.
    double t0 = select[0];
    EXPECT_NEAR(select[1] - t0, 20, 1.5);
    EXPECT_NEAR(confirm[0] - t0, 40, 1.5);
    EXPECT_NEAR(confirm[1] - t0, 60, 1.5);
    EXPECT_NEAR(select[2] - t0, 80, 1.5);
    // Nothing clicks before the first key.
    EXPECT_GT(t0, 5);
}

// Each function key and whether it redraws: with `animatedHints` on a redraw brings the
// hint back letter by letter, so four ticks after the key the screen shows part of it.
TEST(MenuInput, FunctionKeysSwitchTheirSettingsAndRedrawWhenTheTableSays) {
    struct Case {
        const char* label;
        std::vector<std::pair<size_t, uint8_t>> cfg;
        const char* before;  // keys to reach the screen, each followed by a wait
        const char* key;
        int hintText;        // the hint of the screen and item reached
        bool redraws;
        bool hintAfter;      // whether a hint shows after the key
        int vesaWidth = 640;
    };
    const Case cases[] = {
        {"F2 on the main menu", {}, "", "F2", 5, false, true},
        {"F3 on the main menu", {}, "", "F3", 5, false, true},
        {"F7 hints off", {}, "", "F7", 5, true, false},
        {"F7 hints on", {{kCfgHints, 0}}, "", "F7", 5, true, true},
        {"F8", {}, "", "F8", 5, false, true},
        {"F9 effect off", {}, "", "F9", 5, true, true},
        {"F9 effect on", {{kCfgEffect, 0}}, "", "F9", 5, false, true},
        {"F10", {}, "", "F10", 5, false, true},
        {"F4", {}, "", "F4", 5, false, true},
        {"F5 with VESA", {}, "", "F5", 5, true, true, 320},
        {"F5 without VESA", {{kCfgVideoMode, 1}}, "", "F5", 5, false, true, 320},
        {"F2 on options item 1", {}, "key Up\nkey Up\nkey Enter\nkey Down\n", "F2", 1, true, true},
        {"F3 on options item 1", {}, "key Up\nkey Up\nkey Enter\nkey Down\n", "F3", 1, false, true},
        {"F3 on options item 2", {}, "key Up\nkey Up\nkey Enter\nkey Down\nkey Down\n", "F3", 2, true, true},
        {"F2 on options item 2", {}, "key Up\nkey Up\nkey Enter\nkey Down\nkey Down\n", "F2", 2, false, true},
        {"F2 on the cars screen", {}, "key Down\nkey Enter\n", "F2", 10, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<size_t, uint8_t>> cfg = c.cfg;
        cfg.push_back({kCfgAnimatedHints, 1});
        std::string settings = defaultSettings();
        for (auto [at, v] : cfg) settings[at] = char(v);
        // Each redraw of an animated hint takes its 80 letters; wait them out.
        std::string script = "wait 100\n";
        std::istringstream keys(c.before);
        for (std::string line; std::getline(keys, line);) script += line + "\nwait 100\n";
        script += std::string("key ") + c.key + "\nwait 4\nsnap shown.bmp\nwait 100\nkey Esc\nwait 100\nkey Esc\nwait 100\n";
        MenuFixture m;
        m.folder.write("korvanda.cfg", settings);
        auto r = e2e::run(m.folder, "frontend", {}, script);
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err;
        Bmp shown = readBmp(m.folder.read("shown.bmp"));
        ASSERT_EQ(shown.width, c.vesaWidth) << c.label;
        int blocks = hintBlocks(shown);
        if (!c.hintAfter) EXPECT_EQ(blocks, 0) << c.label;
        else if (c.redraws) {
            EXPECT_GT(blocks, 0) << c.label;
            EXPECT_LT(blocks, hintLength(c.hintText)) << c.label << ": the hint is being drawn again";
        } else {
            EXPECT_EQ(blocks, hintLength(c.hintText)) << c.label << ": no redraw";
        }
    }
}

// ====================================================================== presses

namespace {

// A press of the left mouse button or of the stick's first button on each main-menu
// item, held for a number of ticks (0: pressed and let go inside one tick). Every item
// opens its screen once: there the item under the pointer is selected and not
// confirmed, and the screen stays.
void expectOnePressOpensTheScreen(bool stick) {
    const int holds[] = {0, 1, 3, 20};
    // The screen and the item selected there; the quit item ends the program.
    struct Opened {
        int screen, selected;
    };
    const Opened opened[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, -1}};
    for (int item = 0; item < 5; ++item) {
        for (int hold : holds) {
            if (stick && hold == 0) continue;
            const std::string label = std::string(stick ? "stick" : "mouse") + " button on item " +
                                      std::to_string(item) + " held " + std::to_string(hold) + " ticks";
            const char* down = stick ? "joybuttons 1\n" : "buttons 1\n";
            const char* up = stick ? "joybuttons 0\n" : "buttons 0\n";
            std::string script = "wait 30\nmouse 50 " + std::to_string(60 + 30 * item) + "\nwait 3\n" + down;
            if (hold > 0) script += "wait " + std::to_string(hold) + "\n";
            script += std::string(up) + "wait 20\nkey F10\nwait 2\nmouse 300 10\nwait 2\nkey Esc\nwait 10\nkey Esc\n";
            MenuFixture m;
            auto r = runFixture(m, stick ? settingsWith({{9, 1}}) : defaultSettings(), script,
                                {{"PC_DAC_WAV", m.folder.file("dac.wav")}});
            ASSERT_EQ(r.exitCode, 0) << label << r.err;
            auto shots = screenshots(m.folder);
            // One confirmation: the one that opened the screen (and one more on quitting).
            auto confirms = clickOnsets(wavSamples(m.folder.read("dac.wav")), kClickConfirm);
            if (opened[item].screen < 0) {
                EXPECT_EQ(shots.size(), 0u) << label;
                EXPECT_NE(r.out.find("Konec programu ..."), std::string::npos) << label;
                continue;
            }
            ASSERT_EQ(shots.size(), 1u) << label;
            expectMenu(shots[0], opened[item].screen, opened[item].selected, label);
            ASSERT_GE(confirms.size(), 1u) << label;
            if (confirms.size() > 1) {
                EXPECT_GT(confirms[1] - confirms[0], 20) << label << ": confirmed once";
            }
        }
    }
}

}  // namespace

TEST(MenuPresses, OneClickOnAMainMenuItemOpensItsScreenOnce) { expectOnePressOpensTheScreen(false); }

TEST(MenuPresses, OneStickButtonPressOnAMainMenuItemOpensItsScreenOnce) { expectOnePressOpensTheScreen(true); }

// The pointer rests on item 2: Down moves the selection to item 3 and the resting
// pointer does not take it back; a click then confirms the item under the pointer.
TEST(MenuPresses, KeysMoveTheSelectionUnderARestingPointerAndAClickTakesTheItemUnderIt) {
    MenuFixture m;
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nmouse 50 120\nwait 5\nkey Down\nwait 5\nkey F10\nwait 2\nbuttons 1\nwait 2\n"
                        "buttons 0\nwait 10\nkey F10\nwait 2\nmouse 300 10\nwait 2\nkey Esc\nwait 10\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(m.folder);
    ASSERT_EQ(shots.size(), 2u);
    expectMenu(shots[0], 0, 3, "Down under the resting pointer");
    expectMenu(shots[1], 2, 2, "a click on item 2 opens the tracks screen");
}

// ====================================================================== partial copies

namespace {

// The screen (`snap shown.bmp`) against the frame buffer saved by the F10 right after it.
void expectScreenIsFrame(const e2e::Folder& f, const std::string& label) {
    Bmp shown = readBmp(f.read("shown.bmp"));
    Bmp frame = readBmp(f.read("ss00000.bmp"));
    ASSERT_TRUE(shown) << label;
    ASSERT_TRUE(frame) << label;
    ASSERT_EQ(shown.width, frame.width) << label;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            ASSERT_EQ(shown.at(x, y), frame.at(x, y)) << label << ": pixel (" << x << ", " << y << ")";
}

}  // namespace

// With `intelligentDisplay` on, each partial copy shows every line its drawing changed:
// the hint in each text style and mode, also letter by letter, and the cursor after a
// jump upwards.
TEST(PartialCopies, TheScreenEqualsTheFrameAfterEachPartialCopy) {
    struct Case {
        const char* label;
        std::vector<std::pair<size_t, uint8_t>> cfg;
        const char* steps;
    };
    const size_t kNormalTextStyle = 6;
    const Case cases[] = {
        {"hint, 640 x 400", {}, "key Down\nwait 5\n"},
        {"hint, 640 x 400, normal text style", {{kNormalTextStyle, 1}}, "key Down\nwait 5\n"},
        {"hint, 320 x 200, readable text style", {{kCfgVideoMode, 1}}, "key Down\nwait 5\n"},
        {"hint, 320 x 200, normal text style", {{kCfgVideoMode, 1}, {kNormalTextStyle, 1}}, "key Down\nwait 5\n"},
        // Each letter of the hint's field takes a tick: 80 of them.
        {"hint letter by letter, 640 x 400", {{kCfgAnimatedHints, 1}}, "wait 100\nkey Down\nwait 100\n"},
        {"hint letter by letter, 320 x 200", {{kCfgVideoMode, 1}, {kCfgAnimatedHints, 1}}, "wait 100\nkey Down\nwait 100\n"},
        {"cursor jump upwards, 640 x 400", {}, "mouse 300 60\nwait 3\nmouse 300 5\nwait 3\n"},
        {"cursor jump upwards, 320 x 200", {{kCfgVideoMode, 1}}, "mouse 300 190\nwait 3\nmouse 300 5\nwait 3\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<size_t, uint8_t>> cfg = c.cfg;
        cfg.push_back({kCfgEffect, 0});  // the corner animation would move on in between
        std::string settings = defaultSettings();
        for (auto [at, v] : cfg) settings[at] = char(v);
        MenuFixture m;
        auto r = runFixture(m, settings,
                            std::string("wait 40\n") + c.steps + "snap shown.bmp\nkey F10\nwait 2\nkey Esc\nwait 100\n");
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err;
        expectScreenIsFrame(m.folder, c.label);
    }
}

// The idle-speed screen has no F10: its screen is compared with the whole frame copied
// when the pointer goes below line 200, outside the cursor's two places. The pointer is
// drawn again after the buttons, and the scale shows down to its last line.
TEST(PartialCopies, IdleSpeedScreenShowsTheControlsTheScaleAndTheCursor) {
    struct Case {
        const char* label;
        const char* steps;
        int cursorX, cursorY;
    };
    const Case cases[] = {
        {"Right key", "key Right\nwait 5\n", 320, 200},
        {"click on plus", "mouse 400 60\nwait 3\nbuttons 1\nwait 3\nbuttons 0\nwait 5\n", 400, 120},
        {"click on minus", "mouse 330 60\nwait 3\nbuttons 1\nwait 3\nbuttons 0\nwait 5\n", 330, 120},
    };
    for (const Case& c : cases) {
        MenuFixture m;
        auto r = runFixture(m, settingsWith({{kCfgEffect, 0}}),
                            std::string("wait 30\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 5\nkey Enter\nwait 10\n") +
                                c.steps + "snap shown.bmp\nmouse 20 190\nwait 3\nsnap whole.bmp\nwait 2\nkey Esc\nwait 10\n"
                                "key Esc\nwait 10\nkey Esc\n");
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err;
        Bmp shown = readBmp(m.folder.read("shown.bmp"));
        Bmp whole = readBmp(m.folder.read("whole.bmp"));
        ASSERT_TRUE(shown && whole) << c.label;
        EXPECT_EQ(shown.at(c.cursorX, c.cursorY), kCursorColour) << c.label << ": the cursor is drawn again";
        EXPECT_EQ(shown.at(300, 180), kScaleColour) << c.label << ": the scale's last line";
        auto inCursor = [&](int x, int y, int cx, int cy) { return x >= cx && x < cx + 16 && y >= cy && y < cy + 16; };
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                if (inCursor(x, y, c.cursorX, c.cursorY) || inCursor(x, y, 20, 380)) continue;
                ASSERT_EQ(shown.at(x, y), whole.at(x, y)) << c.label << ": pixel (" << x << ", " << y << ")";
            }
    }
}

// ====================================================================== idle speed

TEST(IdleSpeed, NeedleLimitsAndTheWaysOut) {
    struct Case {
        const char* label;
        int8_t start;
        const char* keys;  // on the idle-speed screen
        int needle;        // at the snap, after the keys (-1: somewhere right of 371)
        int steps;         // step clicks heard: one on entering, one for each move (-1: some)
        int8_t stored;     // -1 with needle -1: the value the needle shows
    };
    const Case cases[] = {
        {"Right at 127", 127, "key Right\n", 497, 2, 127},
        {"Left at -128", -128, "key Left\n", 242, 2, -128},
        {"Esc drops", 0, "key Right\nwait 3\nkey Right\nwait 3\nkey Right\n", 373, 4, 0},
        {"Enter stores", 0, "key Right\nwait 3\nkey Left\nwait 3\nkey Left\n", 369, 4, -1},
        {"confirm button stores", 5, "key Right\nwait 3\nkey Right\n", 377, 3, 7},
        // A click on the plus button (its right edge) steps once; held, it repeats after
        // 7 ticks every 2: 30 ticks give the press and 12 repeats.
        {"plus button clicked", 0, "mouse 422 69\nwait 3\nbuttons 1\nwait 3\nbuttons 0\nwait 3\nmouse 300 60\n", 371, 2, 1},
        {"plus button held", 0, "mouse 422 69\nwait 3\nbuttons 1\nwait 30\nbuttons 0\nwait 3\nmouse 300 60\n", 383, 14, 13},
        {"plus button tapped inside a tick", 0, "mouse 422 69\nwait 3\nbuttons 1\nbuttons 0\nwait 3\nmouse 300 60\n", 371, 2, 1},
        {"right button drops", 5, "key Left\n", 374, 2, 5},
    };
    const std::map<std::string, std::string> wayOut = {
        {"Esc drops", "key Esc\n"},
        // The button's left edge, x 510.
        {"confirm button stores", "mouse 510 60\nwait 3\nbuttons 1\nwait 1\nbuttons 0\n"},
        {"right button drops", "buttons 2\nwait 1\nbuttons 0\n"},
    };
    for (const Case& c : cases) {
        MenuFixture m;
        auto out = wayOut.count(c.label) ? wayOut.at(c.label) : std::string("key Enter\n");
        auto r = runFixture(m, settingsWith({{kCfgIdleSpeed, uint8_t(c.start)}}),
                            std::string("wait 30\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 5\nkey Enter\nwait 10\n") +
                                c.keys + "wait 5\nsnap idle.bmp\nwait 2\n" + out + "wait 10\nkey F10\nwait 2\nkey Esc\n" +
                                "wait 5\nkey Esc\n",
                            {{"PC_DAC_WAV", m.folder.file("dac.wav")}});
        ASSERT_EQ(r.exitCode, 0) << c.label << r.err;
        Bmp idle = readBmp(m.folder.read("idle.bmp"));
        ASSERT_EQ(idle.width, 640) << c.label;
        int needle = c.needle, stored = c.stored;
        if (needle < 0) {
            needle = boxOf(idle, kNeedleColour).left;
            EXPECT_GT(needle, 371) << c.label;
            stored = needle - 370;
        }
        // The needle is drawn down to line 179, the screen shows the lines to 178.
        EXPECT_EQ(boxOf(idle, kNeedleColour), (Box{needle, 143, needle, 178})) << c.label << ": one needle";
        EXPECT_EQ(idle.at(needle + 1, 160), kScaleColour) << c.label;
        // The released buttons, and the hint of the idle item gone.
        EXPECT_EQ(boxOf(idle, kButtonColour), (Box{320, 107, 352, 139})) << c.label;
        EXPECT_EQ(boxOf(idle, kButtonColour + 2), (Box{390, 107, 422, 139})) << c.label;
        EXPECT_EQ(boxOf(idle, kButtonColour + 4), (Box{510, 107, 582, 139})) << c.label;
        EXPECT_EQ(hintBlocks(idle), 0) << c.label;
        auto dac = wavSamples(m.folder.read("dac.wav"));
        if (c.steps >= 0) EXPECT_EQ(int(clickOnsets(dac, kClickStep).size()), c.steps) << c.label;
        else EXPECT_GE(clickOnsets(dac, kClickStep).size(), 2u) << c.label;
        // Back in the options menu, item 0 still selected; the value in the file.
        auto shots = screenshots(m.folder);
        ASSERT_EQ(shots.size(), 1u) << c.label;
        expectMenu(shots[0], 3, 0, c.label);
        std::string cfg = m.folder.read("korvanda.cfg");
        ASSERT_EQ(cfg.size(), 222u);
        EXPECT_EQ(int8_t(cfg[kCfgIdleSpeed]), stored) << c.label;
    }
}

// ====================================================================== music

TEST(MenuMusic, TheMusicItemStopsAndStartsTheMusicAndF3DoesNeither) {
    MenuFixture m;
    m.folder.write("hlmenu.cmf", fixtures::oneNoteCmf(96 * 120, 96));
    // F3 on the main menu at 20 (the music goes on), again at 40; the options menu, its
    // music item confirmed at about 70 (off) and 160 (on); F3 in between does nothing.
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey F3\nwait 20\nkey F3\nwait 10\nkey Up\nwait 2\nkey Up\nwait 2\nkey Enter\nwait 2\n"
                        "key Down\nwait 2\nkey Down\nwait 10\nkey Enter\nwait 40\nkey F3\nwait 40\nkey F3\nwait 10\n"
                        "key Enter\nwait 40\nkey Esc\nwait 5\nkey Esc\n",
                        {{"PC_FM_WAV", m.folder.file("fm.wav")}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto stretches = heardStretches(fmHeardPerTick(wavSamples(m.folder.read("fm.wav"))));
    ASSERT_EQ(stretches.size(), 2u) << "heard, silent, heard";
    EXPECT_GT(stretches[0].length, 50) << "F3 does not stop the music";
    int silence = stretches[1].first - (stretches[0].first + stretches[0].length);
    EXPECT_NEAR(silence, 90, 3) << "off until the item is confirmed again; F3 does not start it";
    EXPECT_GT(stretches[1].length, 35);
    std::string cfg = m.folder.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    EXPECT_EQ(cfg[kCfgMusic], 1);
}

TEST(MenuMusic, TheShowcaseRestartsTheMusicEachTime) {
    for (bool music : {true, false}) {
        MenuFixture m;
        m.folder.write("hlmenu.cmf", fixtures::oneNoteCmf(96, 96 * 60));  // one second of tone, then a rest
        auto r = runFixture(m, settingsWith({{kCfgMusic, music}}),
                            "wait 40\nkey Down\nwait 2\nkey Enter\nwait 5\nkey Down\nwait 5\nkey Enter\nwait 40\n"
                            "key Enter\nwait 40\nkey Esc\nwait 5\nkey Esc\n",
                            {{"PC_FM_WAV", m.folder.file("fm.wav")}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto stretches = heardStretches(fmHeardPerTick(wavSamples(m.folder.read("fm.wav"))));
        if (!music) {
            EXPECT_TRUE(stretches.empty()) << "music off: no music, also not in the showcase";
            continue;
        }
        ASSERT_EQ(stretches.size(), 3u) << "at the start and at each showcase";
        for (const Stretch& s : stretches) EXPECT_NEAR(s.length, 18, 2) << "the song from its beginning";
        EXPECT_NEAR(stretches[2].first - stretches[1].first, 40, 2);
    }
}

// ====================================================================== quitting

TEST(Quitting, SettingsChangedInTheMenusAreInTheFile) {
    MenuFixture m;
    // F2 sounds off, F7 hints off, F8 display mode, F9 animation off, F10 a screenshot,
    // idle speed + 2, music off in the options.
    auto r = runFixture(m, defaultSettings(),
                        "wait 30\nkey F7\nwait 2\nkey F8\nwait 2\nkey F9\nwait 2\nkey F10\nwait 2\nkey Up\nwait 2\n"
                        "key Up\nwait 2\nkey Enter\nwait 5\nkey Enter\nwait 5\nkey Right\nwait 2\nkey Right\nwait 2\n"
                        "key Enter\nwait 5\nkey Down\nwait 2\nkey Down\nwait 2\nkey Enter\nwait 5\nkey F2\nwait 2\n"
                        "key Esc\nwait 5\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\xE2\x96\xA0 Inicializace ...\nKonec programu ...\n");
    std::string before = defaultSettings(), cfg = m.folder.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    const std::pair<size_t, uint8_t> changed[] = {{kCfgSounds, 0},      {kCfgMusic, 0},  {kCfgHints, 0},
                                                  {kCfgIntelligent, 0}, {kCfgEffect, 0}, {kCfgIdleSpeed, 2},
                                                  {kCfgCounter + 1, 1}};
    for (auto [at, v] : changed) {
        EXPECT_EQ(uint8_t(before[at]), at == kCfgIdleSpeed || at == kCfgCounter + 1 ? 0 : 1) << at;
        EXPECT_EQ(uint8_t(cfg[at]), v) << "byte " << at;
        before[at] = char(v);
    }
    EXPECT_EQ(cfg, before) << "nothing else changed";
}

// The settings file is written after the closing line: when its write fails, the line
// is already out.
TEST(Quitting, TheClosingLineComesBeforeTheSettingsAreWritten) {
    MenuFixture m;
    m.folder.write("korvanda.cfg", defaultSettings());
    // The settings are written to korvanda.$$$ and moved into place; a full disk there.
    auto r = e2e::run(m.folder, "frontend", {}, "wait 30\nkey Esc\n", {{"PC_DISK_FREE_KB", "0"}});
    EXPECT_EQ(r.exitCode, 101) << r.err;
    EXPECT_NE(r.out.find("Konec programu ...\n"), std::string::npos) << r.out;
    EXPECT_EQ(m.folder.read("korvanda.cfg"), defaultSettings());
    EXPECT_FALSE(m.folder.exists("korvanda.$$$"));
}

// ====================================================================== the demo

// The demo folder through every screen in both modes: screenshots for a person, copied
// to menus-screens/ beside the demo, and a check that a move changes only the column of
// items and the hint.
TEST(DemoMenus, EveryScreenOfTheDemoInBothModes) {
    if (!fs::is_directory(demoFolder() + "/GRAFIKA")) GTEST_SKIP() << "no demo folder at " << demoFolder();
    e2e::Folder f;
    fs::copy(demoFolder(), f.path(), fs::copy_options::recursive);
    std::string tour = "wait 5\nkey Esc\nwait 10\n";  // the intro, cut short
    const char* perMode =
        "key F10\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\nkey F10\nwait 3\nkey Up\nwait 3\n"  // main 0, 2
        "key Enter\nwait 5\nkey F10\nwait 3\nkey Esc\nwait 5\n"                                 // cars
        "key Down\nwait 3\nkey Down\nwait 3\nkey Enter\nwait 5\nkey F10\nwait 3\nkey Esc\nwait 5\n"  // tracks
        "key Up\nwait 3\nkey Up\nwait 3\nkey Enter\nwait 5\nkey Down\nwait 3\nkey F10\nwait 3\n"  // options 1
        "key F2\nwait 3\nkey F10\nwait 3\nkey F2\nwait 3\nkey Up\nwait 3\nkey F10\nwait 3\n"      // off, idle item
        "key F1\nwait 10\nkey F10\nwait 3\nkey Esc\nwait 10\nkey Esc\nwait 5\n";                 // help
    tour += perMode;
    tour += "key F5\nwait 10\n";
    tour += perMode;
    tour += "key Esc\n";
    auto r = e2e::run(f, "frontend", {}, tour);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto shots = screenshots(f);
    ASSERT_EQ(shots.size(), 16u);
    for (size_t k = 0; k < shots.size(); ++k) EXPECT_EQ(shots[k].width, k < 8 ? 640 : 320) << k;
    fs::path keep = fs::path(demoFolder()).parent_path() / "menus-screens";
    fs::remove_all(keep);
    fs::create_directories(keep);
    for (size_t k = 0; k < shots.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "ss%05zu.bmp", k);
        fs::copy_file(f.file(name), keep / name);
    }
    // Main menu item 0 against item 2: only the item column and the hint band differ
    // (the corner animation and the cursor aside).
    for (size_t k : {size_t(0), size_t(8)}) {
        const Bmp &a = shots[k], &b = shots[k + 1];
        int scale = a.width == 640 ? 1 : 2;
        int changedOutside = 0, changedItems = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                if (a.at(x, y) == b.at(x, y)) continue;
                int X = x * scale, Y = y * scale;
                bool items = X < 150, hint = Y >= 114 && Y <= 137 && X >= 200;
                bool corner = Y <= 100 && X >= 540, cursor = X >= 300 && X < 340 && Y >= 190 && Y < 230;
                if (items) ++changedItems;
                else if (!hint && !corner && !cursor) {
                    ++changedOutside;
                    ADD_FAILURE() << "changed at " << x << ", " << y;
                }
            }
        EXPECT_GT(changedItems, 1000 / scale / scale) << k;
        EXPECT_EQ(changedOutside, 0) << k;
    }
    // The sounds-off overlay changes only the corner of the options screen.
    for (size_t k : {size_t(4), size_t(12)}) {
        EXPECT_NE(shots[k].pixels, shots[k + 1].pixels) << k;
    }
}
