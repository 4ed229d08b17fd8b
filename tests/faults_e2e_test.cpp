// The programs under bad input and faults: out-of-range machine variables, input
// scripts that are no file or hold control bytes, a full disk (the drive C: limit and
// a small tmpfs), read-only folders and files, a file deleted while open, a kill
// during a settings save, and the mode switch where its blocks no longer fit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;
using fixtures::defaultSettings;
using fixtures::settingsWith;

namespace {

constexpr size_t kColourDisplay = 5;  // a flag: 2 loads as false and is saved as 0

size_t lineCount(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

void writeHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fills what room a file system has left with one file.
void fillHostFileSystem(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(512, 'F');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    for (char c = 'F'; std::fwrite(&c, 1, 1, f) == 1;) {
    }
    std::fclose(f);
}

bool haveDemo() { return fs::is_directory(e2e::demoFolder() + "/GRAFIKA"); }

// Where the test runs as root, permissions only count for another user.
struct Unprivileged {
    Unprivileged() {
        if (!e2e::canRunUnprivileged()) skip = "root, and no setpriv to run as nobody";
    }
    std::string skip;
};

}  // namespace

// ====================================================================== mode switch

// F5 where the other mode's blocks no longer fit (sounds loaded since, or a heap of
// small blocks) goes back to VGA and the program goes on; it used to draw into a
// missing buffer.
TEST(ModeSwitch, WhereTheBlocksNoLongerFitItGoesBackToVga) {
    if (!haveDemo()) GTEST_SKIP() << "no demo folder at " << e2e::demoFolder();
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* script;
    } cases[] = {
        {"the cars screen's sounds",
         {},
         "wait 30\nkey F5\nwait 20\nkey Down\nwait 5\nkey Enter\nwait 20\nkey Esc\nwait 20\nkey F5\n"},
        {"a small largest block",
         {{"PC_CONV_KB", "450"}, {"PC_CONV_BLOCK_KB", "300"}},
         "wait 30\nkey F5\nwait 20\nkey F5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Folder f;
        fs::copy(e2e::demoFolder(), f.path(), fs::copy_options::recursive);
        std::string script = std::string(c.script) + "wait 20\nsnap " + f.beside("after.bmp") +
                             "\nkey Down\nwait 5\nsnap " + f.beside("moved.bmp") + "\nkey Esc\nwait 40\n";
        auto r = e2e::run(f, "frontend", {}, script, c.env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto after = fixtures::readBmp(f.readBeside("after.bmp"));
        auto moved = fixtures::readBmp(f.readBeside("moved.bmp"));
        ASSERT_TRUE(after);
        ASSERT_TRUE(moved);
        EXPECT_EQ(after.width, 320);
        EXPECT_NE(after.pixels, moved.pixels);  // the menu still draws
    }
}

// ====================================================================== music cut off

// The menu music cut off in its events (a broken download), right after a note starts:
// the FM chip falls silent where the file ends and stays so. (What the memory behind
// the file would have played is shown by FmDriver.SongCutOffEndsWhereItsBlockEnds.)
TEST(CutMusic, ASongCutOffInItsEventsFallsSilentWhereItsFileEnds) {
    if (!haveDemo()) GTEST_SKIP() << "no demo folder at " << e2e::demoFolder();
    e2e::Folder f;
    fs::copy(e2e::demoFolder(), f.path(), fs::copy_options::recursive);
    // Cut right after the first note that starts: it would sound on for ever.
    std::string song = f.read("hlmenu.cmf");
    auto music = size_t(fixtures::le(song, 0x08, 2));
    size_t cut = music;
    while (cut + 2 < song.size() && !((uint8_t(song[cut]) & 0xF0) == 0x90 && uint8_t(song[cut + 1]) < 0x80 &&
                                      uint8_t(song[cut + 2]) > 0 && uint8_t(song[cut + 2]) < 0x80))
        ++cut;
    ASSERT_LT(cut + 3, song.size());
    f.write("hlmenu.cmf", song.substr(0, cut + 3));
    auto r = e2e::run(f, "frontend", {}, "wait 600\nkey Esc\nwait 40\n", {{"PC_FM_WAV", f.beside("fm.wav")}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto samples = fixtures::wavSamples(f.readBeside("fm.wav"));
    constexpr size_t kRate = 49716;
    ASSERT_GT(samples.size(), 30 * kRate);
    auto loudest = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(samples[i]));
        return peak;
    };
    EXPECT_GT(loudest(0, 30 * kRate), 1000);  // the intro's music and the start of the song
    EXPECT_LT(loudest(30 * kRate, samples.size()), 64) << "from 30 s on";
}

// ====================================================================== machine variables

// A value the hardware does not allow stops the machine before the program starts:
// one line naming the variable, its value and what is allowed, exit code 1.
TEST(MachineVariables, ValuesOutOfRangeStopBeforeTheStart) {
    struct Case {
        const char* name;
        const char* value;
        const char* allowed;  // a piece of the line
    } cases[] = {
        {"PC_SB", "220 5 5", "dma 0, 1 or 3"},
        {"PC_SB", "220 5 2", "dma 0, 1 or 3"},
        {"PC_SB", "20 5 1", "210 to 280"},
        {"PC_SB", "200 5 1", "210 to 280"},
        {"PC_SB", "290 5 1", "210 to 280"},
        {"PC_SB", "225 5 1", "steps of 10"},
        {"PC_SB", "220 4 1", "irq 2, 3, 5, 7 or 10"},
        {"PC_SB", "220 15 1", "irq 2, 3, 5, 7 or 10"},
        {"PC_CONV_KB", "617", "616"},
        {"PC_XMS_KB", "65536", "65535"},
        {"PC_VESA_GRAN_KB", "128", "power of two"},
        {"PC_SCALE", "0", "1 to 16"},
        {"PC_DISK_FREE_KB", "-1", "kB"},
        {"PC_TIME", "24:00:00", "HH:MM:SS"},
        {"PC_DAC_WAV", "/no/such/folder/dac.wav", "existing folder"},
        {"PC_TEXT_DUMP", "/tmp", "a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        e2e::Folder f;
        auto r = e2e::run(f, "frontend", {}, "wait 1\n", {{c.name, c.value}});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(std::string(c.name) + "='" + c.value + "'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.allowed), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(f.exists("korvanda.cfg"));
    }
    // The edges that are allowed.
    for (const char* sb : {"210 2 0", "280 10 3", "none"}) {
        e2e::Folder f;
        auto r = e2e::run(f, "frontend", {}, "wait 1\n", {{"PC_SB", sb}});
        EXPECT_EQ(r.exitCode, 3) << sb << ": " << r.err;
    }
}

// ====================================================================== input script

TEST(InputScriptFaults, AScriptThatIsNoReadableFileIsOneLine) {
    e2e::Folder f;
    fs::create_directory(f.beside("folder.script"));
    for (std::string path : {f.beside("folder.script"), f.beside("missing.script"), std::string("/dev/null")}) {
        auto r = e2e::run(f, "frontend", {}, "", {{"PC_INPUT", path}});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("PC_INPUT='" + path + "'"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// A control byte in a line is shown escaped, and a NUL does not cut the message.
TEST(InputScriptFaults, ControlBytesInALineAreShownEscaped) {
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {}, std::string("wait 1\nkey \0\x1b[2Jafter\n", 21));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("line 2: 'key \\x00\\x1B[2Jafter'"), std::string::npos) << r.err;
}

// The script is read as a stream: a 20 MB `text` line costs about its own size, not
// a record per character (1.8 GB).
TEST(InputScriptFaults, ALongTextLineCostsAboutItsOwnSize) {
    const std::string form = "text long\nkey Enter\ntext short\nkey Enter\n";
    e2e::Folder small, large;
    auto base = e2e::run(small, "textdef", {}, form + "text x\n");
    auto big = e2e::run(large, "textdef", {}, form + "text " + std::string(20 << 20, 'a') + "\n");
    EXPECT_EQ(base.exitCode, 0) << base.err;
    EXPECT_EQ(big.exitCode, 0) << big.err;
    EXPECT_EQ(large.read("texty.def"), small.read("texty.def"));
    // 20 MB more in a plain build; the sanitizers' bookkeeping makes it more.
    EXPECT_LT(big.maxRssKb - base.maxRssKb, 80 * 1024) << base.maxRssKb << " kB, then " << big.maxRssKb << " kB";
}

// ====================================================================== no ordinary file

// Data files that are named pipes (or devices) are "file not found": nothing waits
// for a writer that never comes, and nothing replaces them.
TEST(NoOrdinaryFile, PipesAreNotFound) {
    e2e::Folder f;
    for (const char* name : {"texty.def", "korvanda.cfg", "standard.ssp"})
        ASSERT_EQ(::mkfifo(f.file(name).c_str(), 0644), 0);
    auto r = e2e::run(f, "frontend", {}, "wait 30\nkey Esc\n");
    // The settings cannot be kept in place of the pipe: told, and the run's own code.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("frontend: the settings are not saved: korvanda.cfg cannot be written in " + f.path() + "\n"),
              std::string::npos)
        << r.err;
    r = e2e::run(f, "textdef", {}, "text a\nkey Enter\ntext b\nkey Enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Nelze zapisovat na disk!"), std::string::npos) << r.out;
    for (const char* name : {"texty.def", "korvanda.cfg", "standard.ssp"})
        EXPECT_TRUE(fs::is_fifo(f.file(name))) << name;
}

// ====================================================================== a full disk

// PC_DISK_FREE_KB: drive C: takes that much more; a write beyond it is cut short, the
// "disk full" of DOS, and every program reports it as its fatal write error.
TEST(FullDisk, EveryWriteFailsWholeAndSaysSo) {
    {
        SCOPED_TRACE("the start-up's settings file");
        e2e::Folder f;
        auto r = e2e::run(f, "frontend", {}, "wait 1\n", {{"PC_DISK_FREE_KB", "0"}});
        EXPECT_EQ(r.exitCode, 101);
        EXPECT_NE(r.err.find("Runtime error 101: disk write error (korvanda.cfg)"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(f.path()));  // neither the file nor its new copy
    }
    {
        SCOPED_TRACE("textdef's record");
        e2e::Folder f;
        std::string texts(240, 'T');
        f.write("texty.def", texts);
        auto r = e2e::run(f, "textdef", {}, "text a\nkey Enter\ntext b\nkey Enter\n", {{"PC_DISK_FREE_KB", "0"}});
        EXPECT_EQ(r.exitCode, 101);
        EXPECT_NE(r.err.find("Runtime error 101: disk write error (texty.def)"), std::string::npos) << r.err;
        EXPECT_EQ(f.read("texty.def"), texts);
    }
    {
        SCOPED_TRACE("ssvmaker's commands");
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        std::string script;
        for (int i = 0; i < 40; ++i)
            script += "key 1\ntext picture-with-a-rather-long-name-" + std::to_string(i) +
                      "\nkey Enter\ntext 10\n"
                      "key Enter\ntext 20\nkey Enter\n";
        script += "key 0\n";
        // The script replaces the old one only when whole: the old one stays.
        const std::string old = "INTRO\r\nSHOW PICTURES\r\n";
        f.write("INTRO.ssv", old);
        auto r = e2e::run(f, "ssvmaker", {"INTRO"}, script, {{"PC_DISK_FREE_KB", "1"}});
        EXPECT_EQ(r.exitCode, 101) << r.err;
        EXPECT_NE(r.err.find("Runtime error 101: disk write error (INTRO.ssv)"), std::string::npos) << r.err;
        EXPECT_EQ(f.read("INTRO.ssv"), old);
        size_t files = 0;
        for (auto& e : fs::directory_iterator(f.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);  // nothing of the new one
    }
}

// The same on a real file system that is full: a small tmpfs where the test may mount
// one.
TEST(FullDisk, ASmallTmpfs) {
    e2e::Folder f;
    std::string mountPoint = f.beside("tmpfs");
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    // 34 records end 16 bytes before a page boundary; the rest of the room is taken.
    std::string texts(34 * 120, 'T');
    writeHostFile(mountPoint + "/texty.def", texts);
    writeHostFile(mountPoint + "/korvanda.cfg", settingsWith({{kColourDisplay, 2}}));
    fillHostFileSystem(mountPoint + "/filler");

    auto r = e2e::run(f, "textdef", {}, "text a\nkey Enter\ntext b\nkey Enter\n", {{"PC_DRIVE_C", mountPoint}});
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_NE(r.err.find("Runtime error 101"), std::string::npos) << r.err;
    EXPECT_EQ(e2e::readFile(mountPoint + "/texty.def"), texts);

    r = e2e::run(f, "frontend", {}, "wait 30\nkey Esc\n", {{"PC_DRIVE_C", mountPoint}});
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_NE(r.err.find("Runtime error 101: disk write error (korvanda.cfg)"), std::string::npos) << r.err;
    EXPECT_EQ(e2e::readFile(mountPoint + "/korvanda.cfg"), settingsWith({{kColourDisplay, 2}}));
    for (const auto& e : fs::directory_iterator(mountPoint))
        EXPECT_NE(e.path().filename().string().rfind(".korvanda-", 0), 0u) << e.path();
}

// ====================================================================== read-only

// A folder that takes no new file but holds a writable korvanda.cfg: the settings are
// rewritten in place (they used to be lost without a word).
TEST(ReadOnly, AFolderThatTakesNoNewFileHasTheSettingsRewrittenInPlace) {
    Unprivileged u;
    if (!u.skip.empty()) GTEST_SKIP() << u.skip;
    e2e::Folder f;
    f.write("korvanda.cfg", settingsWith({{kColourDisplay, 2}}));
    fs::permissions(f.file("korvanda.cfg"), fs::perms(0666));
    fs::permissions(f.path(), fs::perms(0555));
    auto r = e2e::finish(e2e::start(f, "frontend", {}, "wait 30\nkey Esc\n", {}, true));
    fs::permissions(f.path(), fs::perms(0755));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(f.read("korvanda.cfg"), settingsWith({{kColourDisplay, 0}}));
    EXPECT_FALSE(f.exists("korvanda.$$$"));
}

// A read-only korvanda.cfg in a writable folder stays as it is.
TEST(ReadOnly, AReadOnlySettingsFileIsLeftAlone) {
    Unprivileged u;
    if (!u.skip.empty()) GTEST_SKIP() << u.skip;
    e2e::Folder f;
    f.write("korvanda.cfg", settingsWith({{kColourDisplay, 2}}));
    fs::permissions(f.file("korvanda.cfg"), fs::perms(0444));
    fs::permissions(f.path(), fs::perms(0777));
    auto r = e2e::finish(e2e::start(f, "frontend", {}, "wait 30\nkey Esc\n", {}, true));
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(f.read("korvanda.cfg"), settingsWith({{kColourDisplay, 2}}));
    EXPECT_FALSE(f.exists("korvanda.$$$"));
}

// Settings that cannot be written are told once, naming the folder, by the front end
// and by the setup program alike, and the run ends with 4; a run that could save ends
// with 0 and says nothing.
TEST(ReadOnly, UnsavedSettingsAreToldOnceAndEndWithTheirCode) {
    Unprivileged u;
    if (!u.skip.empty()) GTEST_SKIP() << u.skip;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* script;
    } cases[] = {
        {"the front end", {}, "wait 30\nkey Esc\n"},
        {"the setup program, KONEC/ULOŽIT",
         {"/s"},
         "wait 14\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
         "key Down\nkey Down\nkey Enter\nwait 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Folder f;
        fs::permissions(f.path(), fs::perms(0555));
        auto r = e2e::finish(e2e::start(f, "frontend", c.args, c.script, {}, true));
        EXPECT_EQ(r.exitCode, 4) << r.err;
        const std::string line = "frontend: the settings are not saved: korvanda.cfg cannot be written in " + f.path() +
                                 "\n";
        size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << r.err;
        fs::permissions(f.path(), fs::perms(0777));
        r = e2e::finish(e2e::start(f, "frontend", c.args, c.script, {}, true));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("settings are not saved"), std::string::npos) << r.err;
        EXPECT_EQ(f.read("korvanda.cfg").size(), 222u);
    }
}

// ====================================================================== deleted while open

// texty.def deleted while textdef waits for the texts: the record is not written
// into a file no one can see any more; the program says so.
TEST(DeletedWhileOpen, TextdefReportsTheWriteInsteadOfLosingTheRecord) {
    e2e::Folder f;
    f.write("texty.def", std::string(120, 'T'));
    // On the real clock, where the wait holds the program until the file has gone (on
    // the virtual clock a wait for a key passes at once).
    auto started = e2e::start(f, "textdef", {}, "wait 60\ntext a\nkey Enter\ntext b\nkey Enter\n",
                              {{"PC_CLOCK", "real"}});
    ASSERT_GT(started.pid, 0);
    // Once the program holds the file open, it goes.
    std::string fds = "/proc/" + std::to_string(started.pid) + "/fd";
    bool open = false;
    for (int i = 0; i < 5000 && !open; ++i) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fds, ec))
            if (fs::read_symlink(e.path(), ec).filename() == "texty.def") open = true;
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(open);
    fs::remove(f.file("texty.def"));
    auto r = e2e::finish(started);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_NE(r.err.find("Runtime error 101: disk write error (texty.def)"), std::string::npos) << r.err;
}

// ====================================================================== a kill during a save

// kill -9 at random moments around the settings save at the end: korvanda.cfg is
// always the old or the new file, byte for byte.
TEST(KilledDuringASave, TheSettingsFileIsAlwaysTheOldOrTheNew) {
    const std::string oldFile = settingsWith({{kColourDisplay, 2}});
    const std::string newFile = settingsWith({{kColourDisplay, 0}});
    const std::string script = "wait 30\nkey Esc\n";
    // How long a whole run takes here.
    auto whole = [&] {
        e2e::Folder f;
        f.write("korvanda.cfg", oldFile);
        auto t0 = std::chrono::steady_clock::now();
        auto r = e2e::run(f, "frontend", {}, script);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(f.read("korvanda.cfg"), newFile);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    }();
    std::mt19937 random(17);
    std::uniform_int_distribution<int64_t> moment(whole.count() / 2, whole.count() * 11 / 10);
    constexpr int kTrials = 200, kTogether = 8;
    int sawOld = 0, sawNew = 0;
    for (int trial = 0; trial < kTrials; trial += kTogether) {
        std::vector<std::unique_ptr<e2e::Folder>> folders;
        std::vector<e2e::Started> runs;
        std::vector<int64_t> at;
        for (int k = 0; k < kTogether; ++k) {
            folders.push_back(std::make_unique<e2e::Folder>());
            folders.back()->write("korvanda.cfg", oldFile);
            at.push_back(moment(random));
        }
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kTogether; ++k) runs.push_back(e2e::start(*folders[size_t(k)], "frontend", {}, script));
        std::vector<size_t> order(runs.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at[a] < at[b]; });
        for (size_t k : order) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(at[k]));
            ::kill(runs[k].pid, SIGKILL);
        }
        for (size_t k = 0; k < runs.size(); ++k) {
            e2e::finish(runs[k]);
            std::string cfg = folders[k]->read("korvanda.cfg");
            EXPECT_TRUE(cfg == oldFile || cfg == newFile)
                << "trial " << trial + int(k) << ": " << cfg.size() << " bytes";
            sawOld += cfg == oldFile;
            sawNew += cfg == newFile;
        }
    }
    EXPECT_EQ(sawOld + sawNew, kTrials);
    std::cout << "killed runs that left the old file: " << sawOld << ", the new one: " << sawNew << "\n";
}
