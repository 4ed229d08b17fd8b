// The canvas host: the graphics screen through the DAC and the 80 x 25 text screen
// handed to the page to draw (only the rows that changed, only when some did), the
// page's keyboard fed to the BIOS keyboard, and its pointer (mouse, touch or pen, as
// the page reads it) to the mouse driver. The page's events arrive through the shared
// queue (page_link.h).
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/devices/video/vga.h"
#include "platform/host/frame_changes.h"
#include "platform/host/web/keys.h"
#include "platform/host/web/page_link.h"
#include "platform/host/web/web.h"
#include "platform/machine/cp852.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::internal {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

class CanvasHost : public Host {
public:
    explicit CanvasHost(Machine& m) : m_(m), config_(m.config()) {
        // Events of the page from before the program started are not the program's.
        storePageWord(PageWord::inputRead, loadPageWord(PageWord::inputWrite));
    }

    void pump() override {
        takeEvents();
        bool graphics = videoCard().mode != ScreenMode::Text;
        bool text = !graphics && config_.text == TextDisplay::Window && renderTextScreen;
        if (graphics || text) {
            double now = emscripten_get_now();
            if (now - lastPresent_ >= kFrameMs) {
                if (present(graphics)) lastPresent_ = now;
            } else {
                changing_ = true;
            }
        } else if (shown_) {
            MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.clear(); });
            shown_ = false;
        }
    }

    // A frame that changed at the last present, or could not be handed over, is due
    // again a frame later.
    std::chrono::steady_clock::time_point pumpBy() override {
        if (!changing_) return std::chrono::steady_clock::time_point::max();
        return std::chrono::steady_clock::now() +
               std::chrono::microseconds(int64_t(std::max(0.0, lastPresent_ + kFrameMs - emscripten_get_now()) * 1000));
    }

private:
    bool inputFromPage() const { return !m_.impl().scripted; }

    // The page's events since the last pump, in their order.
    void takeEvents() {
        uint32_t end = loadPageWord(PageWord::inputWrite);
        uint32_t at = loadPageWord(PageWord::inputRead);
        bool fromPage = inputFromPage();
        for (; at != end; ++at) {
            if (!fromPage) continue;
            const PageEvent& e = pageEvent(at);
            switch (e.kind) {
            case PageEvent::kKeyDown:
            case PageEvent::kKeyUp: keyEvent(e); break;
            case PageEvent::kPointer: pointer(e.x, e.y, e.buttons); break;
            case PageEvent::kBlur:  // the page lost the focus: no key stays held
                held_ = 0;
                setShiftState();
                break;
            default: break;
            }
        }
        storePageWord(PageWord::inputRead, end);
        if (!fromPage) {
            mouseMoved_ = false;
            pressed_ = 0;
            return;
        }
        if (mouseMoved_ && shown_) moveMouse();
        mouseMoved_ = false;
        handButtons();
    }

    void setShiftState() {
        auto& kb = keyboard();
        kb.shiftState = uint16_t((kb.shiftState & ~0x0F) | held_);
    }

    // The pointer at (x, y), fractions of the picture, with `buttons` held (1 left, 2 right).
    void pointer(double x, double y, int buttons) {
        mouseX_ = x;
        mouseY_ = y;
        auto held = uint8_t(buttons & 7);
        pressed_ |= uint8_t(held & ~mouseButtons_);
        mouseButtons_ = held;
        mouseMoved_ = true;
    }

    void keyEvent(const PageEvent& e) {
        char key[sizeof e.key + 1] = {}, code[sizeof e.code + 1] = {};
        std::memcpy(key, e.key, sizeof e.key);
        std::memcpy(code, e.code, sizeof e.code);
        bool down = e.kind == PageEvent::kKeyDown;
        if (uint16_t bit = shiftBitOfKey(code)) {
            held_ = down ? uint16_t(held_ | bit) : uint16_t(held_ & ~bit);
            setShiftState();
            return;
        }
        if (!down) return;
        // A printable key without Ctrl or Alt types its character; the layout decides it.
        bool combination = held_ & (kShiftCtrl | kShiftAlt);
        if (!combination && isCharacter(key)) {
            std::string cp = utf8ToCp852(key);
            if (cp.size() == 1 && !(cp[0] == '?' && std::strcmp(key, "?") != 0)) {
                keyboard().push(biosKeyFromChar(uint8_t(cp[0])));
                return;
            }
        }
        uint8_t scan = scanCodeOfKey(code);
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

    // Hands the changed rows to the page; false while the page is still drawing the
    // frame before.
    bool present(bool graphics) {
        if (loadPageWord(PageWord::frameReady)) {
            changing_ = true;
            return false;
        }
        changing_ = false;
        ScreenView screen;
        bool have = graphics ? viewGraphicsScreen(screen, true) : renderTextScreen(image_);
        if (have && !graphics) screen = ScreenView{image_.width, image_.height, image_.pixels.data(), &image_.dac};
        if (!have || screen.width <= 0 || screen.height <= 0) return true;
        if (!shown_) changes_.invalidate();
        // An unchanged screen is not drawn again: an idle menu costs the page little.
        const FrameChanges::Rows rows = changes_.update(screen);
        if (rows.empty()) return true;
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
        storePageWord(PageWord::framePixels, uint32_t(reinterpret_cast<uintptr_t>(rgba_.data())));
        storePageWord(PageWord::frameWidth, uint32_t(screen.width));
        storePageWord(PageWord::frameHeight, uint32_t(screen.height));
        storePageWord(PageWord::frameFirst, uint32_t(rows.first));
        storePageWord(PageWord::frameLast, uint32_t(rows.last));
        storePageWord(PageWord::frameAspect, config_.aspect ? 1 : 0);
        storePageWord(PageWord::frameReady, 1);
        MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.frame(); });
        shown_ = true;
        changing_ = true;
        return true;
    }

    Machine& m_;
    const MachineConfig& config_;
    ScreenImage image_;  // the text screen
    FrameChanges changes_;
    std::vector<uint8_t> rgba_;
    double lastPresent_ = -kFrameMs;
    bool shown_ = false;
    bool changing_ = false;  // the last present handed a frame over, or could not
    uint16_t held_ = 0;      // shift bits of the modifier keys held down
    double mouseX_ = 0, mouseY_ = 0;
    uint8_t mouseButtons_ = 0;
    uint8_t pressed_ = 0;  // went down since the last poll
    bool mouseMoved_ = false;
};

}  // namespace

void attachWebVideo(Machine& m) {
    if (m.config().display != DisplayMode::Window) return;
    m.addHost(std::make_unique<CanvasHost>(m));
}

}  // namespace pc::internal
