// The canvas host: the graphics screen through the DAC and the 80 x 25 text screen
// drawn into the page's canvas (only the rows that changed, only when some did), the
// page's keyboard fed to the BIOS keyboard, and its pointer (mouse, touch or pen, as
// the page reads it) to the mouse driver.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/devices/video/vga.h"
#include "platform/host/frame_changes.h"
#include "platform/host/web/keys.h"
#include "platform/host/web/web.h"
#include "platform/machine/cp852.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::internal {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// Rows `first` to `last` of a `width` x `height` screen, RGBA from `rgba` (the whole screen).
EM_JS(void, drawCanvas, (const uint8_t* rgba, int width, int height, int first, int last, int aspect),
      { korvandaPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first, last, aspect); });
EM_JS(void, clearCanvas, (), { korvandaPage.clear(); });

struct KeyEvent {
    bool down;
    char key[32];
    char code[32];
};

class CanvasHost : public Host {
public:
    explicit CanvasHost(Machine& m) : m_(m), config_(m.config()) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &CanvasHost::onKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &CanvasHost::onKey);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &CanvasHost::onBlur);
        current = this;
    }
    ~CanvasHost() override { shutdown(); }

    // The pointer at (x, y), fractions of the picture, with `buttons` held (1 left, 2 right).
    static void pointer(double x, double y, int buttons) {
        CanvasHost* host = current;
        if (!host) return;
        host->mouseX_ = x;
        host->mouseY_ = y;
        auto held = uint8_t(buttons & 7);
        host->pressed_ |= uint8_t(held & ~host->mouseButtons_);
        host->mouseButtons_ = held;
        host->mouseMoved_ = true;
    }

    void pump() override {
        takeEvents();
        bool graphics = videoCard().mode != ScreenMode::Text;
        bool text = !graphics && config_.text == TextDisplay::Window && renderTextScreen;
        if (graphics || text) {
            double now = emscripten_get_now();
            if (now - lastPresent_ >= kFrameMs) {
                lastPresent_ = now;
                present(graphics);
            }
        } else if (shown_) {
            clearCanvas();
            shown_ = false;
        }
    }

    void shutdown() override {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        if (current == this) current = nullptr;
    }

private:
    // The page's events arrive while the program sleeps; they are queued and handed
    // to the machine at its next poll.
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        std::string_view code(e->code);
        if (code == "F11" || code == "F12" || e->metaKey) return false;  // the browser's own
        auto* host = static_cast<CanvasHost*>(self);
        KeyEvent k{type == EMSCRIPTEN_EVENT_KEYDOWN, {}, {}};
        std::strncpy(k.key, e->key, sizeof k.key - 1);
        std::strncpy(k.code, e->code, sizeof k.code - 1);
        host->keys_.push_back(k);
        return true;
    }

    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
        static_cast<CanvasHost*>(self)->released_ = true;
        return false;
    }

    bool inputFromPage() const { return !m_.impl().scripted; }

    void takeEvents() {
        if (!inputFromPage()) {
            keys_.clear();
            mouseMoved_ = false;
            pressed_ = 0;
            return;
        }
        if (released_) {  // the page lost the focus: no key stays held
            held_ = 0;
            setShiftState();
            released_ = false;
        }
        for (const KeyEvent& k : keys_) keyEvent(k);
        keys_.clear();
        if (mouseMoved_ && shown_) moveMouse();
        mouseMoved_ = false;
        handButtons();
    }

    void setShiftState() {
        auto& kb = keyboard();
        kb.shiftState = uint16_t((kb.shiftState & ~0x0F) | held_);
    }

    void keyEvent(const KeyEvent& k) {
        if (uint16_t bit = shiftBitOfKey(k.code)) {
            held_ = k.down ? uint16_t(held_ | bit) : uint16_t(held_ & ~bit);
            setShiftState();
            return;
        }
        if (!k.down) return;
        // A printable key without Ctrl or Alt types its character; the layout decides it.
        bool combination = held_ & (kShiftCtrl | kShiftAlt);
        if (!combination && isCharacter(k.key)) {
            std::string cp = utf8ToCp852(k.key);
            if (cp.size() == 1 && !(cp[0] == '?' && std::strcmp(k.key, "?") != 0)) {
                keyboard().push(biosKeyFromChar(uint8_t(cp[0])));
                return;
            }
        }
        uint8_t scan = scanCodeOfKey(k.code);
        if (!scan) return;
        if (uint16_t word = biosKeyFromScan(scan, keyboard().shiftState)) keyboard().push(word);
    }

    // One character: a key name such as "Enter" or "ArrowUp" is longer.
    static bool isCharacter(const char* key) {
        size_t n = std::strlen(key);
        if (n == 0) return false;
        auto lead = uint8_t(key[0]);
        size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return n == expected;
    }

    void moveMouse() {
        mouse().pointerAt(std::clamp(int(mouseX_ * 640), 0, 639), std::clamp(int(mouseY_ * 200), 0, 199));
    }

    // Presses since the last poll go down before the buttons held now are set, as the
    // window's events do: the driver keeps a tap that is down and up within one poll
    // until the program has seen it, also one made before the first frame.
    void handButtons() {
        auto& ms = mouse();
        if (pressed_) ms.setButtons(uint8_t(ms.buttons | pressed_));
        ms.setButtons(mouseButtons_);
        pressed_ = 0;
    }

    void present(bool graphics) {
        ScreenView screen;
        bool have = graphics ? viewGraphicsScreen(screen) : renderTextScreen(image_);
        if (have && !graphics) screen = ScreenView{image_.width, image_.height, image_.pixels.data(), &image_.dac};
        if (!have || screen.width <= 0 || screen.height <= 0) return;
        if (!shown_) changes_.invalidate();
        // An unchanged screen is not drawn again: an idle menu costs the page little.
        const FrameChanges::Rows rows = changes_.update(screen);
        if (rows.empty()) return;
        size_t width = size_t(screen.width);
        if (rgba_.size() != width * size_t(screen.height) * 4) rgba_.assign(width * size_t(screen.height) * 4, 0);
        const auto& dac = changes_.dac();
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            auto widen = [](uint8_t six) { return uint32_t((six << 2) | (six >> 4)); };
            // Bytes in memory: red, green, blue, alpha.
            lut[i] = widen(dac[size_t(i) * 3]) | (widen(dac[size_t(i) * 3 + 1]) << 8) |
                     (widen(dac[size_t(i) * 3 + 2]) << 16) | 0xFF000000u;
        }
        auto* out = reinterpret_cast<uint32_t*>(rgba_.data());
        for (int y = rows.first; y <= rows.last; ++y) {
            const uint8_t* in = changes_.row(y);
            uint32_t* line = out + size_t(y) * width;
            for (size_t x = 0; x < width; ++x) line[x] = lut[in[x]];
        }
        drawCanvas(rgba_.data(), screen.width, screen.height, rows.first, rows.last, config_.aspect ? 1 : 0);
        shown_ = true;
    }

    Machine& m_;
    const MachineConfig& config_;
    ScreenImage image_;  // the text screen
    FrameChanges changes_;
    std::vector<uint8_t> rgba_;
    double lastPresent_ = -kFrameMs;
    bool shown_ = false;
    std::vector<KeyEvent> keys_;
    uint16_t held_ = 0;  // shift bits of the modifier keys held down
    bool released_ = false;
    double mouseX_ = 0, mouseY_ = 0;
    uint8_t mouseButtons_ = 0;
    uint8_t pressed_ = 0;  // went down since the last poll
    bool mouseMoved_ = false;
    static inline CanvasHost* current = nullptr;
};

}  // namespace

void attachWebVideo(Machine& m) {
    if (m.config().display != DisplayMode::Window) return;
    m.addHost(std::make_unique<CanvasHost>(m));
}

}  // namespace pc::internal

// The page's pointer handler calls this (web/page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void korvanda_pointer(double x, double y, int buttons) {
    pc::internal::CanvasHost::pointer(x, y, buttons);
}
