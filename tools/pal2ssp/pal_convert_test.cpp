#include "tools/pal2ssp/pal_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pal2ssp {
namespace {

using Bytes = std::vector<uint8_t>;

PaletteRead read(const std::string& text) { return readPalette(Bytes(text.begin(), text.end())); }

Bytes convert(const std::string& text) {
    PaletteRead r = read(text);
    EXPECT_EQ(r.refusal, "") << text.substr(0, 40);
    return r.ssp;
}

std::string lines256(const std::string& end = "\r\n") {
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i) + " " + std::to_string((i * 7) % 256) + " " + std::to_string(255 - i) + end;
    return text;
}

TEST(ReadPalette, PlainLines) {
    struct Case {
        const char* what;
        std::string text;
        Bytes ssp;
    } cases[] = {
        {"one line", "255 128 0\r\n", {0xFF, 0x80, 0x00}},
        {"two lines", "1 2 3\r\n4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
        {"last line without its end", "1 2 3\r\n4 5 6", {1, 2, 3, 4, 5, 6}},
        {"line feed alone", "1 2 3\n4 5 6\r\n7 8 9\n", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"tabs", "0\t255\t0\r\n", {0, 255, 0}},
        {"leading and trailing blanks", " 1 2 3 \r\n\t4  5\t\t6\t\r\n", {1, 2, 3, 4, 5, 6}},
        {"leading zeros", "007 0255 000\r\n", {7, 255, 0}},
        {"Ctrl-Z ends the file",
         "1 2 3\r\n\x1A"
         "4 5 6\r\n",
         {1, 2, 3}},
        {"Ctrl-Z ends the last line", "1 2 3\x1A", {1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.text), c.ssp) << c.what;

    Bytes full = convert(lines256());
    ASSERT_EQ(full.size(), 768u);
    EXPECT_EQ(full[3], 1);
    EXPECT_EQ(full[4], 7);
    EXPECT_EQ(full[767], 0);
    EXPECT_EQ(convert(lines256("\n")), full);
}

// Every line that is not a colour refuses the whole file, naming the line.
TEST(ReadPalette, RefusedLines) {
    struct Case {
        std::string text;
        const char* refusal;
    } cases[] = {
        {"", "the file holds no colour"},
        {"\x1A"
         "1 2 3\r\n",
         "the file holds no colour"},
        {"300 0 0\r\n", "line 1: \"300\" is not a whole number 0..255"},
        {"1 2 3\r\n-1 0 0\r\n", "line 2: \"-1\" is not a whole number 0..255"},
        {"+1 0 0\r\n", "line 1: \"+1\" is not a whole number 0..255"},
        {"10 20\r\n", "line 1: 2 numbers where a colour has 3"},
        {"10\r\n", "line 1: 1 number where a colour has 3"},
        {"1 2 3 4\r\n", "line 1: more than the 3 numbers of a colour"},
        {"1 2 3 x\r\n", "line 1: more than the 3 numbers of a colour"},
        {"12,34,56\r\n", "line 1: \"12,34,56\" is not a whole number 0..255"},
        {"1 x 3\r\n", "line 1: \"x\" is not a whole number 0..255"},
        {"1 2 3\r\n\r\n", "line 2: an empty line; a colour is three whole numbers 0..255"},
        {"1 2 3\r\n   \r\n4 5 6\r\n", "line 2: an empty line; a colour is three whole numbers 0..255"},
        {"1 2 3\r45 6 7\r\n", "line 1: \"3\\x0D45\" is not a whole number 0..255"},
        {"1 2 99999999999999999999999\r\n", "line 1: \"99999999999999999999...\" is not a whole number 0..255"},
        {"JASC\r\n1 2 3\r\n", "line 1: \"JASC\" is not a whole number 0..255"},
        {lines256() + "1 2 3\r\n", "line 257: more than 256 colours"},
    };
    for (const auto& c : cases) {
        PaletteRead r = read(c.text);
        EXPECT_EQ(r.refusal, c.refusal) << c.text.substr(0, 40);
        EXPECT_TRUE(r.ssp.empty());
    }
}

TEST(ReadPalette, JascPal) {
    const std::string plain = lines256();
    Bytes expected = convert(plain);
    EXPECT_EQ(convert("JASC-PAL\r\n0100\r\n256\r\n" + plain), expected);
    EXPECT_EQ(convert("JASC-PAL\n0100\n256\n" + lines256("\n")), expected);
    EXPECT_EQ(convert("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n"), (Bytes{1, 2, 3, 4, 5, 6}));
    struct Case {
        std::string text;
        const char* refusal;
    } refused[] = {
        {"JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n", "line 2: the JASC-PAL version \"0200\"; 0100 is known"},
        {"JASC-PAL\r\n0100\r\n0\r\n", "line 3: the colour count \"0\" is not 1..256"},
        {"JASC-PAL\r\n0100\r\n257\r\n", "line 3: the colour count \"257\" is not 1..256"},
        {"JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n", "the header states 3 colours, the file holds 1"},
        {"JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n4 5 6\r\n", "the header states 1 colours, the file holds 2"},
        {"JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 256\r\n", "line 5: \"256\" is not a whole number 0..255"},
    };
    for (const auto& c : refused) EXPECT_EQ(read(c.text).refusal, c.refusal) << c.text;
}

// As GIMP saves a palette: the header lines, comments, a colour's name after its
// numbers, numbers right-aligned with blanks.
TEST(ReadPalette, GimpPalette) {
    const std::string gimp =
        "GIMP Palette\nName: Menu\nColumns: 16\n#\n# made by hand\n"
        "  0   0   0\tBlack\n255 128  64\tIndex 1\n\n 12  34  56 Untitled\n";
    EXPECT_EQ(convert(gimp), (Bytes{0, 0, 0, 255, 128, 64, 12, 34, 56}));
    EXPECT_EQ(convert("GIMP Palette\r\n1 2 3\r\n"), (Bytes{1, 2, 3}));
    EXPECT_EQ(read("GIMP Palette\nName: Empty\nColumns: 0\n#\n").refusal, "the file holds no colour");
    EXPECT_EQ(read("GIMP Palette\nName: x\n1 2\n").refusal, "line 3: 2 numbers where a colour has 3");
    EXPECT_EQ(read("GIMP Palette\n1 2 300 Red\n").refusal, "line 2: \"300\" is not a whole number 0..255");
}

Bytes riff(const Bytes& colours, uint16_t count, bool withOtherChunk = false) {
    auto le32 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    Bytes chunks;
    if (withOtherChunk) {
        chunks.insert(chunks.end(), {'L', 'I', 'S', 'T'});
        le32(chunks, 3);
        chunks.insert(chunks.end(), {1, 2, 3, 0});  // odd size: one padding byte
    }
    chunks.insert(chunks.end(), {'d', 'a', 't', 'a'});
    le32(chunks, uint32_t(4 + colours.size()));
    chunks.insert(chunks.end(), {0x00, 0x03, uint8_t(count), uint8_t(count >> 8)});
    chunks.insert(chunks.end(), colours.begin(), colours.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    le32(file, uint32_t(4 + chunks.size()));
    file.insert(file.end(), {'P', 'A', 'L', ' '});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

TEST(ReadPalette, RiffPalette) {
    const Bytes two = {10, 20, 30, 0, 40, 50, 60, 0};
    EXPECT_EQ(readPalette(riff(two, 2)).ssp, (Bytes{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(readPalette(riff(two, 2, true)).ssp, (Bytes{10, 20, 30, 40, 50, 60}));
    Bytes all;
    for (int i = 0; i < 256; ++i) all.insert(all.end(), {uint8_t(i), uint8_t(255 - i), 7, 0});
    PaletteRead full = readPalette(riff(all, 256));
    ASSERT_EQ(full.ssp.size(), 768u);
    EXPECT_EQ(full.ssp[765], 255);

    Bytes cut = riff(two, 2);
    cut.resize(cut.size() - 3);
    Bytes wave = riff(two, 2);
    std::copy_n("WAVE", 4, wave.begin() + 8);
    Bytes noData = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'P', 'A', 'L', ' '};
    struct Case {
        const char* what;
        Bytes file;
        const char* refusal;
    } refused[] = {
        {"more colours than its data hold", riff(two, 3), "the RIFF palette's data end before its colours do"},
        {"no colours", riff({}, 0), "the RIFF palette holds 0 colours; 1..256 convert"},
        {"257 colours", riff(Bytes(size_t{257} * 4, 0), 257), "the RIFF palette holds 257 colours; 1..256 convert"},
        {"cut short", cut, "a RIFF chunk runs past the end of the file"},
        {"not a palette", wave, "a RIFF file that holds no palette"},
        {"no data chunk", noData, "a RIFF palette without its data chunk"},
    };
    for (const auto& c : refused) {
        PaletteRead r = readPalette(c.file);
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_TRUE(r.ssp.empty()) << c.what;
    }
}

TEST(PalToSsp, OutputName) {
    EXPECT_EQ(sspNameFor("MENU.PAL"), "MENU.ssp");
    EXPECT_EQ(sspNameFor("x.pal"), "x.ssp");
}

}  // namespace
}  // namespace pal2ssp
