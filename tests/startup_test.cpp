// The front end's start-up: the settings file and the memory checks.
#include <gtest/gtest.h>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace {

// Leaves the program through whatever screen it reaches.
const char* kQuitScript = "wait 2\nkey Esc\nwait 20\nkey Esc\nwait 20\nkey Esc\n";

}  // namespace

// With no settings file in the folder, a run that goes in and straight out must leave one behind.
// The exact match on the output also proves that neither a memory report nor any other line was
// printed between the start and the normal end.
TEST(Startup, EmptyFolderGetsTheDefaultSettingsFile) {
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {}, kQuitScript);
    EXPECT_EQ(r.out, "■ Inicializace ...\nKonec programu ...\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    EXPECT_EQ(cfg[0], 2);
    EXPECT_EQ(cfg[3], 16);
    // 200 does not fit a signed char, where it would read back as -56 and never equal the int 200,
    // hence the cast; the other values checked here are small enough without it.
    EXPECT_EQ(uint8_t(cfg[4]), 200);
    EXPECT_EQ(cfg[16], 5);
    EXPECT_EQ(cfg[17], 1);
    for (int i = 20; i < 148; ++i) EXPECT_EQ(cfg[size_t(i)], 0) << i;   // key bindings
    for (int i = 157; i < 196; ++i) EXPECT_EQ(cfg[size_t(i)], 0) << i;  // mouse, joystick, calibration
    EXPECT_EQ(cfg[210], 1);
    EXPECT_FALSE(f.exists("korvanda.$$$"));
}

// An empty file, one a byte short and one a byte long: the length alone must be enough to reject
// each. The filler byte 7 differs from the defaults looked at afterwards (2 at offset 0, 1 at
// offset 7), so a file that was kept, cut or padded would show.
TEST(Startup, DamagedSettingsFileIsReplacedByTheDefaults) {
    std::string defaults = fixtures::defaultSettings();
    ASSERT_EQ(defaults.size(), 222u);
    for (size_t size : {0u, 221u, 223u}) {
        e2e::Folder f;
        f.write("korvanda.cfg", std::string(size, '\x07'));
        e2e::run(f, "frontend", {}, kQuitScript);
        std::string cfg = f.read("korvanda.cfg");
        ASSERT_EQ(cfg.size(), 222u) << size;
        EXPECT_EQ(cfg[0], 2) << size;
        EXPECT_EQ(cfg[7], 1) << size;
    }
}

// The length is right here, so the file is accepted and its values are corrected one by one. The
// result is read from the file as it stands after the run, which therefore has to be written back
// with the corrected bytes.
TEST(Startup, FlagBytesOtherThanOneLoadAsFalse) {
    std::string cfg = fixtures::defaultSettings();
    cfg[5] = 2;       // colourDisplay
    cfg[8] = '\xFF';  // musicEnabled
    cfg[3] = 40;      // windowGranularityShift beyond 31
    e2e::Folder f;
    f.write("korvanda.cfg", cfg);
    e2e::run(f, "frontend", {}, kQuitScript);
    std::string after = f.read("korvanda.cfg");
    ASSERT_EQ(after.size(), 222u);
    EXPECT_EQ(after[5], 0);
    EXPECT_EQ(after[8], 0);
    // Limited, not masked: 40 & 31 would give 8.
    EXPECT_EQ(after[3], 31);
}

// Each limit is tested from both sides, with one machine variable changed at a time: 376 kB of
// conventional memory is refused for VESA, 377 kB is enough. A change to a limit must move both
// rows of its pair and the figure in the message.
TEST(Startup, MemoryChecksAndTheirReports) {
    std::string vgaCfg = fixtures::defaultSettings();
    vgaCfg[0] = 1;
    struct Case {
        bool vga;
        std::map<std::string, std::string> env;
        const char* firstLine;  // nullptr: the checks pass
    };
    // Rows with false write no settings file and so run on the defaults, whose first byte is 2;
    // rows with true start from the file with 1 there. The last two rows show that a missing XMS
    // driver gives the same message in both modes.
    const Case cases[] = {
        {false, {{"PC_CONV_KB", "376"}}, "!Err2: Nedostatek konvenci pameti pro SVGA rezim (376 kB)!"},
        {false, {{"PC_CONV_KB", "377"}}, nullptr},
        {false, {{"PC_CONV_BLOCK_KB", "250"}}, "!Err3: Nedostatek konvenci pameti pro 4 bloky obrazovky SVGA (250 kB)!"},
        {false, {{"PC_CONV_BLOCK_KB", "251"}}, nullptr},
        {false, {{"PC_XMS_KB", "2848"}}, "!Err6: Nedostatek pameti XMS pro SVGA rezim (2848 kB)!"},
        {false, {{"PC_XMS_KB", "2849"}}, nullptr},
        {false, {{"PC_XMS_BLOCK_KB", "256"}}, "!Err7: Nenalezen blok pameti XMS alespon 256 kB!"},
        {false, {{"PC_XMS_BLOCK_KB", "257"}}, nullptr},
        {true, {{"PC_CONV_KB", "189"}}, "!Err0: Nedostatek konvenci pameti pro VGA rezim (189 kB)!"},
        {true, {{"PC_CONV_KB", "190"}}, nullptr},
        {true, {{"PC_CONV_BLOCK_KB", "62"}}, "!Err1: Nedostatek konvenci pameti pro blok obrazovky VGA (62 kB)!"},
        {true, {{"PC_CONV_BLOCK_KB", "63"}}, nullptr},
        {true, {{"PC_XMS_KB", "736"}}, "!Err5: Nedostatek pameti XMS pro VGA rezim (736 kB)!"},
        {true, {{"PC_XMS_KB", "737"}}, nullptr},
        {true, {{"PC_XMS_BLOCK_KB", "64"}}, "!Err8: Nenalezen blok pameti XMS alespon 64 kB!"},
        {true, {{"PC_XMS_BLOCK_KB", "65"}}, nullptr},
        {false, {{"PC_XMS_KB", "none"}}, "!Err4: Neni nainstalovan ovladac pameti XMS !!"},
        {true, {{"PC_XMS_KB", "none"}}, "!Err4: Neni nainstalovan ovladac pameti XMS !!"},
    };
    for (const Case& c : cases) {
        e2e::Folder f;
        if (c.vga) f.write("korvanda.cfg", vgaCfg);
        auto r = e2e::run(f, "frontend", {}, kQuitScript, c.env);
        // Only the first variable goes into the label, which is enough while every row sets
        // exactly one; an empty map would make begin() invalid here.
        std::string label = (c.vga ? "VGA " : "VESA ") + c.env.begin()->first + "=" + c.env.begin()->second;
        if (c.firstLine) {
            EXPECT_EQ(r.exitCode, 2) << label;
            // The line breaks on both sides make this a match of the whole line, which also has to
            // come after the first line of output.
            EXPECT_NE(r.out.find(std::string("\n") + c.firstLine + "\n"), std::string::npos) << label << "\n" << r.out;
        } else {
            // Passing the checks is all that matters here, so any exit code but the 2 of a failed
            // check will do.
            EXPECT_NE(r.exitCode, 2) << label << "\n" << r.out;
            EXPECT_EQ(r.out.find("!Err"), std::string::npos) << label << "\n" << r.out;
        }
    }
}

// Both conventional figures are too low here (300 is not above 376, 100 not above 250), yet only
// the first failure is reported. The message carries the limit, 376 kB, while the lines below it
// carry what the machine has.
TEST(Startup, ReportShowsTheMemoryFigures) {
    e2e::Folder f;
    auto r = e2e::run(
        f, "frontend", {}, kQuitScript,
        {{"PC_CONV_KB", "300"}, {"PC_CONV_BLOCK_KB", "100"}, {"PC_XMS_KB", "5000"}, {"PC_XMS_BLOCK_KB", "1000"}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out,
              "■ Inicializace ...\n"
              "!Err2: Nedostatek konvenci pameti pro SVGA rezim (376 kB)!\n"
              " MemAvail: 300 kB\n"
              " MaxAvail: 100 kB\n"
              " XMSAvail: 5000 kB\n"
              " XMSBlock: 1000 kB\n");
}

// The switch is taken in either case of the letter, and the driver check still comes first.
// Without a driver the two XMS figures are question marks, not zeros; the 580 kB are what the
// machine offers when no variable limits it.
TEST(Startup, NoXmsDriverStopsTheSetupProgramToo) {
    for (const char* arg : {"/s", "/S"}) {
        e2e::Folder f;
        auto r = e2e::run(f, "frontend", {arg}, kQuitScript, {{"PC_XMS_KB", "none"}});
        EXPECT_EQ(r.exitCode, 2) << arg;
        EXPECT_EQ(r.out,
                  "■ Inicializace ...\n"
                  "!Err4: Neni nainstalovan ovladac pameti XMS !!\n"
                  " MemAvail: 580 kB\n"
                  " MaxAvail: 580 kB\n"
                  " XMSAvail: ??? kB\n"
                  " XMSBlock: ??? kB\n")
            << arg;
    }
}

// A bad variable ends the run with 1, not the 2 of the memory checks. Empty output and no settings
// file show that the program itself never began, and the error text must name the variable at
// fault.
TEST(Startup, MachineVariableErrorsStopBeforeTheProgram) {
    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{{"PC_CONV_KB", "lots"},
                                                                               {"PC_SB", "220 5"},
                                                                               {"PC_CLOCK", "fast"},
                                                                               {"PC_VESA_GRAN_KB", "3"},
                                                                               {"PC_TIME", "25:00:00"},
                                                                               {"PC_MOUSE", "yes"}}) {
        e2e::Folder f;
        auto r = e2e::run(f, "frontend", {}, kQuitScript, {{name, value}});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << name;
        EXPECT_FALSE(f.exists("korvanda.cfg")) << name;
    }
    // The input script is checked in a similar way: its first line is valid, the key name in the
    // second is not, and the error gives the line number counted from 1.
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {}, "wait 1\nkey Bogus\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}
