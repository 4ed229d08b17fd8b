// textdef run as a program, headless, with scripted keys: the records it appends to
// "texty.def" and its form on the text screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/machine/cp852.h"
#include "tests/e2e.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;
using fixtures::at;
using fixtures::screenRows;

namespace {

// Builds the key script for one run; each line needs its own Enter, the long text first.
std::string typed(const std::string& longText, const std::string& shortText) {
    return "text " + longText + "\nkey Enter\ntext " + shortText + "\nkey Enter\n";
}

// Builds the expected field the way the record stores it: cut to the size, then filled with zero
// bytes. "Ahoj!" in 80 bytes is 5 letters and 75 zeros.
std::string field(const std::string& text, size_t size) {
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    return f;
}

}  // namespace

TEST(Textdef, AppendsOneRecordPerRunCutAndPadded) {
    e2e::Folder f;
    std::string sixty(60, 's');
    // Digits at positions 0, 10, 20 and so on make the place of the cut visible: the 40 characters
    // kept hold the digits 0 to 3, while a text of equal letters would hide a shifted start.
    for (int i = 0; i < 6; ++i) sixty[size_t(i * 10)] = char('0' + i);
    auto r = e2e::run(f, "textdef", {}, typed("Ahoj!", sixty));
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Text cislo 0 pridan do texty.def\nText pro 320x200 zkracen na 40 znaku\n");
    std::string first = f.read("texty.def");
    ASSERT_EQ(first.size(), 120u);
    EXPECT_EQ(first, field("Ahoj!", 80) + field(sixty, 40));

    std::string longer(90, 'L');
    r = e2e::run(f, "textdef", {}, typed(longer, "Žluťoučký kůň"), {{"PC_TEXT_DUMP", f.beside("screen.txt")}});
    ASSERT_EQ(r.exitCode, 0);
    std::string both = f.read("texty.def");
    ASSERT_EQ(both.size(), 240u);
    EXPECT_EQ(both.substr(0, 120), first);
    // The key script is UTF-8, but the record holds code page 852 with one byte per character: the
    // 13 characters take 13 bytes, and 27 zeros follow.
    EXPECT_EQ(both.substr(120), field(longer, 80) + field(std::string("Žluťoučký kůň"_cp852), 40));
    // The end clears the screen and says the text's number and what was cut.
    const std::string said = "Text cislo 1 pridan do texty.def\nText pro 640x400 zkracen na 80 znaku\n";
    EXPECT_EQ(r.out, said);
    auto rows = screenRows(f.readBeside("screen.txt"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "Text cislo 1 pridan do texty.def" + std::string(48, ' '));
    EXPECT_EQ(rows[1], "Text pro 640x400 zkracen na 80 znaku" + std::string(44, ' '));
    for (size_t y = 2; y < rows.size(); ++y) EXPECT_EQ(rows[y], std::string(80, ' '));
}

TEST(Textdef, EmptyLinesGiveAZeroRecordAndADamagedFileStaysShifted) {
    e2e::Folder f;
    // 200 is no multiple of 120, so the new record has no number and the message gives its byte
    // position instead. The old bytes stay and the record goes right after them: 200 + 120 = 320.
    f.write("texty.def", std::string(200, 'x'));
    auto r = e2e::run(f, "textdef", {}, "key Enter\nkey Enter\n");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Text pridan do texty.def od bajtu 200; delka souboru neni nasobkem 120 bajtu\n");
    std::string file = f.read("texty.def");
    ASSERT_EQ(file.size(), 320u);
    EXPECT_EQ(file.substr(0, 200), std::string(200, 'x'));
    EXPECT_EQ(file.substr(200), std::string(120, '\0'));
}

TEST(Textdef, FileThatCanNeitherBeOpenedNorCreated) {
    e2e::Folder f;
    // A folder of that name can neither be opened as a file nor replaced by a new one. The run
    // ends before the form, so it needs no keys.
    fs::create_directory(f.file("texty.def"));
    auto r = e2e::run(f, "textdef", {}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Nelze zapisovat na disk!\n");
    EXPECT_TRUE(fs::is_directory(f.file("texty.def")));
}

TEST(Textdef, FormAndTypedTexts) {
    e2e::Folder f;
    std::string form = f.beside("form.txt"), typedLong = f.beside("long.txt"), shown = f.beside("shown.txt");
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += char('a' + i % 26);
    // The first Enter comes after the second snapshot, so the long text is seen uncut. Two
    // Backspaces take "ký" off "krátký", and the ý typed next gives "krátý".
    std::string input = "wait 1\nsnap " + form + "\ntext " + hundred + "\nwait 1\nsnap " + typedLong +
                        "\nkey Enter\ntext krátký\nkey Backspace\nkey Backspace\ntext ý\nwait 1\nsnap " + shown +
                        "\nkey Enter\n";
    ASSERT_EQ(e2e::run(f, "textdef", {}, input).exitCode, 0);

    auto rows = screenRows(f.readBeside("form.txt"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(at(rows, 28, 10, 27), "Text pro rozliseni 640x400:");
    EXPECT_EQ(at(rows, 28, 15, 27), "Text pro rozliseni 320x200:");
    // Each mark stands right after the last position of its field. The long field starts at column
    // 2 and fills 78 columns of row 11 and 2 of row 12, so its mark is at column 4; the short one
    // ends at column 41, so its mark is at 42.
    EXPECT_EQ(at(rows, 4, 12, 2), "◄█");
    EXPECT_EQ(at(rows, 42, 16, 2), "◄█");
    EXPECT_EQ(at(rows, 1, 11, 80), std::string(80, ' '));

    // 100 typed characters wrap in the 78-column area of rows 11 and 12.
    rows = screenRows(f.readBeside("long.txt"));
    EXPECT_EQ(at(rows, 2, 11, 78), hundred.substr(0, 78));
    EXPECT_EQ(at(rows, 2, 12, 22), hundred.substr(78));
    // The 22 characters left over end at column 23; blanks fill columns 24 to 79, the rest of the
    // input area.
    EXPECT_EQ(at(rows, 24, 12, 56), std::string(56, ' '));

    // After Enter the long text shows cut to 80; the short one is being typed.
    rows = screenRows(f.readBeside("shown.txt"));
    EXPECT_EQ(at(rows, 2, 11, 78), hundred.substr(0, 78));
    // The cut text ends after two characters of row 12; the blank in the third cell shows that the
    // rest of the typed line was cleared.
    EXPECT_EQ(at(rows, 2, 12, 3), hundred.substr(78, 2) + " ");
    EXPECT_EQ(at(rows, 2, 16, 7), "krátý  ");
    EXPECT_EQ(at(rows, 42, 16, 2), "◄█");

    std::string file = f.read("texty.def");
    ASSERT_EQ(file.size(), 120u);
    EXPECT_EQ(file.substr(0, 80), hundred.substr(0, 80));
    EXPECT_EQ(file.substr(80), field(std::string("krátý"_cp852), 40));
}

// Only a line longer than its field is told as cut.
TEST(Textdef, SaysWhenALineWasCutToItsField) {
    // The sizes lie on both sides of the limit: 80 and 40 characters just fit and give no message,
    // and one character more in either field names that field alone.
    struct Case {
        size_t longSize, shortSize;
        const char* said;
    } cases[] = {
        {80, 40, ""},
        {81, 40, "Text pro 640x400 zkracen na 80 znaku\n"},
        {80, 41, "Text pro 320x200 zkracen na 40 znaku\n"},
    };
    for (const auto& c : cases) {
        e2e::Folder f;
        auto r = e2e::run(f, "textdef", {}, typed(std::string(c.longSize, 'l'), std::string(c.shortSize, 's')));
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, std::string("Text cislo 0 pridan do texty.def\n") + c.said)
            << c.longSize << " " << c.shortSize;
    }
}
