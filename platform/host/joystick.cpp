// The host's joystick through SDL2, on the game port. SDL's joystick support starts at
// the program's first game-port read, so programs that never read it do not pay for it.
#include <SDL.h>

#include <functional>

#include "platform/bios/bios.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {

namespace {

// Axis positions to game-port counts as a typical stick on a PC gives them.
uint16_t countFromAxis(Sint16 v) { return uint16_t(10 + (int(v) + 32768) * 400 / 65535); }

class HostJoystick : public Host {
public:
    explicit HostJoystick(SDL_Joystick* j) : stick_(j) {}
    void pump() override {
        SDL_JoystickUpdate();
        auto& g = gamePort();
        int axes = SDL_JoystickNumAxes(stick_);
        for (int i = 0; i < 4 && i < axes; ++i) g.axes[i] = countFromAxis(SDL_JoystickGetAxis(stick_, i));
        uint8_t b = 0;
        int buttons = SDL_JoystickNumButtons(stick_);
        for (int i = 0; i < 4 && i < buttons; ++i)
            if (SDL_JoystickGetButton(stick_, i)) b |= uint8_t(1 << i);
        g.buttons = b;
    }
    void shutdown() override {
        if (stick_) SDL_JoystickClose(stick_);
        stick_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

private:
    SDL_Joystick* stick_;
};

void openHostJoystick(Machine& m) {
    const MachineConfig& c = m.config();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
    SDL_Joystick* j = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
    if (!j) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return;
    }
    if (c.joystickFromHost) setStickPresent(true);
    auto host = std::make_unique<HostJoystick>(j);
    host->pump();  // the first read sees the stick as it is
    m.addHost(std::move(host));
}

}  // namespace

void attachHostJoystick(Machine& m) {
    const MachineConfig& c = m.config();
    if (!c.inputScript.empty()) return;
    if (!c.joystickFromHost && !c.joystick) return;
    atFirstGamePortRead([&m] { openHostJoystick(m); });
}

}  // namespace pc::internal
