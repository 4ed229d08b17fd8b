// The text screen as video memory, the int 10h text functions and the console library
// that writes through them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/machine/cp852.h"
#include "platform/machine/cpu.h"
#include "platform/runtime/crt.h"
#include "platform/dos/dos.h"
#include "platform/machine/speaker.h"
#include "platform/host/hosts.h"
#include "platform/test_machine.h"
#include "platform/devices/video/text_screen.h"

using pc::testing::TestMachine;
namespace crt = pc::crt;
namespace in = pc::internal;

namespace {

// Characters of one screen row, columns from..to (0-based, inclusive).
std::string rowText(int row, int from = 0, int to = in::kTextColumns - 1) {
    std::string s;
    for (int c = from; c <= to; ++c) s += char(in::textCell(c, row) & 0xFF);
    return s;
}

uint8_t attrAt(int column, int row) { return uint8_t(in::textCell(column, row) >> 8); }

void fillScreen(char ch) {
    for (int r = 0; r < in::kTextRows; ++r)
        for (int c = 0; c < in::kTextColumns; ++c) in::setTextCell(c, r, uint8_t(ch), 0x07);
}

void typeKeys(std::string_view text) {
    for (char c : text) ASSERT_TRUE(pc::keyboard().push(pc::biosKeyFromChar(uint8_t(c))));
}

void typeNamed(const char* name) { ASSERT_TRUE(pc::keyboard().push(*pc::biosKeyFromName(name))); }

pc::Regs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::intr(0x10, r);
    return r;
}

// A terminal of 60 x 20 would cut the screen off where nothing shows it: the program
// is held with a note of the size it needs until the terminal has grown.
TEST(TextTerminal, TooSmallATerminalIsToldTheSizeItNeedsAndHoldsTheProgramUntilItGrows) {
    TestMachine t;
    std::string out;
    int probes = 0;
    auto host = in::makeTextTerminal(
        t.machine(), [&](std::string_view s) { out += s; },
        [&]() -> std::optional<in::TerminalSize> {
            ++probes;
            if (probes == 1) return in::TerminalSize{60, 20};
            if (probes == 2) return in::TerminalSize{80, 24};
            return in::TerminalSize{100, 30};
        });
    crt::gotoXY(70, 25);
    crt::write("Hi");
    host->pump();
    EXPECT_EQ(probes, 3);
    EXPECT_NE(out.find("The text screen needs 80 x 25.\r\nThis terminal is 60 x 20.\r\nEnlarge it to go on."),
              std::string::npos);
    EXPECT_NE(out.find("This terminal is 80 x 24."), std::string::npos);
    // Then the screen is drawn whole on a cleared terminal.
    std::string shown = out.substr(out.rfind("\x1b[2J"));
    EXPECT_NE(shown.find("\x1b[25;1H"), std::string::npos);
    EXPECT_NE(shown.find("Hi"), std::string::npos);
    out.clear();
    host->pump();
    EXPECT_EQ(out, "");
}

TEST(TextTerminal, ARepaintRequestDrawsEveryCellAgain) {
    TestMachine t;
    std::string out;
    auto host = in::makeTextTerminal(t.machine(), [&](std::string_view s) { out += s; });
    crt::write("Hi");
    host->pump();
    out.clear();
    host->pump();
    ASSERT_EQ(out, "");
    in::requestTextRepaint();  // what Ctrl+L and SIGWINCH do
    host->pump();
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("Hi"), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos) << "the last row too";
    out.clear();
    host->pump();
    EXPECT_EQ(out, "");
}

}  // namespace

TEST(TextScreen, StartsBlankWithTheCursorHome) {
    TestMachine t;
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
    EXPECT_EQ(in::textCell(79, 24), 0x0720);
    EXPECT_EQ(pc::peekw(pc::FarPtr{0xB800, 2 * (24 * 80 + 79)}), 0x0720);
    EXPECT_EQ(pc::peekw(pc::FarPtr{0x40, 0x50}), 0);
    EXPECT_FALSE(in::textScreenInUse());
}

TEST(TextScreen, CursorFunctionsKeepThePositionInTheBiosDataArea) {
    TestMachine t;
    video(0x0200, 0, 0, 0x0C22);  // row 12, column 34
    EXPECT_EQ(pc::peekb(pc::FarPtr{0x40, 0x50}), 34);
    EXPECT_EQ(pc::peekb(pc::FarPtr{0x40, 0x51}), 12);
    pc::Regs r = video(0x0300);
    EXPECT_EQ(r.dx, 0x0C22);
    EXPECT_EQ(r.cx, 0x0607);
    EXPECT_TRUE(in::textScreenInUse());
    video(0x0100, 0, 0x2000);  // hidden cursor
    EXPECT_FALSE(in::textCursor().visible);
}

TEST(TextScreen, WriteCharacterAndAttributeRepeatsWithoutMovingTheCursor) {
    TestMachine t;
    video(0x0200, 0, 0, 0x024E);  // row 2, column 78
    video(0x0941, 0x001E, 5);     // 'A', yellow on blue, 5 copies
    EXPECT_EQ(in::textCell(78, 2), 0x1E41);
    EXPECT_EQ(in::textCell(79, 2), 0x1E41);
    // The copies run on into the next row.
    EXPECT_EQ(rowText(3, 0, 3), "AAA ");
    EXPECT_EQ(attrAt(2, 3), 0x1E);
    EXPECT_EQ(attrAt(3, 3), 0x07);
    EXPECT_EQ(video(0x0300).dx, 0x024E);
    pc::Regs r = video(0x0800);
    EXPECT_EQ(r.ax, 0x1E41);

    // Function 0Ah keeps the attributes.
    video(0x0A42, 0, 2);
    EXPECT_EQ(in::textCell(78, 2), 0x1E42);

    // At the end of the screen the copies stop.
    video(0x0200, 0, 0, 0x184F);
    video(0x0958, 0x0007, 100);
    EXPECT_EQ(in::textCell(79, 24), 0x0758);
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
}

TEST(TextScreen, ScrollFunctionsMoveOnlyTheRectangle) {
    struct Case {
        uint16_t ax;
        std::vector<std::string> rows;  // rows 1..4, columns 1..3 after the call
    } cases[] = {
        {0x0601, {"bbb", "ccc", "ddd", "   "}},
        {0x0602, {"ccc", "ddd", "   ", "   "}},
        {0x0701, {"   ", "aaa", "bbb", "ccc"}},
        {0x0600, {"   ", "   ", "   ", "   "}},
        {0x0609, {"   ", "   ", "   ", "   "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        TestMachine t;
        fillScreen('x');
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 3; ++col) in::setTextCell(col, r, uint8_t('a' + r - 1), 0x07);
        video(c.ax, 0x4F00, 0x0101, 0x0403);  // rows 1..4, columns 1..3, white on red
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(rowText(r, 1, 3), c.rows[size_t(r - 1)]) << "row " << r;
        EXPECT_EQ(rowText(0, 0, 4), "xxxxx");
        EXPECT_EQ(rowText(2, 0, 0) + rowText(2, 4, 4), "xx");
        EXPECT_EQ(rowText(5, 0, 4), "xxxxx");
        if (c.rows[3] == "   ") {
            EXPECT_EQ(attrAt(1, 4), 0x4F);
        }
    }
}

TEST(TextScreen, TeletypeKeepsAttributesAndScrollsAtTheBottom) {
    TestMachine t;
    in::setTextCell(0, 0, ' ', 0x1F);
    video(0x0E41);
    EXPECT_EQ(in::textCell(0, 0), 0x1F41);
    video(0x0E42);
    video(0x0E08);
    video(0x0E43);
    video(0x0E0D);
    video(0x0E0A);
    EXPECT_EQ(rowText(0, 0, 2), "AC ");
    EXPECT_EQ(video(0x0300).dx, 0x0100);

    video(0x0200, 0, 0, 0x184F);
    in::setTextCell(0, 1, 'q', 0x07);
    video(0x0E5A);  // the last cell, then the screen scrolls up a line
    EXPECT_EQ(video(0x0300).dx, 0x1800);
    EXPECT_EQ(rowText(23, 79, 79), "Z");
    EXPECT_EQ(rowText(0, 0, 0), "q");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
}

TEST(TextScreen, ConsoleOutputAppearsAsTeletypeText) {
    TestMachine t;
    pc::dos::writeConsoleLine("Inicializace ...");
    pc::dos::writeConsole("dál"_cp852);
    EXPECT_EQ(rowText(0, 0, 15), "Inicializace ...");
    EXPECT_EQ(rowText(1, 0, 2), std::string("dál"_cp852));
    EXPECT_EQ(video(0x0300).dx, 0x0103);
    // Mirrored console lines do not make the screen a full-screen text program.
    EXPECT_FALSE(in::textScreenInUse());
}

TEST(TextScreen, DumpAndSnapGiveTheScreenAsUtf8Lines) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig config;
    config.textDump = folder + "/dump.txt";
    {
        TestMachine t(config);
        in::setTextCell(0, 0, 0xC9, 0x07);  // double top-left corner
        in::setTextCell(1, 0, 0x11, 0x07);  // the PC's triangle symbol
        in::setTextCell(2, 0, 0xA7, 0x07);  // ž
        in::setTextCell(3, 0, 0x00, 0x07);
        in::setTextCell(79, 24, 'E', 0x07);
        std::string dump = in::textScreenUtf8();
        std::istringstream lines(dump);
        std::string first, line;
        std::getline(lines, first);
        EXPECT_EQ(first, "╔◄ž " + std::string(76, ' '));
        int count = 1;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_EQ(pc::utf8ToCp852(line).size(), 80u);
        }
        EXPECT_EQ(count, 25);
        EXPECT_EQ(dump.substr(dump.size() - 2), "E\n");

        t.machine().snap(folder + "/snap.txt");
        std::ifstream snap(folder + "/snap.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(snap), {}), dump);
        in::setTextCell(0, 1, 'L', 0x07);
    }
    // Written again at the end, with the last change.
    std::ifstream f(folder + "/dump.txt");
    std::string all(std::istreambuf_iterator<char>(f), {});
    ASSERT_GT(all.size(), 100u);
    EXPECT_EQ(all.substr(all.find('\n') + 1, 1), "L");
    std::filesystem::remove_all(folder);
}

TEST(Crt, WindowPositionsAreRelativeToTheWindow) {
    TestMachine t;
    fillScreen('.');
    crt::window(10, 5, 30, 10);
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 1);
    EXPECT_EQ(video(0x0300).dx, 0x0409);

    crt::gotoXY(3, 2);
    EXPECT_EQ(video(0x0300).dx, 0x050B);
    EXPECT_EQ(crt::whereX(), 3);
    EXPECT_EQ(crt::whereY(), 2);

    struct Outside {
        int x, y;
    } outside[] = {{0, 1}, {1, 0}, {22, 1}, {1, 7}};
    for (auto o : outside) {
        crt::gotoXY(o.x, o.y);
        EXPECT_EQ(crt::whereX(), 3);
        EXPECT_EQ(crt::whereY(), 2);
    }

    crt::textColor(crt::Yellow);
    crt::textBackground(crt::Blue);
    crt::write("AB");
    EXPECT_EQ(in::textCell(11, 5), 0x1E41);
    EXPECT_EQ(in::textCell(12, 5), 0x1E42);
    EXPECT_EQ(crt::whereX(), 5);

    // An invalid window changes nothing.
    crt::window(5, 5, 4, 6);
    crt::window(1, 1, 81, 25);
    EXPECT_EQ(crt::whereX(), 5);
    crt::gotoXY(21, 6);
    EXPECT_EQ(video(0x0300).dx, 0x091D);

    // clrScr fills the window only, with the current attribute, and homes the cursor.
    crt::clrScr();
    EXPECT_EQ(in::textCell(9, 4), 0x1E20);
    EXPECT_EQ(in::textCell(29, 9), 0x1E20);
    EXPECT_EQ(rowText(4, 8, 8) + rowText(4, 30, 30) + rowText(3, 9, 9) + rowText(10, 9, 9), "....");
    EXPECT_EQ(video(0x0300).dx, 0x0409);
    EXPECT_TRUE(in::textScreenInUse());
}

TEST(Crt, WritingWrapsAndScrollsInsideTheWindow) {
    TestMachine t;
    fillScreen('.');
    crt::window(5, 3, 8, 4);  // 4 columns, 2 rows
    crt::write("abcdefghij");
    EXPECT_EQ(rowText(2, 3, 9), ".efgh..");
    EXPECT_EQ(rowText(3, 3, 9), ".ij  ..");
    EXPECT_EQ(rowText(1, 3, 9), ".......");
    EXPECT_EQ(rowText(4, 3, 9), ".......");
    EXPECT_EQ(crt::whereX(), 3);
    EXPECT_EQ(crt::whereY(), 2);

    // CR to the window's left edge, LF down (scrolling), BS back without erasing.
    crt::write("\rX\nY\b\bZ");
    EXPECT_EQ(rowText(2, 4, 7), "Xj  ");
    EXPECT_EQ(rowText(3, 4, 7), "ZY  ");

    crt::gotoXY(2, 1);
    crt::clrEol();
    EXPECT_EQ(rowText(2, 3, 9), ".X   ..");

    crt::writeLine("k");
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 2);
}

TEST(Crt, TextAttributeComposition) {
    TestMachine t;
    struct Case {
        uint8_t start, foreground, background, expected;
    } cases[] = {
        {0x07, crt::White, crt::Blue, 0x1F},
        {0x1F, crt::Yellow, crt::Black, 0x0E},
        {0x07, crt::LightRed | crt::Blink, crt::Green, 0xAC},
        {0x07, crt::Red, crt::Yellow, 0x64},  // backgrounds above 7 lose their high bit
    };
    for (const auto& c : cases) {
        crt::setTextAttr(c.start);
        crt::textColor(c.foreground);
        crt::textBackground(c.background);
        EXPECT_EQ(crt::textAttr(), c.expected);
    }
}

TEST(Crt, ReadKeyGivesZeroThenTheScanCodeForKeysWithoutACharacter) {
    TestMachine t;
    EXPECT_FALSE(crt::keyPressed());
    typeNamed("F1");
    typeKeys("a");
    typeNamed("Left");
    EXPECT_TRUE(crt::keyPressed());
    EXPECT_EQ(crt::readKey(), 0);
    EXPECT_TRUE(crt::keyPressed());
    EXPECT_EQ(crt::readKey(), 0x3B);
    EXPECT_EQ(crt::readKey(), 'a');
    EXPECT_EQ(crt::readKey(), 0);
    EXPECT_EQ(crt::readKey(), 0x4B);
    EXPECT_FALSE(crt::keyPressed());
    // No echo.
    EXPECT_EQ(rowText(0, 0, 3), "    ");
}

TEST(Crt, ReadLineEditsWithEchoInsideTheWindow) {
    TestMachine t;
    crt::window(11, 3, 20, 4);
    typeKeys("abc\bd");
    typeNamed("Left");  // no editing keys beyond Backspace
    typeKeys("e\r");
    EXPECT_EQ(crt::readLine(), "abde");
    EXPECT_EQ(rowText(2, 10, 19), "abde      ");
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 2);

    // Backspace on an empty line does nothing; the limit drops further characters.
    crt::clrScr();
    typeKeys("\bwxyz\r");
    EXPECT_EQ(crt::readLine(3), "wxy");
    EXPECT_EQ(rowText(2, 10, 14), "wxy  ");
}

TEST(Crt, ReadLineBackspaceReturnsToTheRowAbove) {
    TestMachine t;
    crt::window(11, 3, 14, 5);  // 4 columns
    typeKeys("abcde\b\bX\r");
    EXPECT_EQ(crt::readLine(), "abcX");
    EXPECT_EQ(rowText(2, 10, 13), "abcX");
    EXPECT_EQ(rowText(3, 10, 13), "    ");
}

TEST(Crt, ReadLineKeepsUpTo255Characters) {
    TestMachine t;
    std::string typed(300, 'k');
    std::string got;
    // The key buffer holds 15 keys; feed it as the line is read.
    size_t next = 0;
    pc::FarPtr feeder = pc::installCode([&](pc::Regs&) {
        while (next < typed.size() + 1 && pc::keyboard().size() < 10)
            pc::keyboard().push(pc::biosKeyFromChar(next++ < typed.size() ? 'k' : '\r'));
    });
    pc::setVector(0x1C, feeder);
    got = crt::readLine();
    EXPECT_EQ(got.size(), 255u);
}

TEST(Crt, DelayWaitsOnTheMachineClockAndSoundSetsTheSpeaker) {
    TestMachine t;
    uint64_t start = t.machine().now();
    crt::delay(333);
    uint64_t waited = t.machine().now() - start;
    uint64_t expected = 333ull * pc::kPitHz / 1000;
    EXPECT_GE(waited, expected);
    EXPECT_LT(waited, expected + 2 * pc::kQuantum);

    crt::sound(999);
    EXPECT_EQ(in::speakerTone(), 999u);
    crt::noSound();
    EXPECT_EQ(in::speakerTone(), 0u);
}

TEST(Crt, ModeResetClearsTheScreenAndEndsItsUse) {
    TestMachine t;
    crt::textBackground(crt::Blue);
    crt::clrScr();
    crt::write("x");
    EXPECT_TRUE(in::textScreenInUse());
    in::clearTextScreen();
    EXPECT_FALSE(in::textScreenInUse());
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
    EXPECT_EQ(video(0x0300).dx, 0);
}

TEST(TextTerminal, TakesTheTerminalOnlyOnceTheScreenIsUsedAndRedrawsChangedCells) {
    TestMachine t;
    std::string out;
    auto host = in::makeTextTerminal(t.machine(), [&](std::string_view s) { out += s; });
    pc::dos::writeConsoleLine("Inicializace ...");
    host->pump();
    EXPECT_EQ(out, "");

    crt::write("Hi");
    host->pump();
    EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u);
    EXPECT_NE(out.find("Inicializace ..."), std::string::npos);
    EXPECT_NE(out.find("Hi"), std::string::npos);
    out.clear();
    host->pump();
    EXPECT_EQ(out, "");

    crt::gotoXY(10, 5);
    crt::textColor(crt::Yellow);
    crt::write("ž"_cp852);
    host->pump();
    EXPECT_EQ(out, "\x1b[?25l\x1b[5;10H\x1b[0;93;40mž\x1b[5;11H\x1b[?25h");
    out.clear();
    crt::setTextAttr(0x94);  // blinking red on blue
    crt::write("ab");
    host->pump();
    // The terminal's cursor already stands where the new cells start.
    EXPECT_EQ(out, "\x1b[?25l\x1b[0;31;44;5mab\x1b[5;13H\x1b[?25h");

    // A mode reset gives the terminal back at once, so a report that follows is seen.
    out.clear();
    in::clearTextScreen();
    EXPECT_EQ(out, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
    out.clear();
    host->pump();
    EXPECT_EQ(out, "");

    // Graphics modes are not shown in the terminal.
    crt::write("again");
    host->pump();
    EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u);
    out.clear();
    video(0x0013);
    host->pump();
    EXPECT_EQ(out, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
}

// The capture dialog's frame over the message area, as the setup program draws it.
void drawMessageFrame() {
    in::setTextCell(5, 0, 0xC9, 0x07);
    in::setTextCell(73, 0, 0xBB, 0x07);
    in::setTextCell(5, 2, 0xC8, 0x07);
    in::setTextCell(73, 2, 0xBC, 0x07);
    for (int c = 6; c < 73; ++c) {
        in::setTextCell(c, 0, 0xCD, 0x07);
        in::setTextCell(c, 2, 0xCD, 0x07);
    }
    crt::gotoXY(8, 2);
    crt::write("Stiskn");  // the screen is in use
}

void readShiftState() {
    pc::Regs r;
    r.setAh(0x12);
    pc::intr(0x16, r);
}

// A terminal cannot report a modifier key alone: while the program waits for one, the
// frame's bottom line says where it can be captured; the frame comes back afterwards.
TEST(TextTerminal, WaitingForAModifierAloneShowsWhereItCanBeCaptured) {
    TestMachine t;
    std::string out;
    auto host = in::makeTextTerminal(t.machine(), [&](std::string_view s) { out += s; });
    drawMessageFrame();
    host->pump();
    EXPECT_EQ(out.find("PC_TEXT=window"), std::string::npos);  // nobody asked yet

    out.clear();
    readShiftState();
    ::testing::internal::CaptureStderr();
    host->pump();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::string note = " Shift, Ctrl, Alt alone: only in the text window (PC_TEXT=window) ";
    EXPECT_NE(out.find("\x1b[3;8H\x1b[0;93;40m" + note), std::string::npos) << out;
    out.clear();
    readShiftState();
    host->pump();
    EXPECT_EQ(out, "");  // shown once, not again on every pass

    // The waiting is over: the frame's line is drawn again where the note was.
    t.machine().advance(pc::kPitHz);
    host->pump();
    std::string line;
    for (size_t i = 0; i < note.size(); ++i) line += "═";
    EXPECT_NE(out.find("\x1b[3;8H\x1b[0;37;40m" + line), std::string::npos) << out;
}

TEST(TextTerminal, WithoutTheFrameTheNoteGoesToStandardErrorOnce) {
    TestMachine t;
    std::string out;
    auto host = in::makeTextTerminal(t.machine(), [&](std::string_view s) { out += s; });
    crt::write("Press a key");
    ::testing::internal::CaptureStderr();
    for (int pass = 0; pass < 3; ++pass) {
        readShiftState();
        host->pump();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "pc: a terminal cannot report Shift, Ctrl or Alt alone; they can be captured in the text window "
              "(PC_TEXT=window)\n");
    EXPECT_EQ(out.find("PC_TEXT=window"), std::string::npos);
}
