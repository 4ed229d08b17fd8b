// The window host (SDL2): shows the graphics screen through the DAC, opened at the
// first graphics mode and closed back in text mode, and feeds the window's keyboard
// and mouse to the BIOS keyboard and the mouse driver. A text renderer
// (`renderTextScreen`) makes it show the text screen as well.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "platform/bios/bios.h"
#include "platform/devices/video/vga.h"
#include "platform/host/frame_changes.h"
#include "platform/host/quiet_stderr.h"
#include "platform/host/window.h"
#include "platform/host/window_fit.h"
#include "platform/host/window_icon.h"
#include "platform/host/window_scaler.h"
#include "platform/host/window_x11.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace pc::internal {
namespace {

uint64_t presents = 0;

// PC scan codes (set 1) of the SDL scancodes, by SDL scancode.
uint8_t pcScanCode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return kLetters[s - SDL_SCANCODE_A];
    }
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return uint8_t(0x02 + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return uint8_t(0x3B + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    default: return 0;
    }
}

// Keys whose character comes as typed text (SDL_TEXTINPUT) when neither Ctrl nor Alt
// is held; the layout then decides the character.
bool typesText(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_0) return true;
    if (s >= SDL_SCANCODE_SPACE && s <= SDL_SCANCODE_SLASH) return true;  // space and punctuation
    if (s == SDL_SCANCODE_NONUSBACKSLASH) return true;
    if (s >= SDL_SCANCODE_KP_DIVIDE && s <= SDL_SCANCODE_KP_PLUS) return true;
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_PERIOD) return SDL_GetModState() & KMOD_NUM;
    return false;
}

uint16_t shiftStateOf(SDL_Keymod mod) {
    uint16_t s = 0;
    if (mod & KMOD_LSHIFT) s |= kShiftLeft;
    if (mod & KMOD_RSHIFT) s |= kShiftRight;
    if (mod & KMOD_CTRL) s |= kShiftCtrl;
    if (mod & KMOD_ALT) s |= kShiftAlt;
    return s;
}

class VideoWindow : public Host {
public:
    explicit VideoWindow(Machine& m) : m_(m), config_(m.config()) {}
    ~VideoWindow() override { close(); }

    void pump() override {
        if (videoReady_) handleEvents();
        bool graphics = videoCard().mode != ScreenMode::Text;
        bool text = !graphics && config_.text == TextDisplay::Window && renderTextScreen;
        if ((graphics || text) && !window_ && !failed_) open();
        if (!(graphics || text) && window_) close();
        if (!window_ || minimised_ || covered_) return;
        // At most one picture a refresh, and one look for a change unless one was seen
        // before the machine slept (a look that finds none is no picture). A screen seen
        // unchanged then is looked at again before the machine sleeps next.
        const Seen seen = std::exchange(seen_, Seen::Unknown);
        if (seen == Seen::Unchanged) return;
        auto now = std::chrono::steady_clock::now();
        if (now - lastPresent_ < refreshInterval_ || (seen != Seen::Changed && now - lastLook_ < refreshInterval_))
            return;
        lastLook_ = now;
        if (present(graphics)) lastPresent_ = now;
    }

    int inputDescriptor() override {
        if (!window_) return kNoInput;
        // Events that another host's look brought into SDL's queue are taken at the
        // next pump, not when the connection next turns readable.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return kPolledInput;
        int fd = eventDescriptor(window_);
        return fd >= 0 ? fd : kPolledInput;
    }

    // A graphics screen that differs from the window's picture is due at the next
    // refresh; the text screen, which blinks, is looked at every refresh.
    std::chrono::steady_clock::time_point pumpBy() override {
        if (!window_ || minimised_ || covered_) return std::chrono::steady_clock::time_point::max();
        ScreenView screen;
        seen_ = Seen::Unknown;
        if (!viewGraphicsScreen(screen, true)) return lastLook_ + refreshInterval_;
        if (!wholeWindow_ && !changes_.differs(screen)) {
            seen_ = Seen::Unchanged;
            return std::chrono::steady_clock::time_point::max();
        }
        seen_ = Seen::Changed;
        return lastPresent_ + refreshInterval_;
    }

    void shutdown() override {
        close();
        if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoReady_ = false;
    }

private:
    // SDL's video starts when the first window is needed: programs that never show
    // one do not pay for it. Without a display, one line says so.
    bool startVideo() {
        if (videoReady_) return true;
        // The window manager's class and name of the window: a hint for newer SDL, the
        // variable for SDL 2.26, which reads only that; a class the user set stays.
        for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
            setenv(name, "korvanda", 0);
            SDL_SetHint(name, std::getenv(name));
        }
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        int failed;
        {
            QuietStandardError quiet;
            failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        std::string reason = failed != 0 ? SDL_GetError() : "";
        // Without a display SDL falls back to drawing off the screen, where nobody sees
        // the window: that counts as no display unless SDL_VIDEODRIVER asks for it.
        const char* driver = failed == 0 ? SDL_GetCurrentVideoDriver() : nullptr;
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            reason = std::string("only SDL's ") + driver + " driver";
            failed = -1;
        }
        if (failed != 0) {
            std::fprintf(stderr, "pc: no display can be opened (%s); running headless\n", reason.c_str());
            failed_ = true;
            return false;
        }
        videoReady_ = true;
        return true;
    }

    void open() {
        if (!startVideo()) return;
        if (!scale_) scale_ = firstScale();
        int w = 320 * scale_, h = (config_.aspect ? 240 : 200) * scale_;
        Uint32 flags = SDL_WINDOW_RESIZABLE | (config_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow("KORVANDA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            std::fprintf(stderr, "pc: no window can be opened (%s); running headless\n", SDL_GetError());
            failed_ = true;
            return;
        }
        // The picture goes straight to the window's own pixels (no renderer, and no
        // OpenGL behind the window surface): only the rows that changed are scaled and
        // sent, and nothing waits for a vertical sync.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
        setIcon();
        minimised_ = covered_ = false;
        SDL_DisplayMode mode;
        int hz = 60;
        if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        refreshInterval_ = std::chrono::microseconds(1000000 / hz);
        SDL_ShowCursor(SDL_DISABLE);  // the program draws its own
        SDL_StartTextInput();
        lastPresent_ = lastLook_ = {};
        changes_.invalidate();
    }

    // PC_SCALE, or the largest scale below it whose window fits the usable desktop (also
    // in full screen, for the window that Alt+Enter goes back to).
    int firstScale() const {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return config_.scale;
        int scale = fittingScale(config_.scale, config_.aspect, usable.w, usable.h);
        if (scale < config_.scale)
            std::fprintf(stderr, "pc: PC_SCALE=%d does not fit the desktop of %d x %d; the window opens at scale %d\n",
                         config_.scale, usable.w, usable.h, scale);
        return scale;
    }

    void setIcon() {
        std::vector<uint32_t> pixels = windowIcon();
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (!icon) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    // Minimised, hidden or fully covered: nothing is drawn until the window shows again.
    void noteVisibility(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimised_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED: covered_ = false; [[fallthrough]];
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised_ = false;
            redrawAll();
            break;
        default: break;
        }
    }
    void noteCovering(const SDL_Event& e) {
        Covering c = coveringReport(e);
        if (c == Covering::NoReport) return;
        covered_ = c == Covering::Covered;
        if (!covered_) redrawAll();
    }

    void close() {
        if (shadow_) SDL_FreeSurface(shadow_);
        if (window_) SDL_DestroyWindow(window_);
        shadow_ = nullptr;
        window_ = nullptr;
        screenW_ = screenH_ = surfaceW_ = surfaceH_ = 0;
    }

    // The screen's shape in the window: the 4:3 of a CRT, or square pixels.
    int logicalHeight() const { return config_.aspect ? screenW_ * 3 / 4 : screenH_; }

    // False when the screen has not changed; true once presented or found unable to be.
    bool present(bool graphics) {
        ScreenView screen;
        bool have = graphics ? viewGraphicsScreen(screen, true) : renderTextScreen(image_);
        if (have && !graphics) screen = ScreenView{image_.width, image_.height, image_.pixels.data(), &image_.dac};
        if (!have || screen.width <= 0 || screen.height <= 0) return true;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew after a resize
        if (!surface || surface->w <= 0 || surface->h <= 0) return true;
        if (screen.width != screenW_ || screen.height != screenH_ || surface->w != surfaceW_ ||
            surface->h != surfaceH_) {
            screenW_ = screen.width;
            screenH_ = screen.height;
            surfaceW_ = surface->w;
            surfaceH_ = surface->h;
            scaler_.layout(screenW_, screenH_, pictureRect(surfaceW_, surfaceH_, screenW_, logicalHeight()));
            watchCovering(window_);  // after the window surface, which sets the event mask anew
            if (shadow_) SDL_FreeSurface(shadow_);
            shadow_ = nullptr;
            // A window of another pixel size is drawn in 32 bits and converted.
            if (surface->format->BytesPerPixel != 4)
                shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surfaceW_, surfaceH_, 32, SDL_PIXELFORMAT_RGB888);
            redrawAll();
        }
        const FrameChanges::Rows rows = changes_.update(screen);
        if (rows.empty()) return false;  // the window still shows this frame
        SDL_Surface* target = shadow_ ? shadow_ : surface;
        const auto& dac = changes_.dac();
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            auto widen = [](uint8_t six) { return uint8_t((six << 2) | (six >> 4)); };
            colours[i] = SDL_MapRGB(target->format, widen(dac[i * 3]), widen(dac[i * 3 + 1]), widen(dac[i * 3 + 2]));
        }
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return true;
        if (wholeWindow_) {
            for (int y = 0; y < target->h; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                        size_t(y) * target->pitch),
                            target->w, SDL_MapRGB(target->format, 0, 0, 0));
        }
        auto band = scaler_.draw(
            rows.first, rows.last, rows.left, rows.right, [this](int y) { return changes_.row(y); }, colours,
            static_cast<uint8_t*>(target->pixels), target->pitch);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_Rect r{band.left, band.first, band.right - band.left + 1, band.last - band.first + 1};
        if (wholeWindow_) r = SDL_Rect{0, 0, surfaceW_, surfaceH_};
        wholeWindow_ = false;
        if (r.w <= 0 || r.h <= 0) return true;
        if (shadow_) SDL_BlitSurface(shadow_, &r, surface, &r);
        SDL_UpdateWindowSurfaceRects(window_, &r, 1);
        ++presents;
        return true;
    }

    bool inputFromWindow() const { return !m_.impl().scripted; }

    // SDL reads the X connection several times whenever it looks for events: it looks
    // when events wait, and at least every 100 ms for work of its own; in between only
    // the events SDL sent itself are taken.
    bool nextEvent(SDL_Event& e, bool look) {
        if (look) return SDL_PollEvent(&e);
        return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    }

    void handleEvents() {
        const auto now = std::chrono::steady_clock::now();
        const bool look = now - lastEventLook_ >= kEventLookInterval || eventsWaiting(window_);
        if (look) lastEventLook_ = now;
        SDL_Event e;
        bool pointerSeen = false;  // followed once, after the batch
        bool input = false;
        while (nextEvent(e, look)) {
            switch (e.type) {
            case SDL_QUIT: m_.pressPowerButton(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_.pressPowerButton();
                if (e.window.windowID == SDL_GetWindowID(window_)) {
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        redrawAll();
                    bool moved = e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                 e.window.event == SDL_WINDOWEVENT_MOVED;
                    if (moved && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS)) pointerSeen = true;
                    noteVisibility(e.window);
                }
                break;
            case SDL_KEYDOWN:
                keyDown(e.key);
                input = true;
                break;
            case SDL_KEYUP:
                if (inputFromWindow()) setShiftState();
                input = true;
                break;
            case SDL_TEXTINPUT:
                textTyped(e.text.text);
                input = true;
                break;
            case SDL_SYSWMEVENT: noteCovering(e); break;
            case SDL_MOUSEMOTION: pointerSeen = input = true; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                followPointer();  // where the click was
                mouseButton(e.button);
                input = true;
                break;
            default: break;
            }
        }
        if (pointerSeen) followPointer();
        if (input && inputFromWindow()) m_.inputArrived();
    }

    void setShiftState() {
        auto& kb = keyboard();
        kb.shiftState = uint16_t((kb.shiftState & ~0x0F) | shiftStateOf(SDL_GetModState()));
    }

    void keyDown(const SDL_KeyboardEvent& k) {
        SDL_Keymod mod = SDL_Keymod(k.keysym.mod);
        if (k.keysym.scancode == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) {
            if (!k.repeat) toggleFullscreen();
            return;
        }
        if (!inputFromWindow()) return;
        setShiftState();
        if ((mod & (KMOD_CTRL | KMOD_ALT)) == 0 && typesText(k.keysym.scancode)) return;  // comes as text
        uint8_t scan = pcScanCode(k.keysym.scancode);
        if (!scan) return;
        if (uint16_t word = biosKeyFromScan(scan, keyboard().shiftState)) keyboard().push(word);
    }

    void textTyped(const char* utf8) {
        if (!inputFromWindow()) return;
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return;  // taken as a combination
        std::string cp = utf8ToCp852(utf8);
        for (char c : cp) {
            if (c == '?' && std::string_view(utf8).find('?') == std::string_view::npos) continue;  // no CP852 form
            keyboard().push(biosKeyFromChar(uint8_t(c)));
        }
    }

    // Where the pointer is over the window, asked of the X server (window_x11.h), or
    // SDL's last report elsewhere.
    void followPointer() {
        int x = 0, y = 0;
        if (!queryPointer(window_, x, y)) SDL_GetMouseState(&x, &y);
        pointerAt(x, y);
    }
    // The pointer at a point in window coordinates: a point in a black bar goes to the
    // picture's edge.
    void pointerAt(int x, int y) {
        if (!inputFromWindow() || !screenW_) return;
        int windowW = 0, windowH = 0;
        SDL_GetWindowSize(window_, &windowW, &windowH);
        DriverPoint p = driverPointer(x, y, pictureRect(windowW, windowH, screenW_, logicalHeight()));
        mouse().pointerAt(p.x, p.y);
    }

    // Taken from the event, not from the state after the batch, so a quick tap shows.
    void mouseButton(const SDL_MouseButtonEvent& b) {
        if (!inputFromWindow()) return;
        uint8_t bit = b.button == SDL_BUTTON_LEFT   ? 1
                    : b.button == SDL_BUTTON_RIGHT  ? 2
                    : b.button == SDL_BUTTON_MIDDLE ? 4
                                                    : 0;
        auto& ms = mouse();
        ms.setButtons(uint8_t(b.state == SDL_PRESSED ? ms.buttons | bit : ms.buttons & ~bit));
    }

    void toggleFullscreen() {
        if (!window_) return;
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        int x = 0, y = 0, screenX = 0, screenY = 0;
        bool known = queryPointer(window_, x, y, &screenX, &screenY);
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        // SDL keeps the pointer's place in the window; the pointer stays where the user left it.
        if (known) returnPointer(window_, screenX, screenY);
        followPointer();
        redrawAll();
    }

    // The next refresh presents the whole frame, changed or not.
    void redrawAll() {
        lastPresent_ = lastLook_ = {};
        changes_.invalidate();
        wholeWindow_ = true;
    }

    Machine& m_;
    const MachineConfig& config_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* shadow_ = nullptr;  // only for a window whose pixels are not 32 bits
    WindowScaler scaler_;
    int screenW_ = 0, screenH_ = 0, surfaceW_ = 0, surfaceH_ = 0;
    bool wholeWindow_ = true;
    bool failed_ = false;
    bool minimised_ = false, covered_ = false;
    enum class Seen { Unknown, Unchanged, Changed };
    Seen seen_ = Seen::Unknown;  // the graphics screen, by pumpBy since the last pump
    int scale_ = 0;              // chosen when the window first opens
    bool videoReady_ = false;
    ScreenImage image_;
    FrameChanges changes_;
    std::chrono::steady_clock::time_point lastPresent_{}, lastLook_{}, lastEventLook_{};
    static constexpr auto kEventLookInterval = std::chrono::milliseconds(100);
    std::chrono::steady_clock::duration refreshInterval_ = std::chrono::milliseconds(16);
};

}  // namespace

uint64_t windowPresents() { return presents; }

void attachVideoHost(Machine& m) {
    if (m.config().display != DisplayMode::Window) return;
    m.addHost(std::make_unique<VideoWindow>(m));
}

}  // namespace pc::internal
