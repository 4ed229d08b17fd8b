// The console library: windows, colours, cursor, key reading and line input on the
// text screen, and the speaker.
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

TEST(Crt, WindowPositionsAreRelativeToTheWindow) {
    TestMachine t;
    fillScreen('.');
    // In 0-based screen cells this is columns 9..29 and rows 4..9, so 21 columns by 6 rows.
    crt::window(10, 5, 30, 10);
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 1);
    // DX packs the row in its high byte and the column in its low byte: row 4, column 9.
    EXPECT_EQ(video(0x0300).dx, 0x0409);

    crt::gotoXY(3, 2);
    EXPECT_EQ(video(0x0300).dx, 0x050B);
    EXPECT_EQ(crt::whereX(), 3);
    EXPECT_EQ(crt::whereY(), 2);

    // Each pair is one step outside the 21 by 6 window, so the cursor must stay at (3, 2).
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
    // The high byte is the attribute, blue 1 over yellow 14, and the low byte is the character
    // 'A'.
    EXPECT_EQ(in::textCell(11, 5), 0x1E41);
    EXPECT_EQ(in::textCell(12, 5), 0x1E42);
    EXPECT_EQ(crt::whereX(), 5);

    // An invalid window changes nothing.
    crt::window(5, 5, 4, 6);
    crt::window(1, 1, 81, 25);
    EXPECT_EQ(crt::whereX(), 5);
    // The far corner of the first window is still reachable, at column 29 and row 9, which shows
    // that neither bad call replaced the bounds.
    crt::gotoXY(21, 6);
    EXPECT_EQ(video(0x0300).dx, 0x091D);

    // clrScr fills the window only, with the current attribute, and homes the cursor.
    crt::clrScr();
    EXPECT_EQ(in::textCell(9, 4), 0x1E20);
    EXPECT_EQ(in::textCell(29, 9), 0x1E20);
    // One cell just outside each side of the window keeps its dot.
    EXPECT_EQ(rowText(4, 8, 8) + rowText(4, 30, 30) + rowText(3, 9, 9) + rowText(10, 9, 9), "....");
    EXPECT_EQ(video(0x0300).dx, 0x0409);
    EXPECT_TRUE(in::textScreenInUse());
}

TEST(Crt, WritingWrapsAndScrollsInsideTheWindow) {
    TestMachine t;
    fillScreen('.');
    crt::window(5, 3, 8, 4);  // 4 columns, 2 rows
    // "abcd" fills the first row and "efgh" the second. Writing 'h' passes the last column of the
    // last row, so the scroll happens at once, before 'i' arrives.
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
    // Clears from the cursor's column to the window edge; the X before it and the dots beyond
    // stay.
    crt::clrEol();
    EXPECT_EQ(rowText(2, 3, 9), ".X   ..");

    crt::writeLine("k");
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 2);
}

TEST(Crt, TextAttributeComposition) {
    TestMachine t;
    // Foreground writes keep bits 4 to 6 and background writes keep the others. In the third case
    // 8Ch sets blink and light red, then green adds 20h, giving ACh.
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
    // The second half of F1 is still held by the library, outside the BIOS key buffer.
    EXPECT_TRUE(crt::keyPressed());
    EXPECT_EQ(crt::readKey(), 0x3B);
    EXPECT_EQ(crt::readKey(), 'a');
    EXPECT_EQ(crt::readKey(), 0);
    EXPECT_EQ(crt::readKey(), 0x4B);
    // Taking the scan code of Left clears the held byte, so nothing is left to report.
    EXPECT_FALSE(crt::keyPressed());
    // No echo.
    EXPECT_EQ(rowText(0, 0, 3), "    ");
}

TEST(Crt, ReadLineEditsWithEchoInsideTheWindow) {
    TestMachine t;
    crt::window(11, 3, 20, 4);
    // The backspace removes 'c' from both the string and the screen, and 'd' takes its cell.
    typeKeys("abc\bd");
    // Its zero and its scan code 4Bh must both be swallowed, or the latter would enter the line as
    // 'K'.
    typeNamed("Left");  // no editing keys beyond Backspace
    typeKeys("e\r");
    EXPECT_EQ(crt::readLine(), "abde");
    EXPECT_EQ(rowText(2, 10, 19), "abde      ");
    EXPECT_EQ(crt::whereX(), 1);
    EXPECT_EQ(crt::whereY(), 2);

    // Backspace on an empty line does nothing; the limit drops further characters.
    crt::clrScr();
    typeKeys("\bwxyz\r");
    // 'z' is neither stored nor echoed, yet Enter is still accepted at the limit.
    EXPECT_EQ(crt::readLine(3), "wxy");
    EXPECT_EQ(rowText(2, 10, 14), "wxy  ");
}

TEST(Crt, ReadLineBackspaceReturnsToTheRowAbove) {
    TestMachine t;
    crt::window(11, 3, 14, 5);  // 4 columns
    // 'e' wraps to the second row. The first backspace erases it there; the second starts at the
    // left edge, so it climbs to the last column above and erases 'd'.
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
        // The extra step past the 300 characters sends Enter, without which readLine would not
        // return.
        while (next < typed.size() + 1 && pc::keyboard().size() < 10)
            pc::keyboard().push(pc::biosKeyFromChar(next++ < typed.size() ? 'k' : '\r'));
    });
    // The BIOS calls this vector on each timer tick, so keys arrive while readLine waits.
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
    // delay polls until the deadline has passed, so it may overshoot but must not stop early.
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
    // The blank cell comes back with attribute 07h, not the blue set above, and the cursor goes
    // home.
    in::clearTextScreen();
    EXPECT_FALSE(in::textScreenInUse());
    EXPECT_EQ(in::textCell(0, 0), 0x0720);
    EXPECT_EQ(video(0x0300).dx, 0);
}
