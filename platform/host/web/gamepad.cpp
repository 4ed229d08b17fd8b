// The page's gamepads (Gamepad API, standard mapping) through the pad mapping: the
// first one connected is the game port's stick; pads plugged in or out while the
// program runs are seen at the next sample. The page samples the pads on its main
// thread (a Worker has no Gamepad API) and leaves the state in the shared words.
#include <emscripten.h>

#include <cstring>
#include <memory>

#include "platform/bios/bios.h"
#include "platform/host/pad_map.h"
#include "platform/host/web/page_link.h"
#include "platform/host/web/web.h"
#include "platform/machine/machine.h"

namespace pc::internal {

namespace {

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
        // Until the page has seen a pad (its connected event), nothing is sampled.
        if (now - lastSample_ < kSampleMs || !loadPageWord(PageWord::padsSeen)) return;
        lastSample_ = now;
        bool connected = loadPageWord(PageWord::padConnected);
        if (fromHost_ && connected != present_) setStickPresent(connected);
        if (!connected) {
            if (present_) mapper_.release();
            present_ = false;
            return;
        }
        present_ = true;
        PadState s;
        const PageWord axisWords[] = {PageWord::padAxis0, PageWord::padAxis1, PageWord::padAxis2, PageWord::padAxis3};
        double* axes[] = {&s.leftX, &s.leftY, &s.rightX, &s.rightY};
        for (int i = 0; i < 4; ++i) {
            uint32_t bits = loadPageWord(axisWords[i]);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            *axes[i] = v;
        }
        uint32_t held = loadPageWord(PageWord::padButtons);
        for (const auto& b : kButtons)
            if (held & (1u << b.index)) s.buttons |= b.button;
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
