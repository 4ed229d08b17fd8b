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
    f.write("MENU.PAL", "255 128 0\r\n 44\t255 7 ");
    f.write("low.pal", "1 2 3\n");
    f.write("OLD.PAL", "9 9 9\r\n");
    f.write("OLD.ssp", std::string(768, 'x'));
    f.write("NOTE.TXT", "1 2 3\r\n");
    fs::create_directory(f.file("DIR.PAL"));
    auto r = e2e::run(f, "pal2ssp", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(readBytes(f, "MENU.ssp"), (Bytes{0xFF, 0x80, 0x00, 44, 255, 7}));
    EXPECT_EQ(readBytes(f, "low.ssp"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(f, "OLD.ssp"), (Bytes{9, 9, 9}));
    EXPECT_FALSE(f.exists("NOTE.ssp"));
    EXPECT_FALSE(f.exists("DIR.ssp"));
}

// A file that is not a palette is refused with one line naming it and the line, and
// its old SSP is kept; the other files are converted; exit code 1.
TEST(Pal2ssp, RefusesWhatIsNoPalette) {
    e2e::Folder f;
    f.write("GOOD.PAL", "1 2 3\r\n");
    f.write("WIDE.PAL", "1 2 3\r\n300 0 0\r\n");
    f.write("WIDE.ssp", "kept");
    f.write("EMPTY.PAL", "");
    f.write("COMMA.PAL", "12,34,56\r\n");
    auto r = e2e::run(f, "pal2ssp", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "pal2ssp: COMMA.PAL: line 1: \"12,34,56\" is not a whole number 0..255\n"
              "pal2ssp: EMPTY.PAL: the file holds no colour\n"
              "pal2ssp: WIDE.PAL: line 2: \"300\" is not a whole number 0..255\n");
    EXPECT_EQ(readBytes(f, "GOOD.ssp"), (Bytes{1, 2, 3}));
    EXPECT_EQ(f.read("WIDE.ssp"), "kept");
    EXPECT_FALSE(f.exists("EMPTY.ssp"));
    EXPECT_FALSE(f.exists("COMMA.ssp"));
}

// Palettes saved by paint programs, named .pal whatever their kind: the JASC-PAL
// header with LF line ends, a GIMP palette, a RIFF palette.
TEST(Pal2ssp, PaintProgramPalettesOf256ColoursGiveTheSspOfThePlainPal) {
    e2e::Folder f;
    std::string plain, jasc = "JASC-PAL\n0100\n256\n", gimp = "GIMP Palette\nName: Paint\nColumns: 16\n#\n";
    std::string riffData;
    for (int i = 0; i < 256; ++i) {
        int rgb[3] = {255 - i, i, (i * 5) % 256};
        std::string line = std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
        plain += line + "\r\n";
        jasc += line + "\n";
        gimp += line + "\tIndex " + std::to_string(i) + "\n";
        riffData += {char(rgb[0]), char(rgb[1]), char(rgb[2]), 0};
    }
    std::string riff = "RIFF";
    riff += {char(0x10), char(0x04), 0, 0};  // 4 + 8 + 4 + 1024
    riff += "PAL data";
    riff += {char(0x04), char(0x04), 0, 0, 0, 3, 0, 1};  // 1028 bytes; version 0300h, 256 colours
    riff += riffData;
    f.write("PLAIN.PAL", plain);
    f.write("PAINT.PAL", jasc);
    f.write("gimp.pal", gimp);
    f.write("Windows.Pal", riff);
    auto r = e2e::run(f, "pal2ssp", {}, "");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    Bytes expected = readBytes(f, "PLAIN.ssp");
    ASSERT_EQ(expected.size(), 768u);
    EXPECT_EQ(expected[0], 255);
    EXPECT_EQ(readBytes(f, "PAINT.ssp"), expected);
    EXPECT_EQ(readBytes(f, "gimp.ssp"), expected);
    EXPECT_EQ(readBytes(f, "Windows.ssp"), expected);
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
