// The page's gamepads (Gamepad API, standard mapping) through the pad mapping: the
// first one connected is the game port's stick; pads plugged in or out while the
// program runs are seen at the next sample.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>

#include "platform/bios/bios.h"
#include "platform/host/pad_map.h"
#include "platform/host/web/web.h"
#include "platform/machine/machine.h"

namespace pc::internal {

namespace {

// Until the page has seen a pad (its connected event), nothing is sampled.
EM_JS(int, padsSeen, (), { return korvandaPage.padsSeen() ? 1 : 0; });

// The standard mapping's button numbers.
constexpr struct {
    int index;
    uint32_t button;
} kButtons[] = {{0, kPadA},     {1, kPadB},   {2, kPadX},     {3, kPadY},     {8, kPadBack},
                {9, kPadStart}, {12, kPadUp}, {13, kPadDown}, {14, kPadLeft}, {15, kPadRight}};

class WebGamepad : public Host {
public:
    explicit WebGamepad(bool fromHost) : fromHost_(fromHost) {}

    void pump() override {
        double now = emscripten_get_now();
        if (now - lastSample_ < kSampleMs || !padsSeen()) return;
        lastSample_ = now;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        EmscriptenGamepadEvent pad{};
        bool connected = false;
        for (int i = 0, n = emscripten_get_num_gamepads(); i < n && !connected; ++i)
            connected = emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
        if (fromHost_ && connected != present_) setStickPresent(connected);
        if (!connected) {
            if (present_) mapper_.release();
            present_ = false;
            return;
        }
        present_ = true;
        PadState s;
        double* axes[] = {&s.leftX, &s.leftY, &s.rightX, &s.rightY};
        for (int i = 0; i < 4 && i < pad.numAxes; ++i) *axes[i] = pad.axis[i];
        for (const auto& b : kButtons)
            if (b.index < pad.numButtons && pad.digitalButton[b.index]) s.buttons |= b.button;
        if (s.buttons) webStartSound();
        mapper_.update(s, gamePortWasRead(), now);
    }

private:
    static constexpr double kSampleMs = 8;
    bool fromHost_;
    bool present_ = false;
    double lastSample_ = -kSampleMs;
    PadMapper mapper_;
};

}  // namespace

void attachWebGamepad(Machine& m) {
    const MachineConfig& c = m.config();
    if (!c.inputScript.empty()) return;
    if (!c.joystickFromHost && !c.joystick) return;
    m.addHost(std::make_unique<WebGamepad>(c.joystickFromHost));
}

}  // namespace pc::internal
