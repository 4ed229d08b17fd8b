// How the front end ends when it is asked to from outside: the window's close button
// (SDL's quit event in the window host, under SDL's dummy video driver) and the
// signals SIGTERM, SIGINT and SIGHUP to a running process. Each ends it as its own
// quit does: the settings of that run and the screenshot counter are written, exit 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace {

constexpr size_t kCfgSounds = 7;
constexpr size_t kCfgCounter = 18;  // two bytes, high first

int counterOf(const std::string& cfg) { return (uint8_t(cfg[kCfgCounter]) << 8) | uint8_t(cfg[kCfgCounter + 1]); }

// Into the menus, sounds switched off with F2, a screenshot, then a long wait.
const char* const kMenuScript =
    "wait 40\nkey F2\nwait 2\nkey F10\nwait 2\nsnap ready.bmp\nwait 10000000\nsnap never.bmp\n";
// The setup program (a key typed before its list is drawn is dropped): the screenshot
// counter of the first section one step on (256).
const char* const kSetupScript =
    "wait 14\nkey Enter\nwait 1\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
    "key Down\nkey Down\nwait 2\nkey Enter\nwait 2\nkey Esc\nwait 2\nsnap ready.txt\nwait 10000000\nsnap never.bmp\n";

void expectMenuRunSaved(const e2e::Folder& f, const e2e::Run& r, const std::string& label) {
    EXPECT_EQ(r.exitCode, 0) << label << r.err;
    EXPECT_NE(r.out.find("Konec programu ..."), std::string::npos) << label;
    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u) << label;
    EXPECT_EQ(cfg[kCfgSounds], 0) << label << ": sounds switched off";
    EXPECT_EQ(counterOf(cfg), 1) << label << ": the next screenshot number";
    EXPECT_TRUE(f.exists("ss00000.bmp")) << label;
}

void expectSetupRunSaved(const e2e::Folder& f, const e2e::Run& r, const std::string& label) {
    EXPECT_EQ(r.exitCode, 0) << label << r.err;
    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u) << label;
    EXPECT_EQ(counterOf(cfg), 256) << label;
}

// Waits until the script has reached its snap (the program is in its loop), without
// a time limit of its own: ctest's timeout ends a test that hangs.
void waitForFile(const e2e::Folder& f, const std::string& name) {
    while (!f.exists(name)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

TEST(Ending, TheWindowsCloseButtonEndsTheMenusAsTheQuitItemDoes) {
    e2e::Folder f;
    f.write("korvanda.cfg", fixtures::defaultSettings());
    auto r = e2e::run(f, "close_probe", {}, kMenuScript,
                      {{"PC_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"}, {"PROBE_CLOSE_TICK", "80"}});
    expectMenuRunSaved(f, r, "close button in the menus");
}

TEST(Ending, TheWindowsCloseButtonEndsTheSetupProgramAsItsEndItemDoes) {
    e2e::Folder f;
    f.write("korvanda.cfg", fixtures::defaultSettings());
    // The setup program's window is the text window.
    auto r = e2e::run(
        f, "close_probe", {"/s"}, kSetupScript,
        {{"PC_DISPLAY", "window"}, {"PC_TEXT", "window"}, {"SDL_VIDEODRIVER", "dummy"}, {"PROBE_CLOSE_TICK", "40"}});
    expectSetupRunSaved(f, r, "close button in the setup program");
}

TEST(Ending, SignalsEndTheMenusAsTheQuitItemDoes) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string label = std::string("signal ") + std::to_string(sig);
        e2e::Folder f;
        f.write("korvanda.cfg", fixtures::defaultSettings());
        auto started = e2e::start(f, "frontend", {}, kMenuScript);
        ASSERT_GT(started.pid, 0);
        waitForFile(f, "ready.bmp");
        kill(started.pid, sig);
        expectMenuRunSaved(f, e2e::finish(started), label);
    }
}

TEST(Ending, SignalsEndTheSetupProgramAsItsEndItemDoes) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string label = std::string("signal ") + std::to_string(sig);
        e2e::Folder f;
        f.write("korvanda.cfg", fixtures::defaultSettings());
        // On the real clock: on the virtual one the setup program's long wait for a key
        // passes at once. The keys wait longer for the list, which a loaded machine may
        // draw late (a key typed before it is dropped).
        std::string script = std::string(kSetupScript).replace(0, 8, "wait 60\n");
        auto started = e2e::start(f, "frontend", {"/s"}, script, {{"PC_CLOCK", "real"}});
        ASSERT_GT(started.pid, 0);
        waitForFile(f, "ready.txt");
        kill(started.pid, sig);
        expectSetupRunSaved(f, e2e::finish(started), label);
    }
}
