// The host's pads and joysticks through SDL2, on the game port. A pad SDL's game
// controller database knows goes through the pad mapping (host/pad_map.h), so every
// common pad maps the same way; another joystick gives its first four axes and buttons
// as they are. Pads plugged in or out while the program runs are taken or let go.
// SDL's game controllers start at the program's first game-port read or its first
// window, so programs that never read the port nor show a window do not pay for them.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/bios/bios.h"
#include "platform/host/pad_map.h"
#include "platform/host/window.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {

namespace {

// Axis positions to game-port counts as a typical stick on a PC gives them.
uint16_t countFromAxis(Sint16 v) { return uint16_t(10 + (int(v) + 32768) * 400 / 65535); }

double axisFraction(Sint16 v) { return std::max(-1.0, double(v) / 32767.0); }

constexpr struct {
    SDL_GameControllerButton button;
    uint32_t pad;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
    {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
};

class HostPads : public Host {
public:
    explicit HostPads(bool fromHost) : fromHost_(fromHost) {}
    ~HostPads() override { shutdown(); }

    void pump() override {
        if (!started_ && (windowPresents() == 0 || !start())) return;
        SDL_PumpEvents();  // the events reach onEvent; the queue keeps none of them
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED);
        readDevice();
    }

    void shutdown() override {
        atFirstGamePortRead(nullptr);
        if (!started_) return;
        started_ = false;
        SDL_DelEventWatch(&HostPads::watch, this);
        closeDevice();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Once: SDL's game controllers, and the pads and joysticks there are now.
    bool start() {
        if (started_ || failed_) return started_;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            failed_ = true;
            return false;
        }
        started_ = true;
        SDL_GameControllerEventState(SDL_ENABLE);
        SDL_AddEventWatch(&HostPads::watch, this);
        openFirst();
        return true;
    }

private:
    void readDevice() {
        if (padActive_) {
            double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                             .count();
            // A press and its release in one batch of events still count as a press.
            PadState seen = state_;
            seen.buttons |= pressed_;
            pressed_ = 0;
            mapper_.update(seen, gamePortWasRead(), now);
        } else if (stick_) {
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
    }

    static int SDLCALL watch(void* self, SDL_Event* e) {
        static_cast<HostPads*>(self)->onEvent(*e);
        return 0;
    }

    void onEvent(const SDL_Event& e) {
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED:
            if (!pad_ && !stick_) openFirst();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED:
            if ((pad_ && !SDL_GameControllerGetAttached(pad_)) || (stick_ && !SDL_JoystickGetAttached(stick_)) ||
                (padActive_ && !pad_)) {
                closeDevice();
                openFirst();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            for (const auto& b : kButtons) {
                if (b.button != e.cbutton.button) continue;
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    state_.buttons |= b.pad;
                    pressed_ |= b.pad;
                } else {
                    state_.buttons &= ~b.pad;
                }
            }
            // A press is taken at once; the sticks' steady stream of small moves is not.
            if (Machine::exists()) Machine::get().inputArrived();
            heard();
            break;
        case SDL_CONTROLLERAXISMOTION:
            switch (e.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: state_.leftX = axisFraction(e.caxis.value); break;
            case SDL_CONTROLLER_AXIS_LEFTY: state_.leftY = axisFraction(e.caxis.value); break;
            case SDL_CONTROLLER_AXIS_RIGHTX: state_.rightX = axisFraction(e.caxis.value); break;
            case SDL_CONTROLLER_AXIS_RIGHTY: state_.rightY = axisFraction(e.caxis.value); break;
            default: break;
            }
            heard();
            break;
        default: break;
        }
    }

    // A pad's events count even before SDL has told of the pad (events fed in).
    void heard() {
        if (padActive_) return;
        if (stick_) closeDevice();
        padActive_ = true;
        if (fromHost_) setStickPresent(true);
    }

    void openFirst() {
        for (int i = 0, n = SDL_NumJoysticks(); i < n && !padActive_ && !stick_; ++i) {
            if (SDL_IsGameController(i)) padActive_ = (pad_ = SDL_GameControllerOpen(i)) != nullptr;
            else stick_ = SDL_JoystickOpen(i);
        }
        if (padActive_ || stick_) {
            if (fromHost_) setStickPresent(true);
            readDevice();  // the first read sees the stick as it is
        }
    }

    void closeDevice() {
        if (pad_) SDL_GameControllerClose(pad_);
        if (stick_) SDL_JoystickClose(stick_);
        if (padActive_ || stick_) {
            mapper_.release();
            state_ = PadState{};
            pressed_ = 0;
            if (fromHost_) setStickPresent(false);
        }
        pad_ = nullptr;
        stick_ = nullptr;
        padActive_ = false;
    }

    bool fromHost_;
    bool started_ = false, failed_ = false;
    bool padActive_ = false;  // the pad mapping is in use (a pad opened, or its events seen)
    SDL_GameController* pad_ = nullptr;
    SDL_Joystick* stick_ = nullptr;
    PadState state_;
    uint32_t pressed_ = 0;  // pressed since the last update
    PadMapper mapper_;
};

}  // namespace

void attachHostJoystick(Machine& m) {
    const MachineConfig& c = m.config();
    if (!c.inputScript.empty()) return;
    if (!c.joystickFromHost && !c.joystick) return;
    auto pads = std::make_unique<HostPads>(c.joystickFromHost);
    HostPads* host = pads.get();
    atFirstGamePortRead([host] { host->start(); });
    m.addHost(std::move(pads));
}

}  // namespace pc::internal
