/*
 * Checks the input functions against an emulated machine: a test sets the state of a device and
 * reads it back through the interrupts those functions raise. The device accessors take no machine
 * argument, so each test builds its machine before it touches a device.
 */
#include <gtest/gtest.h>

#include "base/settings.h"
#include "platform/bios/bios.h"
#include "platform/test_machine.h"
#include "setup/input.h"

using pc::testing::TestMachine;

namespace {

struct StickFixture {
    StickFixture() : t(config()) {
        // Settings and setup state are globals that outlive a test, so leftovers from an earlier
        // one are cleared here.
        settings = Settings{};
        setupState().joystickX = setupState().joystickY = setupState().lastJoystickX = setupState().lastJoystickY = 0;
    }
    static pc::MachineConfig config() {
        pc::MachineConfig c;
        c.joystick = true;
        return c;
    }
    TestMachine t;
};

}  // namespace

TEST(Joystick, DirectionsReportOncePerChangeOfCount) {
    StickFixture f;
    settings.joystickCalibration = {10, 10, 400, 400, 150, 150, 250, 250};
    auto& g = pc::gamePort();
    struct Step {
        uint16_t x;
        int expected;
    };
    // The second 101 gives 0 because 200, in the rest zone, did not replace the last reported
    // count. 150, 250 and 400 show that the limits are inclusive; 401 and 5 lie outside the
    // calibration.
    for (Step s : {Step{100, -1}, Step{100, 0}, Step{101, -1}, Step{200, 0}, Step{101, 0}, Step{150, -1}, Step{250, 1},
                   Step{250, 0}, Step{400, 1}, Step{401, 0}, Step{5, 0}}) {
        g.axes[0] = s.x;
        EXPECT_EQ(joystickDirectionX(), s.expected) << s.x;
    }
    g.axes[1] = 300;
    EXPECT_EQ(joystickDirectionY(), 1);
    EXPECT_EQ(joystickDirectionY(), 0);
}

TEST(Joystick, AllZeroCalibrationNeverReports) {
    StickFixture f;
    auto& g = pc::gamePort();
    // Count 0 would fit the range 0 to 0, but it equals the last reported count, which also starts
    // at 0 and never changes here.
    for (uint16_t x : {0, 1, 200, 0, 65535}) {
        g.axes[0] = x;
        EXPECT_EQ(joystickDirectionX(), 0) << x;
    }
}

TEST(Joystick, ButtonsAreTheInvertedSwitchBits) {
    StickFixture f;
    auto& g = pc::gamePort();
    for (uint8_t held : {0, 1, 2, 3, 8, 15}) {
        g.buttons = held;
        EXPECT_EQ(joystickButtons(), held);
    }
}

TEST(Keyboard, KeyCodesAndModifiers) {
    TestMachine t;
    auto& kb = pc::keyboard();
    struct Case {
        const char* name;
        KeyCode code;
    };
    for (Case c : {Case{"a", 'a'}, Case{"F1", kKeyF1}, Case{"F10", kKeyF10}, Case{"Enter", kKeyEnter},
                   Case{"Esc", kKeyEsc}, Case{"Up", kKeyUp}, Case{"Down", kKeyDown}, Case{"PgDn", kKeyPgDn},
                   Case{"Backspace", kKeyBackspace}, Case{"Alt+F1", KeyCode(256 + 104)}}) {
        kb.push(*pc::biosKeyFromName(c.name));
        EXPECT_TRUE(keyPressed());
        // Asked twice to show that the question does not consume the key.
        EXPECT_TRUE(keyPressed());
        EXPECT_EQ(readKey(), c.code) << c.name;
        EXPECT_FALSE(keyPressed());
    }
    kb.shiftState = pc::kShiftLeft | pc::kShiftRight;
    EXPECT_EQ(modifierState(), 3);
    kb.shiftState = pc::kShiftCtrl | pc::kShiftAlt | 0xF0;  // lock states never show
    EXPECT_EQ(modifierState(), 12);
}

TEST(Mouse, DriverCallsAndAbsentDriver) {
    {
        // The inner scope destroys this machine before the one without a mouse is built.
        TestMachine t;
        EXPECT_TRUE(mouseResetAndShow());
        mouseSetPosition(700, 50);
        // The driver limits the column, so 700 comes back as 639.
        EXPECT_EQ(mouseX(), 639);
        EXPECT_EQ(mouseY(), 50);
        pc::mouse().buttons = 5;
        EXPECT_EQ(mouseButtons(), 5);
    }
    pc::MachineConfig none;
    none.mouse = false;
    TestMachine t(none);
    EXPECT_FALSE(mouseResetAndShow());
}
