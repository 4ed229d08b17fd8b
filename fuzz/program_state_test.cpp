#include "fuzz/program_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/startup.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Every module record back at its start: a run after one that ended with the pointer
// resting on an item, another item selected, the corner animation half-way and its
// sounds loaded shows and plays what the first showed and played.
TEST(ProgramState, ASecondRunInOneProcessStartsAfresh) {
    std::string folder = (std::filesystem::temp_directory_path() / "korvanda-state-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string sound = folder + "/dac.wav";
    setenv("PC_DAC_WAV", sound.c_str(), 1);
    std::string shots[2], sounds[2];
    for (int run = 0; run < 2; ++run) {
        const std::string shot = folder + "/run" + std::to_string(run) + ".bmp";
        // The pointer comes to rest on "cars" during the intro; after the snap the run
        // only changes state.
        const std::string script = "wait 20\nmouse 80 95\nwait 200\nsnap " + shot +
                                   "\nwait 1\nkey Down\nwait 3\nkey F1\nwait 10\nkey Esc\nwait 9\n";
        fuzz::runOnMachine([] { runFrontend(); }, 2000, {}, script);
        shots[run] = readWhole(shot);
        sounds[run] = readWhole(sound);
    }
    unsetenv("PC_DAC_WAV");
    std::filesystem::remove_all(folder);
    ASSERT_GT(shots[0].size(), 1000u);
    ASSERT_GT(sounds[0].size(), 1000u);
    EXPECT_TRUE(shots[0] == shots[1]) << "the second run shows another screen";
    EXPECT_TRUE(sounds[0] == sounds[1]) << "the second run plays other sounds";
}
