// The text screen shown in a terminal: ANSI sequences for the cells that changed.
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
