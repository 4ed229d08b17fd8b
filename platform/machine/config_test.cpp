/*
 * Checks how PC_* values become a MachineConfig, and which error line comes back when they cannot.
 * Each test builds its own map of variables, and read() passes it with a FakeHost to
 * configFromVariables, so neither the real environment nor the disk decides a result. The last
 * test takes a parsed config on to checkWritesSpareInput. Many error lines are compared whole, so
 * a new wording of a variable's form has to be repeated here.
 */
#include "platform/machine/config.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A host made of facts the test chooses; two names are one file when they are equal.
class FakeHost : public pc::HostFacts {
public:
    // Both start false, so a test that passes no host of its own runs as if there were neither a
    // terminal nor a display.
    bool terminal = false;
    bool display = false;
    // isFolder compares whole strings with this set, so "/out" is a folder while "/out/" or
    // "/gone" is not.
    std::set<std::string> folders{"/home/user", "/out"};

    bool stdoutIsTerminal() const override { return terminal; }
    bool hasDisplay() const override { return display; }
    std::string currentFolder() const override { return "/home/user"; }
    bool isFolder(const std::string& path) const override { return folders.count(path) > 0; }
    bool sameFile(const std::string& a, const std::string& b) const override { return a == b; }
};

using Variables = std::map<std::string, std::string>;

// Runs the parser over `vars`. The lookup returns pointers into the map's own strings, which stay
// valid because the map outlives the call. The default host is a temporary that lasts until the
// caller's full expression ends.
std::optional<pc::MachineConfig> read(const Variables& vars, std::string& error, const FakeHost& host = {}) {
    return pc::configFromVariables(
        [&](std::string_view name) -> const char* {
            // The map has plain string keys and no lookup by string_view, hence the copy.
            auto it = vars.find(std::string(name));
            // An empty value counts as not set, as VariableLookup demands, so it must give null
            // and not a pointer to "".
            return it == vars.end() || it->second.empty() ? nullptr : it->second.c_str();
        },
        host, error);
}

// A refused value must give no config at all and exactly one line: the variable, the value as
// typed and the allowed form. Where one variable limits another, as with PC_XMS_KB=100 and
// PC_XMS_BLOCK_KB=101, the line names the variable that broke the limit.
TEST(MachineVariables, BadValuesAreRefusedWithOneLineNamingTheVariableAndItsForm) {
    struct Case {
        Variables vars;
        std::string error;
    };
    // Numbers sit just past their limits: 617 is refused because the heap area holds (A000h -
    // 0600h) * 16 / 1024 = 616 kB. Signs, a leading blank, a trailing letter and a one-digit hour
    // in PC_TIME are refused, not skipped over. A capture file fails when its folder is unknown
    // ("/gone/dac.wav") or when it is itself a folder ("/out"). The PC_AUDIO row holds a real
    // escape byte, which the line must show as the text \x1B so that it cannot act on the
    // terminal.
    const Case cases[] = {
        {{{"PC_CLOCK", "fast"}}, "pc: PC_CLOCK='fast' is not understood: real or virtual"},
        {{{"PC_TIME", "24:00:00"}}, "pc: PC_TIME='24:00:00' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_TIME", "1:02:03"}}, "pc: PC_TIME='1:02:03' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_TIME", "+1:+2:+3"}}, "pc: PC_TIME='+1:+2:+3' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_TIME", "-0:-0:-0"}}, "pc: PC_TIME='-0:-0:-0' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_TIME", " 1:02:03"}}, "pc: PC_TIME=' 1:02:03' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_TIME", "12:00:00x"}}, "pc: PC_TIME='12:00:00x' is not understood: HH:MM:SS, e.g. 23:59:50"},
        {{{"PC_CONV_KB", "617"}}, "pc: PC_CONV_KB='617' is not understood: a number of kB from 0 to 616"},
        {{{"PC_CONV_KB", "+5"}}, "pc: PC_CONV_KB='+5' is not understood: a number of kB from 0 to 616"},
        {{{"PC_CONV_BLOCK_KB", "x"}},
         "pc: PC_CONV_BLOCK_KB='x' is not understood: a number of kB from 0 to PC_CONV_KB"},
        {{{"PC_XMS_KB", "65536"}}, "pc: PC_XMS_KB='65536' is not understood: a number of kB from 0 to 65535, or none"},
        {{{"PC_XMS_KB", "100"}, {"PC_XMS_BLOCK_KB", "101"}},
         "pc: PC_XMS_BLOCK_KB='101' is not understood: a number of kB from 0 to PC_XMS_KB"},
        {{{"PC_XMS_KB", "100"}, {"PC_XMS_BLOCK_KB", "0"}},
         "pc: PC_XMS_BLOCK_KB='0' is not understood: at least 1 when PC_XMS_KB is not 0"},
        {{{"PC_VESA", "yes"}}, "pc: PC_VESA='yes' is not understood: 1 or 0"},
        {{{"PC_VESA_GRAN_KB", "48"}}, "pc: PC_VESA_GRAN_KB='48' is not understood: a power of two from 1 to 64"},
        {{{"PC_MOUSE", "2"}}, "pc: PC_MOUSE='2' is not understood: 1 or 0"},
        {{{"PC_JOYSTICK", "on"}}, "pc: PC_JOYSTICK='on' is not understood: 1 or 0"},
        {{{"PC_DRIVE_C", "/nowhere"}}, "pc: PC_DRIVE_C='/nowhere' is not understood: an existing folder"},
        {{{"PC_DISK_FREE_KB", "4194304"}},
         "pc: PC_DISK_FREE_KB='4194304' is not understood: a number of kB from 0 to 4194303"},
        {{{"PC_DISPLAY", "tv"}}, "pc: PC_DISPLAY='tv' is not understood: window or headless"},
        {{{"PC_SCALE", "0"}}, "pc: PC_SCALE='0' is not understood: a whole number from 1 to 16"},
        {{{"PC_ASPECT", "01"}}, "pc: PC_ASPECT='01' is not understood: 1 or 0"},
        {{{"PC_FULLSCREEN", "true"}}, "pc: PC_FULLSCREEN='true' is not understood: 1 or 0"},
        {{{"PC_TEXT", "vga"}}, "pc: PC_TEXT='vga' is not understood: terminal, window or none"},
        {{{"PC_TEXT_DUMP", "/out"}}, "pc: PC_TEXT_DUMP='/out' is not understood: a file in an existing folder"},
        {{{"PC_DAC_WAV", "/gone/dac.wav"}},
         "pc: PC_DAC_WAV='/gone/dac.wav' is not understood: a file in an existing folder"},
        {{{"PC_AUDIO", "\x1b[2J"}}, "pc: PC_AUDIO='\\x1B[2J' is not understood: 1 or 0"},
        {{{"PC_FM_WAV", "/out"}}, "pc: PC_FM_WAV='/out' is not understood: a file in an existing folder"},
        {{{"PC_VIDEO", "/out/run.avi"}},
         "pc: PC_VIDEO='/out/run.avi' is not understood: a .mkv or .webm file in an existing folder"},
        {{{"PC_VIDEO", "/gone/run.mkv"}},
         "pc: PC_VIDEO='/gone/run.mkv' is not understood: a .mkv or .webm file in an existing folder"},
        {{{"PC_VIDEO", "/out/mkv"}},
         "pc: PC_VIDEO='/out/mkv' is not understood: a .mkv or .webm file in an existing folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it; the expected
        // line is printed to tell which row it was.
        EXPECT_FALSE(read(c.vars, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// PC_SB packs three numbers into one value, and a fault in any of them refuses the whole value
// with the same form.
TEST(MachineVariables, TheSoundBlasterTakesAHexPortAnIrqAndADmaChannelOrNone) {
    const std::string form =
        "'port irq dma' with a hex port 210 to 280 in steps of 10, irq 2, 3, 5, 7 or 10, dma 0, 1 or 3 "
        "(e.g. '220 5 1'), or none";
    // 200 and 290 lie one step outside the port range, and 225 lies inside it but off the steps of
    // 10 hex. "22O" ends in the letter O. The last value fails for its trailing x and not for its
    // leading blank, since blanks in front are accepted below.
    for (const char* bad : {"+220 5 1", "0x220 5 1", "-220 5 1", "220 +5 1", "220 5 -1", "200 5 1", "290 5 1",
                            "225 5 1", "220 4 1", "220 5 2", "220 5", "220 5 1 0", "22O 5 1", " 220 5 1x"}) {
        std::string error;
        EXPECT_FALSE(read({{"PC_SB", bad}}, error)) << bad;
        EXPECT_EQ(error, "pc: PC_SB='" + std::string(bad) + "' is not understood: " + form);
    }
    struct Good {
        const char* value;
        pc::SoundBlasterConfig card;
    };
    // The port is read as hex but the irq as decimal: "260 10 3" gives port 0x260 and irq 10, not
    // 16. Blanks and tabs may stand around and between the numbers.
    for (const Good& g : {Good{"220 5 1", {true, 0x220, 5, 1}}, Good{"  260 10 3 ", {true, 0x260, 10, 3}},
                          Good{"280\t2\t0", {true, 0x280, 2, 0}}, Good{"none", {false, 0x220, 5, 1}}}) {
        std::string error;
        auto c = read({{"PC_SB", g.value}}, error);
        ASSERT_TRUE(c) << g.value << ": " << error;
        EXPECT_EQ(c->soundBlaster.present, g.card.present) << g.value;
        // With "none" just the absence of the card is checked; its port, irq and dma are left
        // open.
        if (g.card.present) {
            EXPECT_EQ(c->soundBlaster.port, g.card.port) << g.value;
            EXPECT_EQ(c->soundBlaster.irq, g.card.irq) << g.value;
            EXPECT_EQ(c->soundBlaster.dma, g.card.dma) << g.value;
        }
    }
}

// Sets many variables at once to accepted values, several of them at the edge of their range, and
// checks that each reaches its field.
TEST(MachineVariables, GoodValuesSetTheMachine) {
    std::string error;
    auto c = read({{"PC_TIME", "23:59:50"},
                   {"PC_CONV_KB", "500"},
                   {"PC_CONV_BLOCK_KB", "400"},
                   {"PC_XMS_KB", "none"},
                   {"PC_VESA", "0"},
                   {"PC_VESA_GRAN_KB", "4"},
                   {"PC_SCALE", "16"},
                   {"PC_DISK_FREE_KB", "4194303"},
                   {"PC_DRIVE_C", "/out"},
                   {"PC_DAC_WAV", "dac.wav"},
                   {"PC_TEXT_DUMP", "/out/text.txt"},
                   {"PC_VIDEO", "/out/RUN.WebM"}},
                  error);
    // ASSERT stops the test here, because reading through an empty optional below would be
    // undefined.
    ASSERT_TRUE(c) << error;
    // The ending is matched without regard to case, and the name is kept as typed.
    EXPECT_EQ(c->videoFile, "/out/RUN.WebM");
    // 23 * 3600 + 59 * 60 + 50 = 86390 seconds since midnight.
    EXPECT_EQ(c->startSeconds, 86390u);
    EXPECT_EQ(c->convKb, 500u);
    EXPECT_EQ(c->convBlockKb, 400u);
    EXPECT_FALSE(c->xmsPresent);
    EXPECT_FALSE(c->vesa);
    EXPECT_EQ(c->vesaGranKb, 4u);
    EXPECT_EQ(c->scale, 16);
    // The variable counts kB and the field bytes: 4194303 * 1024 = 4294966272, one kB short of 4
    // GiB. The cast comes first because the product does not fit a 32-bit int.
    EXPECT_EQ(c->diskFreeBytes, uint64_t(4194303) * 1024);
    EXPECT_EQ(c->driveC, "/out");
    // A bare name without a folder is accepted and stays relative.
    EXPECT_EQ(c->dacWav, "dac.wav");
    EXPECT_EQ(c->textDump, "/out/text.txt");
}

// With nothing set, a display on the host gives a window and sound. Text goes to the terminal if
// there is one, otherwise it follows the screen: a window, or none when headless.
// PC_DISPLAY=headless therefore also turns off sound and the text window on a host that has a
// display. An input script makes the clock virtual and the joystick present without asking the
// host, yet PC_CLOCK and PC_JOYSTICK still override both.
TEST(MachineVariables, DefaultsFollowTheHostAndTheScript) {
    struct Case {
        bool terminal, display;
        Variables vars;
        pc::ClockMode clock;
        pc::DisplayMode screen;
        pc::TextDisplay text;
        bool audio, joystick, joystickFromHost;
    };
    using pc::ClockMode, pc::DisplayMode, pc::TextDisplay;
    // A row a case.
    // clang-format off
    const Case cases[] = {
        {false, false, {}, ClockMode::Real, DisplayMode::Headless, TextDisplay::None, false, false, true},
        {true, false, {}, ClockMode::Real, DisplayMode::Headless, TextDisplay::Terminal, false, false, true},
        {false, true, {}, ClockMode::Real, DisplayMode::Window, TextDisplay::Window, true, false, true},
        {true, true, {}, ClockMode::Real, DisplayMode::Window, TextDisplay::Terminal, true, false, true},
        {false, true, {{"PC_DISPLAY", "headless"}}, ClockMode::Real, DisplayMode::Headless, TextDisplay::None,
         false, false, true},
        {false, false, {{"PC_INPUT", "a.script"}}, ClockMode::Virtual, DisplayMode::Headless, TextDisplay::None,
         false, true, false},
        {false, false, {{"PC_INPUT", "a.script"}, {"PC_CLOCK", "real"}, {"PC_JOYSTICK", "0"}}, ClockMode::Real,
         DisplayMode::Headless, TextDisplay::None, false, false, false},
    };
    // clang-format on
    for (const Case& k : cases) {
        FakeHost host;
        host.terminal = k.terminal;
        host.display = k.display;
        std::string error;
        auto c = read(k.vars, error, host);
        ASSERT_TRUE(c) << error;
        // Names the row in the failures that follow, as the expectations alone would not tell
        // which case broke.
        SCOPED_TRACE(testing::Message() << "terminal " << k.terminal << ", display " << k.display << ", "
                                        << k.vars.size() << " variables");
        EXPECT_EQ(c->clock, k.clock);
        EXPECT_EQ(c->display, k.screen);
        EXPECT_EQ(c->text, k.text);
        EXPECT_EQ(c->audio, k.audio);
        EXPECT_EQ(c->joystick, k.joystick);
        EXPECT_EQ(c->joystickFromHost, k.joystickFromHost);
        EXPECT_EQ(c->driveC, "/home/user");
        // The block limits default to the whole of their memory, so they depend on the size read
        // before them.
        EXPECT_EQ(c->convBlockKb, c->convKb);
        EXPECT_EQ(c->xmsBlockKb, c->xmsKb);
    }
}

// Opening a capture on the script's own name would destroy the input of the run, so such a name is
// refused. FakeHost compares names as plain strings.
TEST(MachineVariables, CapturesAndScriptWritesMayNotNameTheInputScript) {
    FakeHost host;
    std::string error;
    auto c = read({{"PC_INPUT", "/out/run.script"}, {"PC_FM_WAV", "/out/fm.wav"}}, error, host);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(pc::checkWritesSpareInput(*c, {{3, "snap", "/out/shot.bmp"}, {4, "memory", "/out/mem.txt"}}, host), "");
    // The first write is harmless, so the line must quote the second one, with its own script line
    // number 7.
    EXPECT_EQ(pc::checkWritesSpareInput(*c, {{3, "snap", "/out/shot.bmp"}, {7, "memory", "/out/run.script"}}, host),
              "pc: PC_INPUT line 7: 'memory /out/run.script' names the input script (PC_INPUT); a capture never "
              "overwrites it");
    // Points each capture field in turn at the script, on a fresh copy so that no earlier clash
    // remains.
    for (auto field : {&pc::MachineConfig::textDump, &pc::MachineConfig::dacWav, &pc::MachineConfig::fmWav,
                       &pc::MachineConfig::videoFile}) {
        pc::MachineConfig over = *c;
        over.*field = "/out/run.script";
        // Only the tail is compared, because the line starts with a different variable for each
        // field.
        EXPECT_NE(pc::checkWritesSpareInput(over, {}, host).find("='/out/run.script' names the input script"),
                  std::string::npos);
    }
    // Without a script nothing is read as input.
    pc::MachineConfig none;
    none.dacWav = "/out/run.script";
    EXPECT_EQ(pc::checkWritesSpareInput(none, {{1, "snap", "/out/run.script"}}, host), "");
}

}  // namespace
