#include "frontend/menu_flows.h"

#include <algorithm>
#include <cstdlib>

#include "base/clock.h"
#include "base/settings.h"
#include "frontend/menu_input.h"
#include "frontend/menu_screens.h"
#include "graphics/cursor.h"
#include "graphics/frame_buffer.h"
#include "graphics/magnifier.h"
#include "graphics/menu_effect.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "setup/input.h"
#include "sound/effects.h"
#include "sound/music.h"

MenuChoice runMainMenu() {
    menuState().menuSelection = 0;
    loadPalette("hlmenu.ssp");
    drawMenuScreen(kMainMenuScreen);
    loadEffect(0, "ZVUKY\\vyber.wav");
    loadEffect(1, "ZVUKY\\potvrd.wav");
    runMenuInput(kMainMenuScreen, 0, 4);
    return MenuChoice(menuState().menuSelection);
}

void runStartItem() {
    loadEffect(3, "ZVUKY\\noselect.wav");
    playEffect(3, 0, true);
}

namespace {

// The cars and the tracks screens differ only in their data.
void runPickScreen(uint8_t screen, const char* refusal, const char* palette) {
    loadEffect(3, refusal);
    menuState().menuSelection = 0;
    loadPalette(palette);
    drawMenuScreen(screen);
    for (;;) {
        runMenuInput(screen, 0, 2);
        if (menuState().menuSelection == 2) return;
        if (menuState().menuSelection == 0) {
            playEffect(3, 0, true);
        } else {
            stopMusic();
            if (settings.musicEnabled) playMusicFile("hlmenu.cmf");
            loadPalette(palette);
        }
    }
}

void showLines(uint16_t first, uint16_t last) {
    if (settings.intelligentDisplay) copyLinesToScreen(first, last);
    else showFrame();
}

// The idle-speed controls leave this index out.
constexpr uint8_t kControlTransparent = 200;

void drawControl(const char* name, int16_t x, int16_t y, uint8_t anchor = kAnchorTopLeft, int* lastLine = nullptr) {
    drawPicture(name, x, y, 100, 100, anchor, {kControlTransparent}, lastLine);
}

// The needle's lower end (drawLine stops a line above it; the copy takes it in too).
constexpr int kNeedleEnd = 179;
constexpr int kConfirmButton = 2;

// The idle-speed control under the cursor: -1 minus, 1 plus, kConfirmButton, or 0.
int idleButtonUnderCursor() {
    if (graphicsState().cursorY < 107 || graphicsState().cursorY > 139) return 0;
    if (graphicsState().cursorX >= 320 && graphicsState().cursorX <= 352) return -1;
    if (graphicsState().cursorX >= 390 && graphicsState().cursorX <= 422) return 1;
    if (graphicsState().cursorX >= 510 && graphicsState().cursorX <= 582) return kConfirmButton;
    return 0;
}

// The repeat of a held "-" or "+": after about 0.4 s, then about ten steps a second,
// as long as the cursor stays on the button that was pressed.
class TypematicButton {
public:
    void start(int button) {
        button_ = button;
        pressedAt_ = readClockTicks();
        repeats_ = 0;
    }
    void stop() { button_ = 0; }
    bool due(int under) {
        if (button_ == 0 || under != button_) return false;
        const int64_t held = std::llabs(int64_t(readClockTicks()) - int64_t(pressedAt_));
        if (held < kDelayTicks + kRepeatTicks * repeats_) return false;
        ++repeats_;
        return true;
    }

private:
    static constexpr int64_t kDelayTicks = 7;   // 0.38 s
    static constexpr int64_t kRepeatTicks = 2;  // 9.1 a second
    int button_ = 0;
    uint32_t pressedAt_ = 0;
    int64_t repeats_ = 0;
};

}  // namespace

void runCarsScreen() { runPickScreen(kCarsScreen, "ZVUKY\\nocars.wav", "auta.ssp"); }

void runTracksScreen() { runPickScreen(kTracksScreen, "ZVUKY\\notrack.wav", "trasy.ssp"); }

void runOptionsMenu() {
    menuState().menuSelection = 0;
    loadPalette("setup.ssp");
    drawMenuScreen(kOptionsScreen);
    for (;;) {
        runMenuInput(kOptionsScreen, 0, 4);
        switch (menuState().menuSelection) {
        case 0:
            adjustIdleSpeed();
            drawMenuScreen(kOptionsScreen);
            break;
        case 1:
            settings.soundsEnabled = !settings.soundsEnabled;
            drawMenuScreen(kOptionsScreen);
            break;
        case 2:
            settings.musicEnabled = !settings.musicEnabled;
            if (!settings.musicEnabled) stopMusic();
            else playMusicFile("hlmenu.cmf");
            drawMenuScreen(kOptionsScreen);
            break;
        case 4: return;
        default: break;
        }
    }
}

void adjustIdleSpeed() {
    loadEffect(2, "ZVUKY\\seridit.wav");
    loadEffect(3, "ZVUKY\\volnobeh.wav");
    if (settings.showMenuHints) restoreBand(115, hintBandHeight());
    playEffect(3, 0, true);
    int n = settings.idleSpeed;
    bool done = false;
    bool changed = true;
    restoreUnderCursor();
    drawControl("GRAFIKA\\serizok.obr", 510, 107);
    if (keyPressed()) readKey();

    auto step = [&](int delta) {
        if (delta < 0 && n > -128) --n;
        if (delta > 0 && n < 127) ++n;
        changed = true;
        restoreUnderCursor();
        drawControl(delta < 0 ? "GRAFIKA\\behmenes.obr" : "GRAFIKA\\behvices.obr", delta < 0 ? 320 : 390, 107);
    };

    // A click on "-" or "+" steps once; held, it repeats like a key.
    ButtonPresses clicks, stickButtons;
    TypematicButton repeat;
    while (!done) {
        if (keyPressed()) {
            switch (readKey()) {
            case kKeyLeft: step(-1); break;
            case kKeyRight: step(1); break;
            case kKeyEnter:
                settings.idleSpeed = int8_t(n);
                done = true;
                break;
            case kKeyEsc: done = true; break;
            default: break;
            }
        }
        if (graphicsState().mousePresent) {
            const uint8_t held = mouseButtons();
            const uint8_t press = clicks.read(held);
            const int under = idleButtonUnderCursor();
            if (press == 1) {
                if (under == kConfirmButton) {
                    settings.idleSpeed = int8_t(n);
                    done = true;
                } else if (under != 0) {
                    step(under);
                    repeat.start(under);
                }
            } else if (press == 2) {
                done = true;
                waitTicks(3);
            } else if (held == 1 && repeat.due(under)) {
                step(under);
            }
            if (held != 1) repeat.stop();
        }
        if (settings.useJoystick) {
            if (stickButtons.read(joystickButtons()) != 0) {
                settings.idleSpeed = int8_t(n);
                done = true;
            }
            int dx = joystickDirectionX();
            if (dx < 0 && n > -128) step(-1);
            else if (dx > 0 && n < 127) step(1);
        }
        if (changed) {
            showLines(107, 140);
            playEffect(2, 0, true);
            if (settings.mouseTrackingCorner != 0) drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
            drawControl("GRAFIKA\\behmene.obr", 320, 107);
            drawControl("GRAFIKA\\behvice.obr", 390, 107);
            int last = kNeedleEnd;
            drawControl("GRAFIKA\\volnomot.obr", 370, 160, kAnchorCentre, &last);
            drawLine(uint16_t(idleNeedleX(n)), 143, uint16_t(idleNeedleX(n)), kNeedleEnd, 167);
            // The cursor goes back over the controls in the same copy.
            saveUnderCursor();
            int first = 107;
            if (graphicsState().mousePresent) {
                drawCursor(graphicsState().cursorX, graphicsState().cursorY);
                first = std::min<int>(first, graphicsState().cursorY);
                last = std::max<int>(last, cursorLastLine());
            }
            if (settings.intelligentDisplay) copyRowsToScreen(uint16_t(first), uint16_t(last));
            else showFrame();
            changed = false;
        }
        updateMenuEffect();
        updateMouseCursor();
    }
    loadEffect(3, "ZVUKY\\nastav.wav");
    drawControl("GRAFIKA\\serizoks.obr", 510, 107);
    showLines(107, 140);
    playEffect(3, 0, true);
    if (settings.mouseTrackingCorner != 0) drawMagnifier(graphicsState().cursorX, graphicsState().cursorY);
    waitTicks(1);
}
