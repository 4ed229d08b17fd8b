/*
 * Runs scripts on a test machine and looks at them as a program would, through the BIOS keyboard,
 * mouse and joystick interrupts and the tick counter in memory. The tests cover the pacing of
 * keys, the effect of the other lines, the messages for bad lines and the moment the machine
 * switches off. The last is seen as a ProgramExit thrown out of an interrupt call, so those tests
 * loop until it comes.
 */
#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "platform/host/script.h"
#include "platform/machine/cp852.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

// Service 00h waits for a key and removes it; the scan code is in the high byte and the character
// in the low one, so 0x1E61 is 'a'.
uint16_t readKeyWord() {
    pc::Regs r;
    r.setAh(0x00);
    pc::intr(0x16, r);
    return r.ax;
}

// Service 01h only looks: the zero flag is set when no key waits, and a waiting key stays in the
// buffer.
bool keyWaiting() {
    pc::Regs r;
    r.setAh(0x01);
    pc::intr(0x16, r);
    return !r.zero;
}

// The BIOS counts its timer ticks since midnight in the double word at 0040:006C.
uint32_t ticks() { return pc::peekd(pc::FarPtr{0x40, 0x6C}); }

}  // namespace

TEST(Script, KeysArePacedAndNoneIsLost) {
    pc::MachineConfig config;
    config.startSeconds = 0;
    TestMachine t(config);
    std::string error;
    ASSERT_TRUE(t.script("key a\nkey b\nwait 5\nkey c\n", error)) << error;
    // Two keys in a row: the second waits until the first was read.
    EXPECT_EQ(readKeyWord(), 0x1E61);
    EXPECT_EQ(readKeyWord(), 0x3062);
    uint32_t before = ticks();
    EXPECT_EQ(readKeyWord(), 0x2E63);
    // The wait begins when 'b' is put into the buffer, and ticks() shows whole ticks only, so 5 or
    // 6 can be seen.
    EXPECT_GE(ticks() - before, 5u);
    EXPECT_LE(ticks() - before, 6u);
}

TEST(Script, TextMouseJoystickAndModifiers) {
    pc::MachineConfig config;
    config.joystick = true;
    TestMachine t(config);
    std::string error;
    ASSERT_TRUE(t.script("text Žá b\nhold LShift\nmouse 639 199\nbuttons 3\njoy 200 210\njoybuttons 2\n", error))
        << error;
    // Both letters take two bytes in UTF-8, but each must arrive as one keystroke in code page
    // 852. Only the character byte is compared.
    EXPECT_EQ(readKeyWord() & 0xFF, uint8_t("Ž"_cp852[0]));
    EXPECT_EQ(readKeyWord() & 0xFF, uint8_t("á"_cp852[0]));
    EXPECT_EQ(readKeyWord(), 0x3920);
    EXPECT_EQ(readKeyWord(), 0x3062);
    for (int i = 0; i < 4; ++i) t.machine().poll();
    pc::Regs r;
    r.setAh(0x12);
    pc::intr(0x16, r);
    // The low four bits are right Shift, left Shift, Ctrl and Alt, so 2 means left Shift alone.
    EXPECT_EQ(r.al() & 0x0F, 2);
    r = pc::Regs{};
    r.ax = 3;
    pc::intr(0x33, r);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 199);
    EXPECT_EQ(r.bx, 3);
    r = pc::Regs{};
    r.setAh(0x84);
    // DX = 1 asks service 84h for the stick's axes, DX = 0 for its buttons.
    r.dx = 1;
    pc::intr(0x15, r);
    EXPECT_EQ(r.ax, 200);
    EXPECT_EQ(r.bx, 210);
    r = pc::Regs{};
    r.setAh(0x84);
    r.dx = 0;
    pc::intr(0x15, r);
    EXPECT_EQ(r.al(), 0xD0);  // button 2 held reads as bit 5 clear
}

TEST(Script, KeyStaysUntilRead) {
    TestMachine t;
    std::string error;
    ASSERT_TRUE(t.script("key Enter\n", error));
    EXPECT_TRUE(keyWaiting());
    // Asked twice to show that looking at the key does not take it away.
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKeyWord(), 0x1C0D);
}

TEST(Script, EndOfScriptSwitchesOffWhenInputIsAskedFor) {
    TestMachine t;
    std::string error;
    ASSERT_TRUE(t.script("key x\n", error));
    EXPECT_EQ(readKeyWord() & 0xFF, 'x');
    try {
        for (;;) keyWaiting();
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
        EXPECT_TRUE(e.powerOff);
    }
}

TEST(Script, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    for (Case c : {Case{"wait 5\nfoo\n", "line 2"}, Case{"# c\n\nkey Nope\n", "line 3"},
                   Case{"mouse 640 0\n", "line 1"}, Case{"buttons\n", "line 1"}, Case{"hold Shift\n", "line 1"},
                   Case{"wait -1\n", "line 1"}, Case{"joy 1\n", "line 1"}}) {
        pc::InputScript s;
        std::string error;
        EXPECT_FALSE(s.parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    pc::InputScript ok;
    std::string error;
    EXPECT_TRUE(ok.parse("# comment\nwait 3 # why\n  key F1\ntext a # b\nsnap out.bmp\n", error)) << error;
    // Two for `wait` and `key`, five for the characters of "a # b", one for `snap`; the comment
    // line adds nothing.
    EXPECT_EQ(ok.lines().size(), 2u + 5u + 1u);  // "a # b" is typed as it stands
}

// The script's last wait is waited out: the machine switches off two ticks after its
// end, whether the program polls for keys or waits for one.
TEST(Script, TheLastWaitIsWaitedOut) {
    struct Case {
        const char* script;
        uint32_t endTick;  // the end of the last line's wait
        bool blocking;
    } cases[] = {
        {"wait 40\nkey Esc\nwait 200\n", 240, false},
        {"wait 40\nkey Esc\nwait 200\n", 240, true},
        {"wait 3\nkey Esc\n", 3, false},
        {"key Esc\nwait 100000\n", 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.blocking ? " (waiting for a key)" : " (polling)"));
        pc::MachineConfig config;
        // The clock starts at midnight, so the tick counter starts at 0 and can be compared
        // directly with endTick.
        config.startSeconds = 0;
        TestMachine t(config);
        std::string error;
        ASSERT_TRUE(t.script(c.script, error)) << error;
        EXPECT_EQ(readKeyWord(), 0x011B);
        try {
            for (;;) {
                if (c.blocking) readKeyWord();
                else keyWaiting();
            }
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 3);
        }
        // The grace is 2 * 65536 clocks, two ticks: a script that ends at 240 switches off at 242,
        // or at 243 if the request comes a tick later.
        EXPECT_GE(ticks(), c.endTick + 2);
        EXPECT_LE(ticks(), c.endTick + 3);
    }
}
