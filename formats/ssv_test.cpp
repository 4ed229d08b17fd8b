/*
 * Checks how SSV scripts are read and written, along with the decimal parser and the DOS line
 * splitter. Script text goes through parse, which hands its bytes to parseVideoScript, and the
 * tests compare the resulting commands field by field. The writer tests go the other way, and one
 * of them feeds the encoded bytes back to the parser. The last test drives ScriptReader from a
 * plain list of lines, to show how far each step reads.
 */
#include "formats/ssv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/decimal.h"
#include "formats/text_lines.h"

namespace formats {
namespace {

// Characters are copied one for one, so CR, LF and Ctrl-Z reach the parser as they stand. A
// literal passed here ends at its first zero byte.
std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

VideoScript parse(std::string_view text) { return parseVideoScript(bytesOf(text)); }

TEST(Decimal, ValidAndInvalid) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"100", 100},
        {"-10", -10},
        {"+7", 7},
        {"  42", 42},
        {"65535", 65535},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"12 ", std::nullopt},
        {"-", std::nullopt},
        {"$1F", std::nullopt},
        {"1.5", std::nullopt},
    };
    // The range edge is exact: 2147483647 is a value, while one more is nullopt and does not wrap.
    // Blanks are accepted in front of the digits but not after them.
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ScriptNumbers, ReadingRules) {
    // The low 16 bits are read as signed: 65526 - 65536 = -10, and 65536 itself leaves 0.
    EXPECT_EQ(scriptCoordinate("65526"), -10);
    EXPECT_EQ(scriptCoordinate("100"), 100);
    EXPECT_EQ(scriptCoordinate("-10"), -10);
    EXPECT_EQ(scriptCoordinate("65536"), 0);
    EXPECT_EQ(scriptCoordinate("x"), 0);
    EXPECT_EQ(scriptSpeed("25"), 18);
    EXPECT_EQ(scriptSpeed("9"), 9);
    EXPECT_EQ(scriptSpeed(""), 0);
    EXPECT_EQ(scriptSeconds("300"), 255);
    EXPECT_EQ(scriptSeconds("3"), 3);
    // Bytes wrap where speed and seconds stop at their limit: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(scriptByte("300"), 44);
    EXPECT_EQ(scriptByte("abc"), 0);
    EXPECT_EQ(scriptByte("-1"), 255);
    // Text that is not a number gives no slot at all, not slot 0, so that it can be told from a
    // real slot. A number too large still wraps: 258 - 256 = 2.
    EXPECT_EQ(scriptSlot("abc"), std::nullopt);
    EXPECT_EQ(scriptSlot(""), std::nullopt);
    EXPECT_EQ(scriptSlot("258"), 2);
}

TEST(ScriptNumbers, FrameDelay) {
    struct Case {
        uint16_t speed, seconds, ticks;
    } cases[] = {
        {18, 0, 1}, {9, 0, 10}, {1, 0, 18}, {0, 0, 19}, {0, 1, 18}, {0, 2, 36}, {0, 3, 55}, {0, 255, 4641}, {5, 5, 91},
    };
    // With seconds at 0 the delay is 19 - speed, so speed 18 gives 1 tick. Otherwise the seconds
    // win and the speed is ignored: 5 and 5 give 5 x 18.2 = 91, not 14. Rounding goes both ways:
    // 36.4 becomes 36 and 54.6 becomes 55.
    for (const auto& c : cases) EXPECT_EQ(frameDelayTicks(c.speed, c.seconds), c.ticks) << c.speed << ' ' << c.seconds;
}

TEST(ScriptParse, CommandsAndParameters) {
    auto s = parse(
        "C:\\VIDEO\r\n"
        "LOAD PICTURE\r\nLOGO.obr\r\n100\r\n50\r\n"
        "SET DELAY\r\n0\r\n3\r\n"
        "SET DELAY\r\n25\r\n0\r\n"
        "LOAD PALETTE\r\nintro.ssp\r\n"
        "SHOW PICTURES\r\n"
        "CLEAR PICTURE\r\n"
        "CHANGE COLOR\r\n300\r\n"
        "COLOR PALETTE\r\n50\r\n100\r\n200\r\n"
        "LOAD SOUND\r\nbum.wav\r\n7\r\n"
        "PLAY SOUND\r\nabc\r\n");
    EXPECT_EQ(s.directory, "C:\\VIDEO");
    // The directory line is not a command, so the ten keywords give exactly ten entries; a wrong
    // parameter count for one of them would shift all that follow.
    ASSERT_EQ(s.commands.size(), 10u);
    const auto& pic = s.commands[0];
    EXPECT_EQ(pic.kind, ScriptCommandKind::LoadPicture);
    EXPECT_EQ(pic.fileName, "LOGO.obr");
    EXPECT_EQ(pic.x, 100);
    EXPECT_EQ(pic.y, 50);
    EXPECT_EQ(s.commands[1].delayTicks, 55);
    // The stored speed is already limited, and the delay is worked out from the limited value: 25
    // becomes 18, then 19 - 18 = 1.
    EXPECT_EQ(s.commands[2].speed, 18);
    EXPECT_EQ(s.commands[2].delayTicks, 1);
    EXPECT_EQ(s.commands[3].fileName, "intro.ssp");
    EXPECT_EQ(s.commands[4].kind, ScriptCommandKind::ShowPictures);
    EXPECT_EQ(s.commands[5].kind, ScriptCommandKind::ClearPicture);
    EXPECT_EQ(s.commands[6].colour, 44);
    EXPECT_EQ(s.commands[7].red, 50);
    EXPECT_EQ(s.commands[7].green, 100);
    EXPECT_EQ(s.commands[7].blue, 200);
    EXPECT_EQ(s.commands[8].fileName, "bum.wav");
    EXPECT_EQ(s.commands[8].slot, 7);
    EXPECT_EQ(s.commands[9].kind, ScriptCommandKind::PlaySound);
    // A sound command without a usable slot stays in the list; the empty slot is what marks it to
    // be skipped.
    EXPECT_EQ(s.commands[9].slot, std::nullopt);
}

TEST(ScriptParse, KeywordsMustBeExact) {
    // Lines that are not keywords are skipped one by one, their would-be parameters too.
    auto s = parse("DIR\r\nload picture\r\nLOGO.obr\r\nSHOW PICTURES \r\nSHOW PICTURES\r\n");
    // The lower-case line claims no parameters, so the file name after it becomes a skipped step
    // of its own. A single trailing blank is enough to spoil a keyword.
    ASSERT_EQ(s.commands.size(), 4u);
    EXPECT_EQ(s.commands[0].kind, ScriptCommandKind::Skipped);
    EXPECT_EQ(s.commands[0].line, "load picture");
    EXPECT_EQ(s.commands[1].line, "LOGO.obr");
    EXPECT_EQ(s.commands[2].kind, ScriptCommandKind::Skipped);
    EXPECT_EQ(s.commands[3].kind, ScriptCommandKind::ShowPictures);
}

TEST(ScriptParse, MissingParametersAtTheEndReadAsEmpty) {
    struct Case {
        const char* text;
        ScriptCommandKind kind;
        std::optional<uint8_t> slot;
    } cases[] = {
        {"D\r\nLOAD PICTURE\r\nA.obr\r\n", ScriptCommandKind::LoadPicture, std::nullopt},
        {"D\r\nLOAD SOUND\r\nA.wav", ScriptCommandKind::LoadSound, std::nullopt},
        {"D\r\nPLAY SOUND\r\n", ScriptCommandKind::PlaySound, std::nullopt},
        {"D\r\nCHANGE COLOR", ScriptCommandKind::ChangeColor, std::nullopt},
    };
    // Each text ends inside or just before the parameters, with or without a final CR LF. The
    // command must still come out, with 0 for the missing numbers and no slot for a missing slot.
    for (const auto& c : cases) {
        auto s = parse(c.text);
        ASSERT_EQ(s.commands.size(), 1u) << c.text;
        EXPECT_EQ(s.commands[0].kind, c.kind);
        EXPECT_EQ(s.commands[0].slot, c.slot);
        EXPECT_EQ(s.commands[0].x, 0);
        EXPECT_EQ(s.commands[0].colour, 0);
    }
}

TEST(ScriptParse, EmptyAndDirectoryOnly) {
    EXPECT_EQ(parse(""), VideoScript{});
    auto s = parse("INTRO\r\n");
    EXPECT_EQ(s.directory, "INTRO");
    EXPECT_TRUE(s.commands.empty());
}

// The Ctrl-Z literals are split in two because a hex escape would otherwise take the following b
// or c as another digit. In the long case the 45 characters beyond 255 are dropped and do not form
// a line of their own.
TEST(TextLines, DosRules) {
    std::string longLine(300, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"ab\x1A"
         "cd",
         {"ab"}},
        {"\x1A", {}},
        {longLine + "\r\nnext", {std::string(255, 'a'), "next"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitTextLines(bytesOf(c.text)), c.lines);
}

TEST(ScriptWriter, ExtensionRule) {
    EXPECT_EQ(withDefaultExtension("logo", "obr"), "logo.obr");
    EXPECT_EQ(withDefaultExtension("LOGO.OBR", "obr"), "LOGO.OBR");
    // Only the all-lower and all-upper forms count as present, so a mixed-case extension gets a
    // second one.
    EXPECT_EQ(withDefaultExtension("Logo.Obr", "obr"), "Logo.Obr.obr");
    // The extension is searched for anywhere in the name, so ".obr" inside ".obrx" is enough.
    EXPECT_EQ(withDefaultExtension("a.obrx", "obr"), "a.obrx");
    EXPECT_EQ(withDefaultExtension("bum", "wav"), "bum.wav");
    EXPECT_EQ(withDefaultExtension("pal.SSP", "ssp"), "pal.SSP");
}

TEST(ScriptWriter, TypedNumbers) {
    // Negative numbers are written as their unsigned 16-bit form, 65536 - 10 = 65526; larger ones
    // lose the upper bits, 70000 - 65536 = 4464.
    EXPECT_EQ(coordinateText(-10), "65526");
    EXPECT_EQ(coordinateText(70000), "4464");
    EXPECT_EQ(byteText(300), "44");
    EXPECT_EQ(byteText(-1), "255");
}

TEST(ScriptWriter, WritesCrLfLinesAndReadsBack) {
    VideoScript script;
    script.directory = "C:\\VIDEO\\INTRO";
    // The negative x is written as 65526 and must come back as -10, which ties the writer's
    // unsigned form to the reader's signed one.
    ScriptCommand pic{.kind = ScriptCommandKind::LoadPicture, .fileName = "logo.obr", .x = -10, .y = 50};
    ScriptCommand delay{.kind = ScriptCommandKind::SetDelay, .speed = 0, .seconds = 1};
    ScriptCommand sound{.kind = ScriptCommandKind::LoadSound, .fileName = "a.wav", .slot = 3};
    script.commands = {pic, delay, {.kind = ScriptCommandKind::ShowPictures}, sound};
    auto bytes = encodeVideoScript(script);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "C:\\VIDEO\\INTRO\r\n"
              "LOAD PICTURE\r\nlogo.obr\r\n65526\r\n50\r\n"
              "SET DELAY\r\n0\r\n1\r\n"
              "SHOW PICTURES\r\n"
              "LOAD SOUND\r\na.wav\r\n3\r\n");
    auto back = parseVideoScript(bytes);
    // The file holds only speed and seconds, so the parser fills in Round(1 x 18.2) = 18. Without
    // this line the whole-struct comparison below would fail on delayTicks.
    script.commands[1].delayTicks = 18;  // worked out by the reader
    EXPECT_EQ(back, script);
}

TEST(ScriptReader, StepsFromALineSource) {
    std::vector<std::string> lines = {"D", "PLAY SOUND", "4", "junk"};
    size_t at = 0;
    // The counter is captured by reference, so the test can see how many lines the reader has
    // taken.
    ScriptReader reader([&](std::string& line) {
        if (at == lines.size()) return false;
        line = lines[at++];
        return true;
    });
    std::string dir;
    ASSERT_TRUE(reader.readDirectory(dir));
    EXPECT_EQ(dir, "D");
    auto first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->slot, 4);
    // Directory, keyword and one parameter make three lines; "junk" must still be waiting for the
    // next step.
    EXPECT_EQ(at, 3u);  // the parameters of one command, no further
    EXPECT_EQ(reader.next()->kind, ScriptCommandKind::Skipped);
    EXPECT_FALSE(reader.next());
}

}  // namespace
}  // namespace formats
