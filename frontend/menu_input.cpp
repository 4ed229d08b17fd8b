/*
 * Turns device input into menu moves. Each pass of runMenuInput updates the menu effect and the
 * cursor, then hands stick, mouse and keyboard input to MenuLoop::act, which changes the shared
 * menuSelection, redraws the screen and says whether the loop is over. Function keys are handled
 * inside the loop and do not end it. The help screen draws over the frame buffer and waits in its
 * own loop, so functionKey draws the menu again afterwards. The confirm sound plays on every way
 * out, Esc included.
 */
#include "frontend/menu_input.h"

#include "base/clock.h"
#include "base/settings.h"
#include "frontend/menu_events.h"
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

void showHelpWaitBox();

// One pass's events acted on: moves redraw and sound, Esc and the right button take the
// last item without the move sound, the function keys work in every menu.
struct MenuLoop {
    uint8_t screen, first, last;

    void select(uint8_t item) {
        menuState().menuSelection = item;
        drawMenuScreen(screen);
        playEffect(0, 0, true);
    }
    void previous() {
        const uint8_t at = menuState().menuSelection;
        // Wraps round: with items 0..4, up from 0 gives 4 and up from 3 gives 2. Testing for first
        // before subtracting keeps 0 from turning into 255.
        select(at == first ? last : uint8_t(at - 1));
    }
    void next() {
        const uint8_t at = menuState().menuSelection;
        select(at == last ? first : uint8_t(at + 1));
    }
    void selectLastSilently() {
        menuState().menuSelection = last;
        drawMenuScreen(screen);
    }

    // True when the event ends the loop.
    bool act(const MenuInput& in) {
        // An input can carry an item and an event together. The item is selected first, so a
        // Confirm in the same input ends the loop on that item.
        if (in.select >= 0) select(uint8_t(in.select));
        switch (in.event) {
        case MenuEvent::Previous: previous(); return false;
        case MenuEvent::Next: next(); return false;
        case MenuEvent::Confirm: return true;
        case MenuEvent::Back:
            selectLastSilently();
            if (in.value > 0) waitTicks(uint16_t(in.value));
            return true;
        case MenuEvent::FunctionKey: functionKey(KeyCode(in.value)); return false;
        default: return false;
        }
    }

    void functionKey(KeyCode key) const;
};

// Whether the cursor moved since the last pass. Another screen starts afresh, with the
// item under the pointer.
bool pointerMoved(uint8_t onScreen) {
    RestingPointer& rest = menuState().restingPointer;
    const GraphicsState& g = graphicsState();
    if (rest.screen != onScreen) {
        rest.screen = onScreen;
        // -1 differs from a position on the screen, so the first pass on a new screen reports a
        // move even with the mouse at rest.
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
    // The box leaves the frame buffer once it is on the screen, because the help picture is
    // blended over that buffer and the box would otherwise show through it.
    restoreBand(190, 21);
}

}  // namespace

void drawHelpScreen() {
    drawPicture("GRAFIKA\\helpback.obr", 0, 0, 100, settings.menuItemTransparency ? 33 : 100, kAnchorTopLeft, {87});
    const DefinedTexts texts(20, 35);
    // Lines are 20 apart with a gap between the groups: texts 20 to 27 lie at y 0 to 140, 28 to 31
    // at 180 to 240, 32 to 34 at 280 to 320.
    for (uint16_t t = 20; t <= 27; ++t) texts.show(t, 10, int16_t((t - 20) * 20), settings.menuHintColour, 0);
    for (uint16_t t = 28; t <= 31; ++t) texts.show(t, 10, int16_t(180 + (t - 28) * 20), settings.menuHintColour, 0);
    for (uint16_t t = 32; t <= 34; ++t) texts.show(t, 10, int16_t(280 + (t - 32) * 20), settings.menuHintColour, 0);
    texts.show(35, 10, 360, settings.menuHintColour, 0);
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
            // F10 takes a picture of the help and leaves it open; another key, a click or a stick
            // button closes it.
            if (readKey() == kKeyF10) takeScreenshot();
            else done = true;
        }
        if (!done && settings.useJoystick && stickButtons.read(joystickButtons()) != 0) done = true;
    }
    if (keyPressed()) readKey();
    waitTicks(7);
}

void MenuLoop::functionKey(KeyCode key) const {
    switch (key) {
    case kKeyF1:
        if (settings.menuItemTransparency && graphicsState().videoMode == kVesaMode) showHelpWaitBox();
        showHelpScreen();
        drawMenuScreen(screen);
        break;
    case kKeyF2:
        settings.soundsEnabled = !settings.soundsEnabled;
        // The "off" picture belongs to the selected item, so the new flag is visible, and a redraw
        // needed, only while item 1 of the options is selected. F3 does the same with item 2.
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
}

void runMenuInput(uint8_t screen, uint8_t first, uint8_t last) {
    MenuLoop loop{screen, first, last};
    MenuDevices devices;
    for (;;) {
        updateMenuEffect();
        updateMouseCursor();
        if (settings.useJoystick) {
            // The result is dropped: a direction does not end the loop, while the calls below can.
            loop.act(devices.stickDirection());
            if (loop.act(devices.stickButtons())) break;
        }
        if (graphicsState().mousePresent) {
            // Called once a pass, since it also stores the position that the next pass compares
            // with.
            const bool moved = pointerMoved(screen);
            if (loop.act(devices.menuMouse(moved, menuState().menuSelection, first, last))) break;
        }
        if (loop.act(devices.menuKey())) break;
    }
    playEffect(1, 0, true);
}
