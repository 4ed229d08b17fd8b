// The pad host under SDL's dummy video driver, fed SDL game controller events as a pad
// sends them: Start, Back, the D-pad and the sticks reach the keyboard and the game
// port; a pad unplugged lets go of the port, one plugged in takes it again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/bios/bios.h"
#include "platform/host/hosts.h"
#include "platform/host/test_window_events.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000;

class PadEvents : public pc::testing::DummyWindowTest {
protected:
    void SetUp() override {
        pc::MachineConfig config;
        config.joystickFromHost = true;
        // The pads start with the first window (or the first game-port read).
        open(config, [](pc::Machine& m) { pc::internal::attachHostJoystick(m); });
        pc::keyboard().clear();
    }
    static void button(SDL_GameControllerButton b) {
        for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.button = Uint8(b);
            e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    static void axis(SDL_GameControllerAxis a, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        e.caxis.value = value;
        SDL_PushEvent(&e);
    }
    static void device(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    static std::vector<uint16_t> typed() {
        std::vector<uint16_t> keys;
        while (auto k = pc::keyboard().pop()) keys.push_back(*k);
        return keys;
    }
    // The game port as int 15h function 84h gives it: the axes and whether any is there.
    static pc::Regs readPort() {
        pc::Regs r;
        r.setAh(0x84);
        r.dx = 1;
        pc::intr(0x15, r);
        return r;
    }
};

TEST_F(PadEvents, ThePadTypesKeysForAProgramThatReadsOnlyTheKeyboard) {
    button(SDL_CONTROLLER_BUTTON_START);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pollAWhile();
    button(SDL_CONTROLLER_BUTTON_A);
    pollAWhile();
    button(SDL_CONTROLLER_BUTTON_BACK);
    pollAWhile();
    EXPECT_EQ(typed(), (std::vector<uint16_t>{kEnter, kDown, kEnter, kEsc}));
}

TEST_F(PadEvents, ThePadIsTheGamePortsStickOnceTheProgramReadsIt) {
    button(SDL_CONTROLLER_BUTTON_DPAD_UP);  // seen before the read: the stick is there
    pollAWhile();
    typed();
    EXPECT_EQ(readPort().bx, 210) << "the stick centred";
    axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    button(SDL_CONTROLLER_BUTTON_A);
    pollAWhile();
    pc::Regs r = readPort();
    EXPECT_EQ(r.ax, 10);
    EXPECT_EQ(r.dx, 410);
    EXPECT_TRUE(typed().empty()) << "the D-pad and A go to the port only";
    button(SDL_CONTROLLER_BUTTON_START);
    pollAWhile();
    EXPECT_EQ(typed(), std::vector<uint16_t>{kEnter}) << "Start is Enter all the same";
}

TEST_F(PadEvents, AnUnpluggedPadLetsGoOfThePortAndAPluggedOneTakesIt) {
    axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    pollAWhile();
    EXPECT_EQ(readPort().bx, 410);
    device(SDL_CONTROLLERDEVICEREMOVED);
    pollAWhile();
    pc::Regs r = readPort();
    EXPECT_EQ(r.ax, 0) << "no stick: every axis times out";
    EXPECT_EQ(r.bx, 0);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pollAWhile();
    EXPECT_EQ(readPort().bx, 10);
}

}  // namespace
