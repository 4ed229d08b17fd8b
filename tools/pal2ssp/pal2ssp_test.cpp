// pal2ssp run as a program in a folder of PAL files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes readBytes(const e2e::Folder& f, const std::string& name) {
    std::string s = f.read(name);
    return Bytes(s.begin(), s.end());
}

TEST(Pal2ssp, ConvertsEveryPalFile) {
    e2e::Folder f;
    f.write("MENU.PAL", "255 128 0\r\n300 -1 7");
    f.write("EMPTY.PAL", "");
    f.write("low.pal", "1 2 3\r\n\r\n");
    f.write("OLD.PAL", "9 9 9\r\n");
    f.write("OLD.ssp", std::string(768, 'x'));
    f.write("NOTE.TXT", "1 2 3\r\n");
    fs::create_directory(f.file("DIR.PAL"));
    auto r = e2e::run(f, "pal2ssp", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(readBytes(f, "MENU.ssp"), (Bytes{0xFF, 0x80, 0x00, 44, 255, 7}));
    EXPECT_EQ(readBytes(f, "EMPTY.ssp"), (Bytes{0, 0, 0}));
    EXPECT_EQ(readBytes(f, "low.ssp"), (Bytes{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(readBytes(f, "OLD.ssp"), (Bytes{9, 9, 9}));
    EXPECT_FALSE(f.exists("NOTE.ssp"));
    EXPECT_FALSE(f.exists("DIR.ssp"));
}

// A palette saved by a paint program: the JASC-PAL header, LF line ends.
TEST(Pal2ssp, JascPalOf256ColoursGivesTheSspOfThePlainPal) {
    e2e::Folder f;
    std::string plain, jasc = "JASC-PAL\n0100\n256\n";
    for (int i = 0; i < 256; ++i) {
        std::string line = std::to_string(255 - i) + " " + std::to_string(i) + " " + std::to_string((i * 5) % 256);
        plain += line + "\r\n";
        jasc += line + "\n";
    }
    f.write("PLAIN.PAL", plain);
    f.write("PAINT.PAL", jasc);
    auto r = e2e::run(f, "pal2ssp", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    Bytes expected = readBytes(f, "PLAIN.ssp");
    ASSERT_EQ(expected.size(), 768u);
    EXPECT_EQ(expected[0], 255);
    EXPECT_EQ(readBytes(f, "PAINT.ssp"), expected);
}

TEST(Pal2ssp, NoPalFilesWritesNothing) {
    e2e::Folder f;
    f.write("A.TXT", "1 2 3\r\n");
    ASSERT_EQ(e2e::run(f, "pal2ssp", {}, "").exitCode, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(f.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT"}));
}

}  // namespace
