// The page's first gamepad (Gamepad API) on the game port: its first four axes as
// the counts of sticks A and B, its first four buttons as the port's buttons.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>

#include "platform/bios/bios.h"
#include "platform/host/web/web.h"
#include "platform/machine/machine.h"

namespace pc::internal {

namespace {

// An axis from -1 to 1 as the count a typical stick on a PC gives.
uint16_t countFromAxis(double v) { return uint16_t(10 + (std::clamp(v, -1.0, 1.0) + 1.0) * 200.0); }

class WebGamepad : public Host {
public:
    explicit WebGamepad(bool fromHost) : fromHost_(fromHost) {}

    void pump() override {
        double now = emscripten_get_now();
        if (now - lastSample_ < kSampleMs) return;
        lastSample_ = now;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        EmscriptenGamepadEvent pad{};
        bool connected = emscripten_get_num_gamepads() > 0 &&
                         emscripten_get_gamepad_status(0, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
        if (fromHost_ && connected != present_) setStickPresent(connected);
        present_ = connected;
        if (!connected) return;
        auto& g = gamePort();
        for (int i = 0; i < 4 && i < pad.numAxes; ++i) g.axes[i] = countFromAxis(pad.axis[i]);
        uint8_t b = 0;
        for (int i = 0; i < 4 && i < pad.numButtons; ++i)
            if (pad.digitalButton[i]) b |= uint8_t(1 << i);
        g.buttons = b;
    }

private:
    static constexpr double kSampleMs = 8;
    bool fromHost_;
    bool present_ = false;
    double lastSample_ = -kSampleMs;
};

}  // namespace

void attachWebGamepad(Machine& m) {
    const MachineConfig& c = m.config();
    if (!c.inputScript.empty()) return;
    if (!c.joystickFromHost && !c.joystick) return;
    m.addHost(std::make_unique<WebGamepad>(c.joystickFromHost));
}

}  // namespace pc::internal
