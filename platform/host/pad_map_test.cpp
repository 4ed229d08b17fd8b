// The pad mapping: which keys a pad types and what the game port shows, for a program
// that reads the port (the front end) and one that reads only the keyboard (the setup
// program).
#include "platform/host/pad_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/bios.h"
#include "platform/test_machine.h"

namespace {

namespace in = pc::internal;

// BIOS key words: the scan code in the high byte and the ASCII code in the low one, so Enter is
// 1Ch with 0Dh, and the arrows, which have no ASCII code, end in 00h.
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00;

struct Step {
    double atMs;
    in::PadState pad;
};

struct Case {
    const char* what;
    bool readsPort;
    std::vector<Step> steps;
    std::vector<uint16_t> keys;  // typed, in order
};

in::PadState buttons(uint32_t held) {
    in::PadState s;
    s.buttons = held;
    return s;
}
in::PadState leftStick(double x, double y) {
    in::PadState s;
    s.leftX = x;
    s.leftY = y;
    return s;
}

// Empties the keyboard buffer as it reads, so a second call returns only the keys typed since the
// first.
std::vector<uint16_t> typedKeys() {
    std::vector<uint16_t> keys;
    while (auto k = pc::keyboard().pop()) keys.push_back(*k);
    return keys;
}

// Each case feeds pad states at given times and compares all the keys typed, in order. In the
// repeat case Down types at 0 and sets the next time to 400, so 390 is silent; 400 types and sets
// 510, so 450 is silent and 510 types. Up at 530 is a new press and does not wait. In the stick
// case 0.3 stays under the threshold of 0.5, and a positive y is Down.
TEST(PadMap, KeysTypedForEachKindOfProgram) {
    const Case cases[] = {
        {"Start is Enter, once per press",
         true,
         {{0, buttons(in::kPadStart)}, {500, buttons(in::kPadStart)}, {600, {}}},
         {kEnter}},
        {"Back is Esc", true, {{0, buttons(in::kPadBack)}, {50, {}}}, {kEsc}},
        {"A and B are only the port's buttons where it is read",
         true,
         {{0, buttons(in::kPadA)}, {50, buttons(in::kPadB)}, {100, {}}},
         {}},
        {"A is Enter and B is Esc where the port is not read",
         false,
         {{0, buttons(in::kPadA)}, {50, {}}, {100, buttons(in::kPadB)}},
         {kEnter, kEsc}},
        {"the D-pad moves only the stick where the port is read", true, {{0, buttons(in::kPadDown)}, {900, {}}}, {}},
        {"a held D-pad direction repeats after a pause",
         false,
         {{0, buttons(in::kPadDown)},
          {390, buttons(in::kPadDown)},
          {400, buttons(in::kPadDown)},
          {450, buttons(in::kPadDown)},
          {510, buttons(in::kPadDown)},
          {520, {}},
          {530, buttons(in::kPadUp)}},
         {kDown, kDown, kDown, kUp}},
        {"the left stick past half its travel is an arrow",
         false,
         {{0, leftStick(0.3, 0)},
          {50, leftStick(-0.8, 0)},
          {100, leftStick(-0.8, 0)},
          {150, {}},
          {200, leftStick(0, 0.9)}},
         {kLeft, kDown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine and a new mapper for each case, so neither keys nor held buttons carry
        // over from the one before.
        pc::testing::TestMachine tm;
        in::PadMapper mapper;
        for (const Step& s : c.steps) mapper.update(s.pad, c.readsPort, s.atMs);
        EXPECT_EQ(typedKeys(), c.keys);
    }
}

TEST(PadMap, TheGamePortShowsSticksAndButtons) {
    pc::testing::TestMachine tm;
    in::PadMapper mapper;
    in::PadState s;
    s.leftX = -1;
    s.leftY = 0.3;
    s.rightX = 1;
    s.buttons = in::kPadA | in::kPadY | in::kPadStart;
    mapper.update(s, true, 0);
    auto& g = pc::gamePort();
    EXPECT_EQ(g.axes[0], 10);
    EXPECT_EQ(g.axes[1], 270);
    EXPECT_EQ(g.axes[2], 410);
    EXPECT_EQ(g.axes[3], 210);
    EXPECT_EQ(g.buttons, 0x9) << "A and Y are the first and the fourth button; Start is none";
    EXPECT_EQ(typedKeys(), std::vector<uint16_t>{kEnter});

    // The D-pad's Down outweighs the stick's slight push up, so the axis reads 410 and not the 170
    // that -0.2 would give.
    s = in::PadState{};
    s.leftY = -0.2;
    s.buttons = in::kPadDown | in::kPadLeft;
    mapper.update(s, true, 10);
    EXPECT_EQ(g.axes[0], 10) << "the D-pad is the stick at its end";
    EXPECT_EQ(g.axes[1], 410);

    mapper.release();
    EXPECT_EQ(g.axes[0], 210);
    EXPECT_EQ(g.axes[1], 210);
    EXPECT_EQ(g.buttons, 0);
    mapper.update(buttons(in::kPadStart), true, 20);
    EXPECT_EQ(typedKeys(), std::vector<uint16_t>{kEnter}) << "after a release, a held button counts as pressed anew";
}

}  // namespace
