// The programs as a user starts them from a shell: --help and --version, and a
// standard input that ends while a text-mode program waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Every file of drive C: with its bytes, folders as empty entries.
std::map<std::string, std::string> snapshot(const e2e::Folder& f) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(f.path())) {
        std::string name = fs::relative(e.path(), f.path()).string();
        files[name] = e.is_regular_file() ? e2e::readFile(e.path().string()) : "<folder>";
    }
    return files;
}

// A folder with something for every program to read, convert or change.
void fillFolder(const e2e::Folder& f) {
    f.write("korvanda.cfg", fixtures::defaultSettings());
    f.write("texty.def", std::string(120, 'a'));
    f.write("MENU.PAL", "1 2 3\r\n");
    f.write("INTRO/logo.obr", fixtures::solidObr(2, 2, 1));
    f.write("INTRO.ssv", "INTRO\r\nSHOW PICTURES\r\n");
    std::string pcx(128, '\0');
    pcx[3] = 8;
    pcx[65] = 1;
    pcx[66] = 1;
    f.write("PIC.PCX", pcx + "\x07");
}

const char* const kPrograms[] = {"frontend", "pcx2obr", "pal2ssp", "ssvmaker", "textdef"};

TEST(CommandLine, HelpAndVersionSayWhatTheProgramIsAndChangeNothing) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        e2e::Folder f;
        fillFolder(f);
        auto before = snapshot(f);
        auto help = e2e::run(f, program, {"--help"}, "");
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program, 0), 0u) << help.out;
        for (const char* part : {"Folder:", "Exit codes:", "PC_DRIVE_C"})
            EXPECT_NE(help.out.find(part), std::string::npos) << part;
        EXPECT_TRUE(help.err.empty()) << help.err;
        auto version = e2e::run(f, program, {"--version"}, "");
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out.rfind(std::string(program) + " (KORVANDA) ", 0), 0u) << version.out;
        EXPECT_EQ(snapshot(f), before);
    }
}

TEST(CommandLine, OtherArgumentsAreTheProgramsOwn) {
    e2e::Folder f;
    f.write("A.PAL", "1 2 3\r\n");
    // pal2ssp takes no arguments: "--helpme" is not a question, the run converts.
    EXPECT_EQ(e2e::run(f, "pal2ssp", {"--helpme"}, "").exitCode, 0);
    EXPECT_TRUE(f.exists("A.ssp"));
    // --help beside another argument is not the question either.
    auto r = e2e::run(f, "ssvmaker", {"--help", "x"}, "");
    EXPECT_NE(r.out.find("Adresar s obrazky musi existovat !!!"), std::string::npos) << r.out;
}

// Standard input at its end, or ending after some keys: the program ends with one
// line on standard error and exit code 3, and leaves every file as it was.
TEST(CommandLine, EndOfStandardInputEndsTextModePrograms) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> args;
        std::string input;
        bool withOldFiles;
    } cases[] = {
        {"textdef, nothing typed", "textdef", {}, "", true},
        {"textdef, nothing typed, no texty.def yet", "textdef", {}, "", false},
        {"textdef, the long text typed", "textdef", {}, "dlouhy text\r", false},
        {"textdef, the long text typed, texty.def there", "textdef", {}, "dlouhy text\rkratky", true},
        {"ssvmaker, nothing typed", "ssvmaker", {"INTRO"}, "", true},
        {"ssvmaker, nothing typed, no script yet", "ssvmaker", {"INTRO"}, "", false},
        {"ssvmaker, in the middle of a picture",
         "ssvmaker",
         {"INTRO"},
         "4"
         "1logo\r12",
         true},
        {"ssvmaker, commands chosen, no script yet", "ssvmaker", {"INTRO"}, "45", false},
        {"setup program, nothing typed", "frontend", {"/s"}, "", true},
        {"setup program, a value changed", "frontend", {"/s"}, "\r\x1b[B\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Folder f;
        f.write("INTRO/logo.obr", fixtures::solidObr(2, 2, 1));
        f.write("korvanda.cfg", fixtures::defaultSettings());
        if (c.withOldFiles) {
            f.write("texty.def", std::string(120, 'a'));
            f.write("INTRO.ssv", "INTRO\r\nSHOW PICTURES\r\n");
        }
        auto before = snapshot(f);
        auto r = e2e::runWithInput(f, c.program, c.args, c.input);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.err, "pc: standard input ended\n");
        EXPECT_EQ(snapshot(f), before);
    }
}

// As on a desktop without a sound device: a display is named (none answers) and SDL's
// audio driver has no device. Programs that make no sound open neither.
const std::map<std::string, std::string> kDesktopWithoutSound = {
    {"PC_DISPLAY", ""}, {"PC_AUDIO", ""}, {"PC_TEXT", ""}, {"DISPLAY", ":97"}, {"SDL_AUDIODRIVER", "alsa"}};

TEST(CommandLine, ToolsThatMakeNoSoundPrintNothing) {
    e2e::Folder f;
    fillFolder(f);
    for (const char* tool : {"pcx2obr", "pal2ssp"}) {
        auto r = e2e::run(f, tool, {}, "", kDesktopWithoutSound);
        EXPECT_EQ(r.exitCode, 0) << tool;
        EXPECT_EQ(r.out + r.err, "") << tool;
    }
    EXPECT_TRUE(f.exists("PIC.obr"));
    EXPECT_TRUE(f.exists("MENU.ssp"));
}

TEST(CommandLine, AMissingAudioDeviceIsToldOnceInOneLine) {
    e2e::Folder f;
    f.write("INTRO/logo.obr", fixtures::solidObr(2, 2, 1));
    auto env = kDesktopWithoutSound;
    env["PC_AUDIO"] = "1";
    env["PC_DISPLAY"] = "headless";
    // Two beeps of ssvmaker's "show pictures" and "clear picture".
    auto r = e2e::run(f, "ssvmaker", {"INTRO"}, "key 4\nwait 5\nkey 5\nwait 5\nkey 0\n", env);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.rfind("pc: no audio device (", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("); the sound is not heard\n"), std::string::npos) << r.err;
}

TEST(CommandLine, TheFrontEndWithoutItsDataSaysWhereTheDemoLives) {
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {}, "wait 1\n");
    std::string demo = fs::weakly_canonical(e2e::demoFolder()).string();
    std::string line = "frontend: " + f.path() + " has no GRAFIKA folder; the demo data lives in " + demo + "\n";
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err << "expected: " << line;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "and the script's end: " << r.err;
    // The setup program needs no pictures: no word of them.
    auto setup = e2e::run(f, "frontend", {"/s"}, "wait 1\n");
    EXPECT_EQ(setup.err.find("GRAFIKA"), std::string::npos) << setup.err;
}

TEST(CommandLine, AWindowWithoutADisplayIsToldInOneLineAndTheRunGoesOnHeadless) {
    e2e::Folder f;
    fs::copy(e2e::demoFolder(), f.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto r = e2e::run(f, "frontend", {}, "wait 30\nkey F10\nwait 5\n", {{"PC_DISPLAY", "window"}, {"DISPLAY", ":97"}});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err.rfind("pc: no display can be opened (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("); running headless\npc: input script ended\n"), std::string::npos) << r.err;
    EXPECT_TRUE(f.exists("ss00000.bmp"));
}

TEST(CommandLine, TypedInputOnAPipeStillWorks) {
    e2e::Folder f;
    auto r = e2e::runWithInput(f, "textdef", {}, "Dlouhy\rKratky\r");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string def = f.read("texty.def");
    ASSERT_EQ(def.size(), 120u);
    EXPECT_EQ(def.substr(0, 7), std::string("Dlouhy\0", 7));
    EXPECT_EQ(def.substr(80, 7), std::string("Kratky\0", 7));
}

}  // namespace
