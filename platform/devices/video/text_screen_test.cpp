// The text screen as video memory and the int 10h text functions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/devices/video/test_text_screen.h"
#include "platform/devices/video/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/host/hosts.h"
#include "platform/machine/cp852.h"
#include "platform/machine/cpu.h"
#include "platform/machine/speaker.h"
#include "platform/runtime/crt.h"
#include "platform/test_machine.h"

using namespace pc::testing;
namespace crt = pc::crt;
namespace in = pc::internal;

// Runs the text screen on a new TestMachine in each test and checks cells, attributes, cursor and
// dumps. Most steps call int 10h through video(), whose first argument holds the function in the
// high byte and AL in the low one, so 0x0941 is function 09h with 'A'. Positions in DX have the
// row in the high byte and the column in the low one. Results are read back through textCell,
// rowText and attrAt, or from the registers.
TEST(TextScreen, StartsBlankWithTheCursorHome) {
    TestMachine t;
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
    EXPECT_EQ(in::textCell(79, 24), 0x0720);
    // Reads the last cell at its raw offset, 2 * 1999 = 3998, so the memory layout is checked
    // apart from textCell's own address calculation.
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
    // Setting the cursor position above was enough to mark the screen as in use; nothing has been
    // written yet.
    EXPECT_TRUE(in::textScreenInUse());
    video(0x0100, 0, 0x2000);  // hidden cursor
    EXPECT_FALSE(in::textCursor().visible);
}

TEST(TextScreen, WriteCharacterAndAttributeRepeatsWithoutMovingTheCursor) {
    TestMachine t;
    video(0x0200, 0, 0, 0x024E);  // row 2, column 78
    // From column 78 two copies fit in row 2 and three go to columns 0..2 of row 3, so column 3
    // there must stay blank with attribute 0x07.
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
    // BL was 0 in the call, so the remaining 0x1E shows that the attribute byte was not written.
    EXPECT_EQ(in::textCell(78, 2), 0x1E42);

    // At the end of the screen the copies stop.
    video(0x0200, 0, 0, 0x184F);
    // The cursor is on the last cell, so one of the 100 copies fits; cell (0, 0) is checked for a
    // wrap to the top.
    video(0x0958, 0x0007, 100);
    EXPECT_EQ(in::textCell(79, 24), 0x0758);
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
}

TEST(TextScreen, ScrollFunctionsMoveOnlyTheRectangle) {
    struct Case {
        uint16_t ax;
        std::vector<std::string> rows;  // rows 1..4, columns 1..3 after the call
    } cases[] = {
        {0x0601, {"bbb", "ccc", "ddd", "   "}}, {0x0602, {"ccc", "ddd", "   ", "   "}},
        {0x0701, {"   ", "aaa", "bbb", "ccc"}}, {0x0600, {"   ", "   ", "   ", "   "}},
        {0x0609, {"   ", "   ", "   ", "   "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        TestMachine t;
        // The 'x' background shows up any cell changed outside the rectangle, which is checked on
        // all four sides below.
        fillScreen('x');
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 3; ++col) in::setTextCell(col, r, uint8_t('a' + r - 1), 0x07);
        // CX = 0x0101 is the top left corner and DX = 0x0403 the bottom right, both inclusive; BH
        // = 0x4F is the attribute for new lines.
        video(c.ax, 0x4F00, 0x0101, 0x0403);  // rows 1..4, columns 1..3, white on red
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(rowText(r, 1, 3), c.rows[size_t(r - 1)]) << "row " << r;
        EXPECT_EQ(rowText(0, 0, 4), "xxxxx");
        EXPECT_EQ(rowText(2, 0, 0) + rowText(2, 4, 4), "xx");
        EXPECT_EQ(rowText(5, 0, 4), "xxxxx");
        // Scrolling down leaves "ddd"'s old row filled with "ccc", so the case 0x0701 has no blank
        // at the bottom to check.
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
    // Backspace moves the cursor from column 2 to 1 without erasing; 'C' then replaces 'B', which
    // gives "AC".
    video(0x0E08);
    video(0x0E43);
    video(0x0E0D);
    video(0x0E0A);
    EXPECT_EQ(rowText(0, 0, 2), "AC ");
    EXPECT_EQ(video(0x0300).dx, 0x0100);

    video(0x0200, 0, 0, 0x184F);
    in::setTextCell(0, 1, 'q', 0x07);
    video(0x0E5A);  // the last cell, then the screen scrolls up a line
    // After 'Z' the cursor wraps to row 25, which is held at 24 while everything moves up: 'Z'
    // ends in row 23 and the 'q' of row 1 in row 0.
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
    // The line end moved the cursor to row 1, and the three code page 852 bytes took one column
    // each.
    EXPECT_EQ(video(0x0300).dx, 0x0103);
    // Mirrored console lines do not make the screen a full-screen text program.
    EXPECT_FALSE(in::textScreenInUse());
}

TEST(TextScreen, DumpAndSnapGiveTheScreenAsUtf8Lines) {
    std::string folder = pc::testing::makeTempFolder();
    pc::MachineConfig config;
    config.textDump = folder + "/dump.txt";
    {
        // The inner block ends the machine's life before the dump file is read, since the dump is
        // written by a shutdown step.
        TestMachine t(config);
        in::setTextCell(0, 0, 0xC9, 0x07);  // double top-left corner
        in::setTextCell(1, 0, 0x11, 0x07);  // the PC's triangle symbol
        in::setTextCell(2, 0, 0xA7, 0x07);  // ž
        // Byte 0 shows as a space, so the expected line has 77 spaces after the three glyphs.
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
            // UTF-8 lengths vary with the glyphs; converted back to code page 852, a line has one
            // byte per cell.
            EXPECT_EQ(pc::utf8ToCp852(line).size(), 80u);
        }
        EXPECT_EQ(count, 25);
        EXPECT_EQ(dump.substr(dump.size() - 2), "E\n");

        t.machine().snap(folder + "/snap.txt");
        std::ifstream snap(folder + "/snap.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(snap), {}), dump);
        // Changed after the snap, so finding 'L' in the dump file proves that it was written
        // later.
        in::setTextCell(0, 1, 'L', 0x07);
    }
    // Written again at the end, with the last change.
    std::ifstream f(folder + "/dump.txt");
    std::string all(std::istreambuf_iterator<char>(f), {});
    ASSERT_GT(all.size(), 100u);
    EXPECT_EQ(all.substr(all.find('\n') + 1, 1), "L");
    std::filesystem::remove_all(folder);
}
