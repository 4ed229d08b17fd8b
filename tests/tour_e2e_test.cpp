// scripts/tour.sh, the run command's tour, on a copy of the demo folder that a user
// has used: it must leave that folder as it was and name every screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? e2e::readFile(e.path()) : "<folder>";
    return files;
}

TEST(Tour, LeavesTheUsersDemoFolderAsItWasAndNamesItsScreenshots) {
    e2e::Folder f;
    fs::path demo = f.beside("demo"), out = f.beside("tour");
    fs::copy(e2e::demoFolder(), demo, fs::copy_options::recursive);
    // The user's own F10 picture and settings with the hints turned off.
    std::ofstream(demo / "ss00000.bmp", std::ios::binary) << "the user's picture";
    std::ofstream(demo / "korvanda.cfg", std::ios::binary) << fixtures::settingsWith({{14, 0}});
    auto before = snapshot(demo);

    std::string command = "bash '" + std::string(KORVANDA_SOURCE_DIR) + "/scripts/tour.sh' '" + demo.string() +
                          "' '" + fs::path(e2e::program("frontend")).parent_path().string() + "' '" + out.string() +
                          "' > '" + f.beside("tour.log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << f.readBeside("tour.log");
    EXPECT_EQ(snapshot(demo), before);

    std::string log = f.readBeside("tour.log");
    EXPECT_NE(log.find("frontend ended with exit code 0"), std::string::npos) << log;
    for (const char* name : {"01-intro-logo.bmp", "04-main-menu-start.bmp", "16-idle-speed.bmp", "19-vga-help.bmp",
                             "tour.png", "dac.wav", "fm.wav", "text.txt"}) {
        EXPECT_TRUE(fs::exists(out / name)) << name;
        EXPECT_NE(log.find(name), std::string::npos) << name;
    }
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(out)) pictures += e.path().extension() == ".bmp";
    EXPECT_EQ(pictures, 19);
    EXPECT_FALSE(fs::exists(out / "ss00000.bmp"));
}

}  // namespace
