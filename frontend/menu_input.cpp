#include "frontend/menu_input.h"

#include "base/clock.h"
#include "base/settings.h"
#include "frontend/menu_screens.h"
#include "graphics/cursor.h"
#include "graphics/frame_buffer.h"
#include "graphics/magnifier.h"
#include "graphics/menu_effect.h"
#include "graphics/mode_switch.h"
#include "graphics/picture.h"
#include "graphics/screenshot.h"
#include "setup/input.h"
#include "sound/effects.h"
#include "texts/defined_text.h"

namespace {

struct MenuLoop {
    uint8_t screen, first, last;

    void select(uint8_t item) {
        menuState().menuSelection = item;
        drawMenuScreen(screen);
        playEffect(0, 0, true);
    }
    void previous() { select(menuState().menuSelection == first ? last : uint8_t(menuState().menuSelection - 1)); }
    void next() { select(menuState().menuSelection == last ? first : uint8_t(menuState().menuSelection + 1)); }
    // Esc and the right button: the last item, redrawn, without the move sound.
    void selectLastSilently() {
        menuState().menuSelection = last;
        drawMenuScreen(screen);
    }
};

// The item whose hit box holds the cursor, or -1.
int itemUnderCursor(uint8_t first, uint8_t last) {
    for (int i = first; i <= last; ++i)
        if (graphicsState().cursorY >= 90 + 60 * i && graphicsState().cursorY <= 149 + 60 * i &&
            graphicsState().cursorX >= 10 && graphicsState().cursorX <= 149)
            return i;
    return -1;
}

// Whether the cursor moved since the last pass. Another screen starts afresh, with the
// item under the pointer.
bool pointerMoved(uint8_t onScreen) {
    RestingPointer& rest = menuState().restingPointer;
    const GraphicsState& g = graphicsState();
    if (rest.screen != onScreen) {
        rest.screen = onScreen;
        rest.x = rest.y = -1;
    }
    const bool changed = g.cursorX != rest.x || g.cursorY != rest.y;
    rest.x = g.cursorX;
    rest.y = g.cursorY;
    return changed;
}

void showHelpWaitBox() {
    saveBand(190, 21);
    drawShadowedLine(236, 190, 410, 190, 200, true, kColourTolerance);
    drawShadowedLine(236, 210, 410, 210, 200, true, kColourTolerance);
    drawShadowedLine(236, 190, 236, 210, 200, true, kColourTolerance);
    drawShadowedLine(410, 190, 410, 210, 200, true, kColourTolerance);
    showDefinedText(19, 240, 194, settings.menuHintColour, 0);
    // The lower shadow of the bottom line lies on line 211.
    if (settings.intelligentDisplay) copyLinesToScreen(190, 211);
    else showFrame();
    restoreBand(190, 21);
}

}  // namespace

void drawHelpScreen() {
    drawPicture("GRAFIKA\\helpback.obr", 0, 0, 100, settings.menuItemTransparency ? 33 : 100, kAnchorTopLeft, {87});
    for (uint16_t t = 20; t <= 27; ++t) showDefinedText(t, 10, int16_t((t - 20) * 20), settings.menuHintColour, 0);
    for (uint16_t t = 28; t <= 31; ++t)
        showDefinedText(t, 10, int16_t(180 + (t - 28) * 20), settings.menuHintColour, 0);
    for (uint16_t t = 32; t <= 34; ++t)
        showDefinedText(t, 10, int16_t(280 + (t - 32) * 20), settings.menuHintColour, 0);
    showDefinedText(35, 10, 360, settings.menuHintColour, 0);
    saveUnderCursor();
}

void showHelpScreen() {
    drawHelpScreen();
    if (keyPressed()) readKey();
    graphicsState().cursorRedrawNeeded = true;
    showFrame();
    ButtonPresses clicks, stickButtons;
    bool done = false;
    while (!done) {
        if (graphicsState().mousePresent) {
            updateMouseCursor();
            if (clicks.read(mouseButtons()) != 0) done = true;
        }
        if (!done && keyPressed()) {
            if (readKey() == kKeyF10) takeScreenshot();
            else done = true;
        }
        if (!done && settings.useJoystick && stickButtons.read(joystickButtons()) != 0) done = true;
    }
    if (keyPressed()) readKey();
    waitTicks(7);
}

void runMenuInput(uint8_t screen, uint8_t first, uint8_t last) {
    MenuLoop loop{screen, first, last};
    // Buttons confirm on their press; one held when the loop starts waits for release.
    ButtonPresses clicks, stickButtons;
    for (;;) {
        updateMenuEffect();
        updateMouseCursor();

        if (settings.useJoystick) {
            int dy = joystickDirectionY();
            if (dy < 0) loop.previous();
            else if (dy > 0) loop.next();
            if (stickButtons.read(joystickButtons()) != 0) break;
        }

        if (graphicsState().mousePresent) {
            const bool moved = pointerMoved(screen);
            const uint8_t click = clicks.read(mouseButtons());
            const int item = itemUnderCursor(first, last);
            if (item >= 0) {
                // The pointer selects the item it moves onto; a click the item under it.
                if (item != menuState().menuSelection && (moved || click == 1)) loop.select(uint8_t(item));
                if (click == 1) break;
            }
            if (click == 2) {
                loop.selectLastSilently();
                waitTicks(3);
                break;
            }
        }

        if (!keyPressed()) continue;
        KeyCode key = readKey();
        bool confirmed = false;
        switch (key) {
        case kKeyEnter: confirmed = true; break;
        case kKeyEsc:
            loop.selectLastSilently();
            confirmed = true;
            break;
        case kKeyUp: loop.previous(); break;
        case kKeyDown: loop.next(); break;
        case kKeyF1:
            if (settings.menuItemTransparency && graphicsState().videoMode == kVesaMode) showHelpWaitBox();
            showHelpScreen();
            drawMenuScreen(screen);
            break;
        case kKeyF2:
            settings.soundsEnabled = !settings.soundsEnabled;
            if (screen == kOptionsScreen && menuState().menuSelection == 1) drawMenuScreen(screen);
            break;
        case kKeyF3:
            settings.musicEnabled = !settings.musicEnabled;
            if (screen == kOptionsScreen && menuState().menuSelection == 2) drawMenuScreen(screen);
            break;
        case kKeyF5:
            if (graphicsState().vesaAvailable) {
                switchVideoMode();
                drawMenuScreen(screen);
            }
            break;
        case kKeyF7:
            settings.showMenuHints = !settings.showMenuHints;
            drawMenuScreen(screen);
            break;
        case kKeyF8: settings.intelligentDisplay = !settings.intelligentDisplay; break;
        case kKeyF9:
            settings.mainMenuEffect = !settings.mainMenuEffect;
            if (!settings.mainMenuEffect) drawMenuScreen(screen);
            break;
        case kKeyF10: takeScreenshot(); break;
        default: break;
        }
        if (confirmed) break;
    }
    playEffect(1, 0, true);
}
