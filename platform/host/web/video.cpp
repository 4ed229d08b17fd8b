// The canvas host: the graphics screen through the DAC and the 80 x 25 text screen
// drawn into the page's canvas (shown at 4:3, nearest pixel), and the page's keyboard
// and mouse fed to the BIOS keyboard and the mouse driver.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/devices/video/vga.h"
#include "platform/host/web/keys.h"
#include "platform/host/web/web.h"
#include "platform/machine/cp852.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::internal {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kFrameMs = 1000.0 / 60.0;
// A press shorter than this (a tap, a synthetic click) still holds the button this
// long, so a program that looks at the buttons now and then sees it.
constexpr double kShortestPressMs = 60.0;

EM_JS(void, drawCanvas, (const uint8_t* rgba, int width, int height, int aspect),
      { korvandaPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, aspect); });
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
        emscripten_set_mousemove_callback(kCanvas, this, true, &CanvasHost::onMouse);
        emscripten_set_mousedown_callback(kCanvas, this, true, &CanvasHost::onMouse);
        emscripten_set_mouseup_callback(kCanvas, this, true, &CanvasHost::onMouse);
    }
    ~CanvasHost() override { shutdown(); }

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
        emscripten_set_mousemove_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_mouseup_callback(kCanvas, nullptr, true, nullptr);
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

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto* host = static_cast<CanvasHost*>(self);
        host->mouseX_ = double(e->targetX);
        host->mouseY_ = double(e->targetY);
        host->mouseButtons_ = uint8_t(e->buttons & 7);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
            host->pressed_ |= host->mouseButtons_;
            host->pressedAt_ = emscripten_get_now();
        }
        host->mouseMoved_ = true;
        return true;
    }

    bool inputFromPage() const { return !m_.impl().scripted; }

    void takeEvents() {
        if (!inputFromPage()) {
            keys_.clear();
            mouseMoved_ = false;
            return;
        }
        if (released_) {  // the page lost the focus: no key stays held
            held_ = 0;
            setShiftState();
            released_ = false;
        }
        for (const KeyEvent& k : keys_) keyEvent(k);
        keys_.clear();
        if (pressed_ && emscripten_get_now() - pressedAt_ >= kShortestPressMs) {
            pressed_ = 0;
            mouseMoved_ = true;
        }
        if (mouseMoved_ && shown_) moveMouse();
        mouseMoved_ = false;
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
        double width = 0, height = 0;
        if (emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) return;
        if (width <= 0 || height <= 0) return;
        auto& ms = mouse();
        ms.pointerAt(std::clamp(int(mouseX_ * 640 / width), 0, 639), std::clamp(int(mouseY_ * 200 / height), 0, 199));
        ms.buttons = uint8_t(mouseButtons_ | pressed_);
    }

    void present(bool graphics) {
        bool have = graphics ? captureGraphicsScreen(image_) : renderTextScreen(image_);
        if (!have || image_.width <= 0 || image_.height <= 0) return;
        // An unchanged screen is not drawn again: an idle menu costs the page little.
        if (shown_ && image_.width == drawnWidth_ && image_.pixels == drawnPixels_ && image_.dac == drawnDac_) return;
        drawnWidth_ = image_.width;
        drawnPixels_ = image_.pixels;
        drawnDac_ = image_.dac;
        size_t count = size_t(image_.width) * size_t(image_.height);
        if (rgba_.size() != count * 4) rgba_.assign(count * 4, 0);
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            auto widen = [](uint8_t six) { return uint32_t((six << 2) | (six >> 4)); };
            // Bytes in memory: red, green, blue, alpha.
            lut[i] = widen(image_.dac[size_t(i) * 3]) | (widen(image_.dac[size_t(i) * 3 + 1]) << 8) |
                     (widen(image_.dac[size_t(i) * 3 + 2]) << 16) | 0xFF000000u;
        }
        auto* out = reinterpret_cast<uint32_t*>(rgba_.data());
        for (size_t i = 0; i < count; ++i) out[i] = lut[image_.pixels[i]];
        drawCanvas(rgba_.data(), image_.width, image_.height, config_.aspect ? 1 : 0);
        shown_ = true;
    }

    Machine& m_;
    const MachineConfig& config_;
    ScreenImage image_;
    std::vector<uint8_t> rgba_;
    int drawnWidth_ = 0;  // what the canvas shows
    std::vector<uint8_t> drawnPixels_;
    std::array<uint8_t, 768> drawnDac_{};
    double lastPresent_ = -kFrameMs;
    bool shown_ = false;
    std::vector<KeyEvent> keys_;
    uint16_t held_ = 0;  // shift bits of the modifier keys held down
    bool released_ = false;
    double mouseX_ = 0, mouseY_ = 0;
    uint8_t mouseButtons_ = 0;
    uint8_t pressed_ = 0;  // pressed lately, held for kShortestPressMs at least
    double pressedAt_ = 0;
    bool mouseMoved_ = false;
};

}  // namespace

void attachWebVideo(Machine& m) {
    if (m.config().display != DisplayMode::Window) return;
    m.addHost(std::make_unique<CanvasHost>(m));
}

}  // namespace pc::internal
