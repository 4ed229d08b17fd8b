#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

uint16_t mouseCall(uint16_t function) {
    pc::Regs r;
    r.ax = function;
    pc::intr(0x33, r);
    return r.bx;
}

}  // namespace

// The button status around the driver's reset, read three times in a row and once more
// a tick later. A press not shown yet when the first read after a reset comes (a click,
// or a button still held) shows from the second read, so a loop that takes its first
// read as buttons held from before sees a press; a press shown before the reset shows
// at once, as without a reset.
TEST(MouseDriver, ButtonStatusAroundTheReset) {
    struct Case {
        const char* label;
        std::vector<std::string> steps;  // "down", "up", "reset", "read"
        std::vector<uint16_t> shown;     // the reads after the steps: three, then a tick later
    };
    const Case cases[] = {
        {"click before the first read after a reset", {"reset", "down", "up"}, {0, 1, 1, 0}},
        {"click before the reset", {"down", "up", "reset"}, {0, 1, 1, 0}},
        {"click, no reset", {"down", "up"}, {1, 1, 1, 0}},
        {"pressed before the reset, still held", {"down", "reset"}, {0, 1, 1, 1}},
        {"pressed after the reset, still held", {"reset", "down"}, {0, 1, 1, 1}},
        {"click shown before the reset", {"down", "up", "read", "reset"}, {1, 1, 1, 0}},
        {"held and shown before the reset", {"down", "read", "reset"}, {1, 1, 1, 1}},
        {"click after the first read", {"reset", "read", "down", "up"}, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        TestMachine t;
        auto& ms = pc::mouse();
        for (const std::string& step : c.steps) {
            if (step == "down") ms.setButtons(1);
            if (step == "up") ms.setButtons(0);
            if (step == "reset") mouseCall(0x0000);
            if (step == "read") mouseCall(0x0003);
        }
        std::vector<uint16_t> shown;
        shown.reserve(4);
        for (int i = 0; i < 3; ++i) shown.push_back(mouseCall(0x0003));
        t.machine().advance(2 * pc::MouseState::kPressShownClocks);
        shown.push_back(mouseCall(0x0003));
        EXPECT_EQ(shown, c.shown) << c.label;
    }
}
