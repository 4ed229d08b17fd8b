#include "tools/pal2ssp/pal_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pal2ssp {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes convert(const std::string& text) {
    return palToSsp(Bytes(text.begin(), text.end()));
}

TEST(PalToSsp, Lines) {
    std::string colours256;
    for (int i = 0; i < 256; ++i)
        colours256 += std::to_string(i) + " " + std::to_string(255 - i) + " 7\r\n";
    struct Case {
        const char* what;
        std::string text;
        Bytes ssp;
    } cases[] = {
        {"one line", "255 128 0\r\n", {0xFF, 0x80, 0x00}},
        {"two lines", "1 2 3\r\n4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
        {"last line without its end", "1 2 3\r\n4 5 6", {1, 2, 3, 4, 5, 6}},
        {"low 8 bits", "300 -1 256\r\n", {44, 255, 0}},
        {"16-bit limits", "32767 -32768 32768\r\n", {0xFF, 0x00, 0x00}},
        {"empty file: one line is always read", "", {0, 0, 0}},
        {"a blank line after the last colour", "1 2 3\r\n\r\n", {1, 2, 3, 0, 0, 0}},
        {"a letter", "1 x 3\r\n", {1, 0, 3}},
        {"an empty field between two spaces", "1  3\r\n", {1, 0, 3}},
        {"line feed alone ends a line too", "1 2 3\n4 5 6\r\n7 8 9\r\n", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"Ctrl-Z ends the file", "1 2 3\r\n\x1A" "4 5 6\r\n", {1, 2, 3}},
        {"Ctrl-Z inside a line", "1 2\x1A" "9\r\n", {1, 2, 0}},
        {"the file ends after two values", "7 8", {7, 8, 0}},
        {"the file ends after a space", "7 ", {7, 0, 0}},
        {"leading blank of the last value", "1 2  3\r\n", {1, 2, 3}},
        {"carriage return without line feed drops the next character", "1 2 3\r45 6 7\r\n", {1, 2, 3, 5, 6, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.text), c.ssp) << c.what;

    auto full = convert(colours256);
    ASSERT_EQ(full.size(), 768u);
    EXPECT_EQ(full[3], 1);
    EXPECT_EQ(full[4], 254);
    EXPECT_EQ(full[767], 7);
    EXPECT_EQ(convert(colours256 + "\r\n").size(), 771u);
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Files written on Unix end their lines with LF alone: the same colours as CR LF.
TEST(PalToSsp, LineFeedTwinsGiveTheSameBytes) {
    std::string colours256;
    for (int i = 0; i < 256; ++i)
        colours256 += std::to_string(i) + " " + std::to_string((i * 7) % 256) + " " + std::to_string(255 - i) + "\r\n";
    const std::string twins[] = {
        "255 128 0\r\n",
        "1 2 3\r\n4 5 6",
        "1 2 3\r\n\r\n",
        "1 x 3\r\n1  3\r\n300 -1 7\r\n",
        "1 2 3\r\n\x1A" "4 5 6\r\n",
        "",
        colours256,
    };
    for (const auto& crlf : twins) {
        Bytes expected = convert(crlf);
        EXPECT_EQ(convert(withoutCarriageReturns(crlf)), expected) << crlf.substr(0, 40);
    }
    EXPECT_EQ(convert(withoutCarriageReturns(colours256)).size(), 768u);
}

TEST(PalToSsp, JascPalHeaderIsPassedOver) {
    std::string plain;
    for (int i = 0; i < 256; ++i)
        plain += std::to_string(i) + " " + std::to_string((i * 3) % 256) + " " + std::to_string(255 - i) + "\r\n";
    Bytes expected = convert(plain);
    ASSERT_EQ(expected.size(), 768u);
    ASSERT_EQ(expected[0], 0);
    EXPECT_EQ(convert("JASC-PAL\r\n0100\r\n256\r\n" + plain), expected);
    EXPECT_EQ(convert(withoutCarriageReturns("JASC-PAL\r\n0100\r\n256\r\n" + plain)), expected);
    // Without the header's first line the text is read as before.
    EXPECT_EQ(convert("JASC\r\n1 2 3\r\n"), (Bytes{0, 2, 3}));
    EXPECT_EQ(convert("JASC-PALETTE 1 2\r\n"), (Bytes{0, 1, 2}));
}

TEST(PalToSsp, OutputName) {
    EXPECT_EQ(sspNameFor("MENU.PAL"), "MENU.ssp");
    EXPECT_EQ(sspNameFor("x.pal"), "x.ssp");
}

}  // namespace
}  // namespace pal2ssp
