// Writes on drive C: against links planted in the folder, programs that run at the
// same time, kill -9 during a screenshot and a disk that fills up during one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kVesaShot = 256794, kVgaShot = 64794;
constexpr size_t kCfgCounter = 18;  // two bytes, high first

// A 2 x 1 PCX picture of the colours 1 and 2.
std::string smallPcx() {
    std::string f(128, '\0');
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[8] = 1;   // Xmax
    f[65] = 1;  // planes
    f[66] = 2;  // bytes per line
    f += "\x01\x02";
    return f;
}

// The names in a folder that start with `prefix`.
std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    return out;
}

std::vector<std::string> temporariesIn(const e2e::Folder& f) { return namesIn(f.path(), ".korvanda-"); }

// A screenshot as F10 writes it: the size its header gives, the file's own size.
bool wholeScreenshot(const std::string& bytes) {
    if (bytes.size() != kVesaShot && bytes.size() != kVgaShot) return false;
    if (bytes.substr(0, 2) != "BM" || fixtures::le(bytes, 2, 4) != bytes.size()) return false;
    return bool(fixtures::readBmp(bytes));
}

void writeHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string repeated(const std::string& lines, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += lines;
    return out;
}

}  // namespace

// ====================================================================== links

// A link planted on the drive never carries a write out of it: the file outside stays
// as it was, and where the link stands in the way of a write the program says so.
TEST(LinksOnTheDrive, NoWriteGoesThroughOne) {
    struct Case {
        const char* name;
        const char* link;    // on drive C:, to the file outside
        bool outsideExists;  // false: the link leads nowhere
        const char* program;
        std::vector<std::string> args;
        std::string script;
        int exitCode;
        bool told;                // standard error names the link
        const char* madeInstead;  // a file the program writes instead, or ""
    } cases[] = {
        {"the settings' old temporary name",
         "korvanda.$$$",
         true,
         "frontend",
         {},
         "wait 30\nkey Esc\n",
         0,
         false,
         "korvanda.cfg"},
        {"the settings file", "korvanda.cfg", true, "frontend", {}, "wait 30\nkey Esc\n", 4, true, ""},
        {"a screenshot's number, leading nowhere",
         "ss00000.bmp",
         false,
         "frontend",
         {},
         "wait 30\nkey F10\nwait 3\nkey Esc\n",
         0,
         true,
         "ss00001.bmp"},
        {"texty.def", "texty.def", true, "textdef", {}, "text a\nkey Enter\ntext b\nkey Enter\n", 1, true, ""},
        {"a video script", "INTRO.ssv", true, "ssvmaker", {"INTRO"}, "key 4\nkey 0\n", 0, true, ""},
        {"pcx2obr's old temporary name", "PIC.$$$", true, "pcx2obr", {}, "", 0, false, "PIC.obr"},
        {"a picture pcx2obr writes", "PIC.obr", true, "pcx2obr", {}, "", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        f.write("PIC.pcx", smallPcx());
        const std::string outside = f.beside("outside");
        if (c.outsideExists) writeHostFile(outside, "OUTSIDE");
        fs::create_symlink(outside, f.file(c.link));
        auto r = e2e::run(f, c.program, c.args, c.script);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.outsideExists) {
            EXPECT_EQ(e2e::readFile(outside), "OUTSIDE");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        }
        EXPECT_TRUE(fs::is_symlink(f.file(c.link)));
        const std::string line = std::string(c.link) + " is a symbolic link: not written through it\n";
        EXPECT_EQ(r.err.find(line) != std::string::npos, c.told) << r.err;
        if (*c.madeInstead) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.file(c.madeInstead))));
        }
        EXPECT_TRUE(temporariesIn(f).empty());
    }
}

// Reads follow a link only to a file of the drive: a picture reached through a link
// that leads out is not there for pcx2obr, one linked within the drive is converted.
TEST(LinksOnTheDrive, ReadsFollowOnlyLinksThatStayOnIt) {
    e2e::Folder f;
    fs::create_directory(f.file("PICS"));
    f.write("PICS/real.pcx", smallPcx());
    writeHostFile(f.beside("outside.pcx"), smallPcx());
    fs::create_symlink("PICS/real.pcx", f.file("INSIDE.pcx"));
    fs::create_symlink(f.beside("outside.pcx"), f.file("OUT.pcx"));
    fs::create_symlink(f.beside(""), f.file("UP"));  // a folder link out of the drive
    auto r = e2e::run(f, "pcx2obr", {}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(f.exists("INSIDE.obr"));
    EXPECT_FALSE(f.exists("OUT.obr"));
    // Nor is anything written through the folder link.
    r = e2e::run(f, "ssvmaker", {"UP"}, "key 0\n");
    EXPECT_FALSE(fs::exists(f.beside("UP.ssv")));
}

// ====================================================================== two programs at once

// Two front ends started together, twenty F10s each: forty pictures, every one whole,
// none written over another.
TEST(TwoAtOnce, FrontEndsKeepEveryScreenshot) {
    const std::string script = "wait 30\n" + repeated("key F10\n", 20) + "key Esc\n";
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        e2e::Folder f;
        std::vector<e2e::Started> runs;
        for (int k = 0; k < 2; ++k) runs.push_back(e2e::startAlongside(f, k, "frontend", {}, script));
        for (auto& run : runs) EXPECT_EQ(e2e::finish(run).exitCode, 0);
        auto shots = namesIn(f.path(), "ss");
        EXPECT_EQ(shots.size(), 40u);
        for (const auto& name : shots) EXPECT_TRUE(wholeScreenshot(f.read(name))) << name;
        EXPECT_TRUE(temporariesIn(f).empty());
    }
}

// Two textdefs that both opened texty.def before either wrote: two records, the old
// ones kept.
TEST(TwoAtOnce, TextdefsAppendTwoRecords) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "texty.def with a record" : "no texty.def");
        e2e::Folder f;
        const std::string old(120, 'o');
        if (existing) f.write("texty.def", old);
        std::vector<e2e::Started> runs;
        for (int k = 0; k < 2; ++k) {
            std::string text = "wait 100\ntext long " + std::to_string(k) + "\nkey Enter\ntext short\nkey Enter\n";
            runs.push_back(e2e::startAlongside(f, k, "textdef", {}, text));
        }
        for (auto& run : runs) EXPECT_EQ(e2e::finish(run).exitCode, 0);
        std::string def = f.read("texty.def");
        const size_t base = existing ? 120 : 0;
        ASSERT_EQ(def.size(), base + 240);
        EXPECT_EQ(def.substr(0, base), old.substr(0, base));
        std::set<std::string> longTexts{def.substr(base, 6), def.substr(base + 120, 6)};
        EXPECT_EQ(longTexts, (std::set<std::string>{"long 0", "long 1"}));
    }
}

// Two ssvmakers writing one script: the one that ends last leaves its script whole.
TEST(TwoAtOnce, SsvmakersLeaveOneWholeScript) {
    // Scripts of different lengths, each command written as it is chosen.
    auto commands = [](int k) {
        return "wait 20\n" + repeated("key 6\ntext " + std::to_string(k) + "\nkey Enter\n", 200 - 80 * k) + "key 0\n";
    };
    std::vector<std::string> alone;
    for (int k = 0; k < 2; ++k) {
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        ASSERT_EQ(e2e::run(f, "ssvmaker", {"INTRO"}, commands(k)).exitCode, 0);
        alone.push_back(f.read("INTRO.ssv"));
    }
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        f.write("INTRO.ssv", "INTRO\r\nSHOW PICTURES\r\n");
        std::vector<e2e::Started> runs;
        for (int k = 0; k < 2; ++k) runs.push_back(e2e::startAlongside(f, k, "ssvmaker", {"INTRO"}, commands(k)));
        for (auto& run : runs) EXPECT_EQ(e2e::finish(run).exitCode, 0);
        std::string ssv = f.read("INTRO.ssv");
        EXPECT_TRUE(ssv == alone[0] || ssv == alone[1]) << ssv.size() << " bytes";
        EXPECT_TRUE(temporariesIn(f).empty());
    }
}

// Four front ends quitting together while a reader looks at korvanda.cfg as fast as it
// can: it is never short, never missing.
TEST(TwoAtOnce, ASettingsFileIsNeverSeenShort) {
    e2e::Folder f;
    f.write("korvanda.cfg", fixtures::defaultSettings());
    for (int trial = 0; trial < 5; ++trial) {
        std::vector<e2e::Started> runs;
        for (int k = 0; k < 4; ++k) runs.push_back(e2e::startAlongside(f, k, "frontend", {}, "wait 2\nkey Esc\n"));
        size_t reads = 0, bad = 0;
        std::vector<bool> done(runs.size(), false);
        for (size_t left = runs.size(); left > 0;) {
            std::string cfg = f.read("korvanda.cfg");
            ++reads;
            if (cfg.size() != 222) ++bad;
            for (size_t k = 0; k < runs.size(); ++k) {
                if (done[k] || ::waitpid(runs[k].pid, nullptr, WNOHANG) != runs[k].pid) continue;
                done[k] = true;
                --left;
            }
        }
        EXPECT_EQ(bad, 0u) << "of " << reads << " reads";
    }
    EXPECT_TRUE(temporariesIn(f).empty());
}

// ====================================================================== kill -9 and a full disk

// kill -9 at random moments of a run of F10s: no screenshot is left empty or in part,
// and the next start removes what the killed run had under way.
TEST(ScreenshotsWholeOrNot, AKillLeavesNoPartOfOne) {
    const std::string script = "wait 20\n" + repeated("key F10\n", 40) + "key Esc\n";
    std::mt19937 random(29);
    std::uniform_int_distribution<int> moment(20, 160);
    constexpr int kTrials = 24, kTogether = 8;
    int shots = 0;
    for (int trial = 0; trial < kTrials; trial += kTogether) {
        std::vector<std::unique_ptr<e2e::Folder>> folders;
        std::vector<e2e::Started> runs;
        for (int k = 0; k < kTogether; ++k) {
            folders.push_back(std::make_unique<e2e::Folder>());
            runs.push_back(e2e::start(*folders.back(), "frontend", {}, script));
        }
        for (int k = 0; k < kTogether; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(moment(random) / kTogether));
            ::kill(runs[size_t(k)].pid, SIGKILL);
        }
        for (int k = 0; k < kTogether; ++k) {
            e2e::finish(runs[size_t(k)]);
            const e2e::Folder& f = *folders[size_t(k)];
            for (const auto& name : namesIn(f.path(), "ss")) {
                EXPECT_TRUE(wholeScreenshot(f.read(name))) << "trial " << trial + k << ": " << name;
                ++shots;
            }
            EXPECT_EQ(e2e::run(f, "frontend", {}, "wait 1\n").exitCode, 3);
            EXPECT_TRUE(temporariesIn(f).empty()) << "trial " << trial + k;
        }
    }
    std::cout << "whole screenshots left by killed runs: " << shots << "\n";
}

// A screenshot that does not fit: one line says so, nothing of it is left, the run goes
// on (the next F10, of the smaller VGA picture, fits) and the quit saves the settings.
TEST(ScreenshotsWholeOrNot, AFullDiskLeavesNoneAndTheRunGoesOn) {
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {}, "wait 30\nkey F10\nwait 3\nkey F5\nwait 10\nkey F10\nwait 3\nkey Esc\n",
                      {{"PC_DISK_FREE_KB", "100"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("frontend: the screenshot was not saved: the disk is full\n"), std::string::npos) << r.err;
    EXPECT_EQ(namesIn(f.path(), "ss"), std::vector<std::string>{"ss00000.bmp"});
    EXPECT_EQ(f.read("ss00000.bmp").size(), kVgaShot);
    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    EXPECT_EQ(cfg[kCfgCounter + 1], 1);
    EXPECT_TRUE(temporariesIn(f).empty());
}
