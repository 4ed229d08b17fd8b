#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "platform/devices/video/vga.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

void setGreySumming(bool on) {
    pc::Regs r;
    r.ax = on ? 0x1200 : 0x1201;
    r.bx = 0x0033;
    pc::intr(0x10, r);
}

// The text mode of the setup program turns grey-scale summing off, at the start and
// at the end, so that its colours are colours whatever was set before.
TEST(SetupProgram, TextModeTurnsGreySummingOff) {
    TestMachine t;
    settings = Settings{};
    std::string error;
    std::string script = "wait 2\n";
    for (int i = 0; i < 11; ++i) script += "key Down\n";
    script += "key Enter\n";
    ASSERT_TRUE(t.script(script, error)) << error;

    setGreySumming(true);
    int code = -1;
    try {
        runSetupProgram();
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(pc::internal::videoCard().greySumming);
}

}  // namespace
