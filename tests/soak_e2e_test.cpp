// A soak: an hour of the machine's time of random input on the demo content, keys,
// hot keys, the mouse and the stick in every menu screen; the program's heap, the
// extended memory and the host's heap end where they were after the first round.
// The hour runs as four quarters with seeds of their own, side by side (a whole hour
// in one run takes minutes in the sanitizer build); KORVANDA_SOAK_MINUTES makes each
// run that long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTicksPerMinute = 1092;  // 18.2 ticks a second

uint32_t soakTicks() {
    const char* minutes = std::getenv("KORVANDA_SOAK_MINUTES");
    return uint32_t(minutes ? std::max(1, std::atoi(minutes)) : 15) * kTicksPerMinute;
}

// The screens are left by Esc only, and in the main menu the pointer stays off the
// items, so the random input never chooses to quit. Button presses are short taps.
class RandomTour {
public:
    RandomTour(uint32_t seed, uint32_t ticks) : random_(seed), length_(ticks) {}

    std::string script(const std::string& memoryLog) {
        line("wait 220");  // the intro plays out
        neutralPointer();
        knownRound();
        line("memory " + memoryLog);
        while (ticks_ < length_) randomRound();
        // The switches as they were, then the same round as at the start.
        for (auto& [key, count] : toggles_)
            if (count % 2) hotKey(key);
        knownRound();
        line("memory " + memoryLog);
        // Quit.
        for (int i = 0; i < 4; ++i) keyAndWait("Down", 3);
        keyAndWait("Enter", 40);
        return out_.str();
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void line(const std::string& l) { out_ << l << '\n'; }
    void wait(uint32_t t) {
        line("wait " + std::to_string(t));
        ticks_ += t;
    }
    void keyAndWait(const std::string& key, uint32_t t) {
        line("key " + key);
        wait(t);
    }
    void neutralPointer() { line("mouse 600 10"); }
    void hotKey(const std::string& key) {
        keyAndWait(key, 1 + uint32_t(pick(20)));
        if (key == "F1") keyAndWait("Space", 12);  // the help closes on a key
    }
    void randomHotKey() {
        static const char* keys[] = {"F1", "F2", "F3", "F5", "F7", "F8", "F9"};
        std::string key = keys[pick(7)];
        if (key != "F1") ++toggles_[key];
        hotKey(key);
    }
    // The cars screen: the refusal sound, the music started again, back.
    void knownRound() {
        keyAndWait("Down", 3);
        keyAndWait("Enter", 15);
        tap(60, 60);  // item 0
        tap(60, 90);  // item 1
        neutralPointer();
        keyAndWait("Esc", 15);
    }
    // A short click of the left button at driver position x, y.
    void tap(int x, int y) {
        line("mouse " + std::to_string(x) + " " + std::to_string(y));
        wait(2);
        line("buttons 1");
        wait(1);
        line("buttons 0");
        wait(5 + uint32_t(pick(10)));
    }
    void randomPointerWork(bool clicks, int lastSafeItem) {
        for (int n = pick(8); n > 0; --n) {
            switch (pick(5)) {
            case 0:
            case 1:
                line("mouse " + std::to_string(pick(640)) + " " + std::to_string(pick(200)));
                wait(1 + uint32_t(pick(10)));
                break;
            case 2:
                // Over an item that does not leave the screen, or beside the items.
                if (clicks)
                    pick(3) ? tap(10 + pick(70), 45 + 30 * pick(lastSafeItem + 1) + pick(29))
                            : tap(200 + pick(400), pick(200));
                break;
            case 3:
                line("joy " + std::to_string(pick(400)) + " " + std::to_string(pick(400)));
                line("joybuttons " + std::to_string(pick(2)));
                wait(1);
                line("joybuttons 0");
                wait(1 + uint32_t(pick(5)));
                break;
            default: randomHotKey(); break;
            }
        }
    }
    void randomRound() {
        for (int n = pick(4); n > 0; --n) randomHotKey();
        int item = pick(4);  // start, cars, tracks, options; never quit
        for (int i = 0; i < item; ++i) keyAndWait("Down", 1 + uint32_t(pick(4)));
        keyAndWait("Enter", 5 + uint32_t(pick(20)));
        if (item == 0) return;  // the notice sound, back in the main menu
        // Cars and tracks: items 0 and 1 stay; options: only item 3 does nothing.
        if (item == 3) randomPointerWork(false, 0);
        else randomPointerWork(true, 1);
        neutralPointer();
        line("joy 200 200");
        keyAndWait("Esc", 5 + uint32_t(pick(20)));
    }

    std::mt19937 random_;
    uint32_t length_;
    std::ostringstream out_;
    uint32_t ticks_ = 0;
    std::map<std::string, int> toggles_;  // how often each switch was pressed
};

struct MemoryLine {
    uint64_t heapFree = 0, heapLargest = 0, xmsFree = 0, host = 0;
    std::string screen;
};

std::vector<MemoryLine> memoryLines(const std::string& log) {
    std::vector<MemoryLine> out;
    std::istringstream in(log);
    std::string heap, xms, host, screen;
    MemoryLine m;
    while (in >> heap >> m.heapFree >> m.heapLargest >> xms >> m.xmsFree >> host >> m.host >> screen >> m.screen)
        out.push_back(m);
    return out;
}

}  // namespace

class Soak : public ::testing::TestWithParam<uint32_t> {};

// Every block the program took it gave back (where blocks lie may differ: the largest
// free one is not compared; the screen mode may differ, see below), and the host's
// heap did not grow.
TEST_P(Soak, RandomInputEndsWithTheMemoryWhereItStarted) {
    if (!fs::is_directory(e2e::demoFolder() + "/GRAFIKA")) GTEST_SKIP() << "no demo folder at " << e2e::demoFolder();
    e2e::Folder f;
    fs::copy(e2e::demoFolder(), f.path(), fs::copy_options::recursive);
    fs::remove(f.file("korvanda.cfg"));
    std::string log = f.beside("memory.log");
    auto r = e2e::run(f, "frontend", {}, RandomTour(GetParam(), soakTicks()).script(log));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = memoryLines(e2e::readFile(log));
    ASSERT_EQ(lines.size(), 2u) << e2e::readFile(log);
    // F5 goes back to VGA where the VESA blocks no longer fit: then three of the four
    // 64000-byte blocks are free too.
    uint64_t frameDifference = lines[0].screen == "vesa" && lines[1].screen == "vga" ? 3 * 64000 : 0;
    EXPECT_EQ(lines[1].heapFree, lines[0].heapFree + frameDifference)
        << lines[0].screen << ", then " << lines[1].screen;
    EXPECT_EQ(lines[1].xmsFree, lines[0].xmsFree);
    EXPECT_LE(lines[1].host, lines[0].host + 64 * 1024) << "host heap " << lines[0].host << " then " << lines[1].host;
    std::cout << lines[0].screen << ", then " << lines[1].screen << "; heap " << lines[0].heapFree << " (largest "
              << lines[0].heapLargest << "), then " << lines[1].heapFree << " (" << lines[1].heapLargest << "); host "
              << lines[0].host << ", then " << lines[1].host << "\n";
}

INSTANTIATE_TEST_SUITE_P(Quarters, Soak, ::testing::Values(2026u, 17u, 852u, 1992u));
