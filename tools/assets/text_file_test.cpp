// texty.def and its text file: the demo's texts and records of every odd byte come
// back byte for byte, edits come in as code page 852, and every refusal names its line.
#include "tools/assets/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "formats/text_record.h"
#include "platform/machine/cp852.h"

namespace assets {
namespace {

using Bytes = std::vector<uint8_t>;

// The texts go in as code page 852 bytes, hence the _cp852 on literals with accents.
Bytes record(std::string_view longText, std::string_view shortText) {
    auto r = formats::buildTextRecord(longText, shortText);
    return Bytes(r.begin(), r.end());
}

// Uses EXPECT, as googletest's ASSERT macros need a function that returns void. After a failed
// step it returns no bytes, so the caller's comparison fails as well unless def was empty.
Bytes roundTrip(const Bytes& def) {
    TextsExport shown = exportTexts(def);
    EXPECT_TRUE(shown.text) << shown.error;
    if (!shown.text) return {};
    TextsImport back = importTexts(*shown.text);
    EXPECT_TRUE(back.textyDef) << back.error << "\n" << *shown.text;
    return back.textyDef.value_or(Bytes{});
}

TEST(TextFile, TheDemosTextsComeBackByteForByte) {
    const char* build = std::getenv("KORVANDA_BUILD_DIR");
    // The demo's texty.def is looked for in the build folder, so without the variable there is
    // nothing to compare.
    if (!build) GTEST_SKIP() << "KORVANDA_BUILD_DIR is not set";
    std::ifstream in(std::string(build) + "/demo/texty.def", std::ios::binary);
    const Bytes def((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops the test if there are fewer than 36 records, as text 35 is looked for below.
    ASSERT_GE(def.size(), 36u * 120);
    EXPECT_EQ(roundTrip(def), def);
    const std::string text = *exportTexts(def).text;
    EXPECT_NE(text.find("[35]\nlong = "), std::string::npos);
    // The search starts at "[0]" because the header comment above it explains "\xNN" and would
    // match.
    EXPECT_EQ(text.find("\\x", text.find("[0]")), std::string::npos) << "the demo's texts need no escapes";
}

TEST(TextFile, OddBytesAndPaddingSurvive) {
    Bytes def;
    // Between them the records take the branches of the padding rule: zeros, fields of nothing but
    // spaces or 0xFF, a zero inside a text, and a field with no room for padding. The last short
    // text ends in one space, which is read as padding: 39 characters are shown with pad 20, and
    // filling up to 40 brings the space back.
    const Bytes records[] = {
        record("Nastavení"_cp852, "Otáčky"_cp852),
        record(std::string(80, ' '), std::string("\x01\x1F\x7F\xF0\xFF\\", 6)),  // space padding, escapes
        record("ends with a space ", std::string(40, '\xFF')),                   // 0xFF padding
        record(std::string("a\0b", 3), " lead"),                                 // a zero inside
        record(std::string(80, 'x'), std::string(39, 'y') + ' '),                // full fields
    };
    for (const Bytes& r : records) def.insert(def.end(), r.begin(), r.end());
    EXPECT_EQ(roundTrip(def), def);
    // Five whole records and this rest make 680 bytes, a size that export accepts.
    def.resize(def.size() + 80, 'z');  // a last record of only its long text
    EXPECT_EQ(roundTrip(def), def);
    const std::string text = *exportTexts(def).text;
    EXPECT_NE(text.find("long = Nastavení\nshort = Otáčky\n"), std::string::npos) << text;
    EXPECT_NE(text.find("long pad 20 = \n"), std::string::npos) << text;
    EXPECT_NE(text.find("short = \\x01\\x1F\\x7F\\xF0\\xFF\\\\\n"), std::string::npos) << text;
    // The text's own last space is followed by zeros, so it is not padding and has to be escaped.
    EXPECT_NE(text.find("long = ends with a space\\x20\nshort pad FF = \n"), std::string::npos) << text;
    // The first space belongs to the " = " of the format, the second to the text.
    EXPECT_NE(text.find("short =  lead\n"), std::string::npos) << text;
}

TEST(TextFile, AnyWholeRecordsComeBack) {
    // The seed is fixed, so a round that fails can be run again with the same bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // 0 to 3 whole records, with or without a lone long text after them: sizes from 0 to 440,
        // each of a kind that export accepts.
        Bytes def((random() % 4) * 120 + (random() % 2) * 80);
        // About one byte in four is drawn from 0x00, 0x7F and 0xFE alone, so zeros and an escaped
        // byte come up far more often than by plain chance.
        for (uint8_t& b : def) b = uint8_t(random() % 4 == 0 ? random() % 3 * 0x7F : random());
        EXPECT_EQ(roundTrip(def), def) << round;
    }
}

TEST(TextFile, EditedTextsArePaddedWithZeros) {
    // Forms that export does not write itself: no spaces around '=', a CR before the newline, a
    // comment of the user's own and a short text with nothing at all after '='.
    TextsImport read = importTexts("# my texts\n[0]\nlong=Jízda\r\nshort = \\\\ok\n\n[1]\nlong = \nshort =\n");
    ASSERT_TRUE(read.textyDef) << read.error;
    Bytes want = record("Jízda"_cp852, "\\ok");
    const Bytes empty = record("", "");
    want.insert(want.end(), empty.begin(), empty.end());
    EXPECT_EQ(*read.textyDef, want);
}

TEST(TextFile, RefusalsNameTheLine) {
    // These just fill their fields, and the cases add one character. The ž takes two bytes in
    // UTF-8 but one in code page 852, so the count given is 41 and not 42.
    const std::string longest(80, 'a'), shortest(40, 'b');
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"[0]\nlong = " + longest + "a\nshort = x\n", "line 2: the long text has 81 characters, at most 80"},
        {"[0]\nlong = x\nshort = " + shortest + "ž\n", "line 3: the short text has 41 characters, at most 40"},
        {"[0]\nlong = 10 €\nshort = x\n", "line 2: \"€\" (U+20AC) is not in code page 852"},
        {"[0]\nlong = x\nshort = \\q\n", "line 3: a backslash"},
        {"[0]\nlong = \\x4\nshort = x\n", "line 2: a backslash"},
        {"[0]\nlong = \xC3\nshort = x\n", "line 2: not UTF-8"},
        {"[1]\nlong = x\nshort = y\n", "line 1: text 0 expected here, not 1"},
        {"[0]\nlong = x\nshort = y\n[0]\n", "line 4: text 1 expected here, not 0"},
        {"[0]\nlong = x\nshort = y\n[2]\n", "line 4: text 1 expected here, not 2"},
        {"[0]\nlong = x\n[1]\nlong = y\n", "line 1: text 0 has no short text"},
        {"[0]\nshort = y\n", "line 2: the short text comes after the long one"},
        {"[0]\nlong = x\nlong = y\n", "line 3: a second long text"},
        {"[0]\nmiddle = x\n", "line 2: \"long = ...\" or \"short = ...\" expected"},
        {"long = x\n", "line 1: \"long = ...\""},
        {"[zero]\n", "line 1: a text starts with its number in brackets"},
        {"[0]\nlong pad 2 = x\n", "line 2: \"pad\" takes a byte"},
        {"[0]\n", "line 1: text 0 has no long text"},
    };
    for (const auto& c : cases) {
        TextsImport read = importTexts(c.text);
        EXPECT_FALSE(read.textyDef) << c.text;
        // Some cases give only the start of the message, so it is searched for and not compared
        // whole.
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.text << "\n -> " << read.error;
    }
    // Each size is one byte off one that is accepted: 0, 120, 200 or 240.
    for (size_t size : {1, 119, 121, 199, 201, 239}) {
        TextsExport shown = exportTexts(Bytes(size));
        EXPECT_FALSE(shown.text) << size;
        EXPECT_NE(shown.error.find("not whole records of 120 bytes"), std::string::npos) << shown.error;
    }
    EXPECT_TRUE(exportTexts(Bytes(200)).text);
    // An empty file is valid and gives the header with no texts.
    EXPECT_TRUE(exportTexts(Bytes()).text);
}

}  // namespace
}  // namespace assets
