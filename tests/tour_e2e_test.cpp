// scripts/tour.sh, the run command's tour, on a copy of the demo folder that a user
// has used: it must leave that folder as it was, name every screenshot, and give the
// outputs whose hashes tests/tour.sha256 holds (scripts/tour-hashes.sh writes it anew).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// File name to SHA-256, in the form sha256sum prints.
std::map<std::string, std::string> parseHashes(const std::string& text) {
    std::map<std::string, std::string> hashes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 66 && line[64] == ' ') hashes[line.substr(66)] = line.substr(0, 64);
    return hashes;
}

// The tour's outputs but its contact sheet, which depends on ImageMagick and its fonts.
std::map<std::string, std::string> outputHashes(const fs::path& folder) {
    std::string command = "cd '" + folder.string() + "' && sha256sum *.bmp *.wav *.txt";
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        pclose(p);
    }
    return parseHashes(text);
}

TEST(Tour, LeavesTheUsersDemoFolderAsItWasAndNamesItsScreenshots) {
    e2e::Folder f;
    fs::path demo = f.beside("demo"), out = f.beside("tour");
    fs::copy(e2e::demoFolder(), demo, fs::copy_options::recursive);
    // The user's own F10 picture and settings with the hints turned off.
    std::ofstream(demo / "ss00000.bmp", std::ios::binary) << "the user's picture";
    std::ofstream(demo / "korvanda.cfg", std::ios::binary) << fixtures::settingsWith({{14, 0}});
    auto before = snapshot(demo);

    std::string command = "bash '" + std::string(KORVANDA_SOURCE_DIR) + "/scripts/tour.sh' '" + demo.string() + "' '" +
                          fs::path(e2e::program("frontend")).parent_path().string() + "' '" + out.string() + "' > '" +
                          f.beside("tour.log") + "' 2>&1";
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

    auto stored = parseHashes(e2e::readFile(std::string(KORVANDA_SOURCE_DIR) + "/tests/tour.sha256"));
    ASSERT_FALSE(stored.empty());
    auto made = outputHashes(out);
    for (const auto& [name, hash] : stored) {
        auto it = made.find(name);
        EXPECT_TRUE(it != made.end() && it->second == hash)
            << name << " differs from tests/tour.sha256 (scripts/tour-hashes.sh updates it when that is meant)";
    }
    for (const auto& [name, hash] : made) EXPECT_TRUE(stored.count(name)) << name << " is not in tests/tour.sha256";
}

}  // namespace
