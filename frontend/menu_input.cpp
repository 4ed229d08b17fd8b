/*
 * Polls the joystick, the mouse and the keyboard in turn until an item of the current menu is
 * confirmed. The selection lives in the shared menuSelection: a move writes it and redraws the
 * screen from it, and the caller finds the confirmed item there. The pointer's last position is
 * kept between runs of the loop, so that a mouse left alone does not undo a choice made by key.
 * The help runs a waiting loop of its own inside this one, and the menu is redrawn after it.
 */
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

    // menuSelection has to be written before the redraw, because drawMenuScreen reads it to pick
    // the highlighted item and the hint.
    void select(uint8_t item) {
        menuSelection = item;
        drawMenuScreen(screen);
        playEffect(0, 0, true);
    }
    // Wraps at the ends: with items 0 to 4, going up from 0 gives 4. Only equality with the end is
    // tested, so the selection must already lie in first..last.
    void previous() { select(menuSelection == first ? last : uint8_t(menuSelection - 1)); }
    void next() { select(menuSelection == last ? first : uint8_t(menuSelection + 1)); }
    // Esc and the right button: the last item, redrawn, without the move sound.
    void selectLastSilently() {
        menuSelection = last;
        drawMenuScreen(screen);
    }
};

// The item whose hit box holds the cursor, or -1.
int itemUnderCursor(uint8_t first, uint8_t last) {
    // The boxes adjoin without gaps: item 1 takes rows 150 to 209, item 2 rows 210 to 269. Rows of
    // items outside first..last give -1.
    for (int i = first; i <= last; ++i)
        if (cursorY >= 90 + 60 * i && cursorY <= 149 + 60 * i && cursorX >= 10 && cursorX <= 149) return i;
    return -1;
}

// Where the cursor was at the last pass on this screen: a pointer at rest does not take
// the selection back from a key or the joystick. Another screen starts afresh, with
// the item under the pointer.
struct RestingPointer {
    // No uint8_t screen number equals -1, so the first pass after a reset takes the new-screen
    // branch.
    int screen = -1;
    int x = -1, y = -1;
    // Whether the cursor moved since the last pass.
    bool moved(uint8_t onScreen) {
        if (screen != onScreen) {
            screen = onScreen;
            x = y = -1;
        }
        const bool changed = cursorX != x || cursorY != y;
        x = cursorX;
        y = cursorY;
        return changed;
    }
};
RestingPointer restingPointer;

// The box is drawn into the frame buffer, shown, and then taken out of the buffer again without
// another copy to the screen. It therefore stays visible while the slower help picture is being
// drawn.
void showHelpWaitBox() {
    saveBand(190, 21);
    drawShadowedLine(236, 190, 410, 190, 200, true, colourTolerance);
    drawShadowedLine(236, 210, 410, 210, 200, true, colourTolerance);
    drawShadowedLine(236, 190, 236, 210, 200, true, colourTolerance);
    drawShadowedLine(410, 190, 410, 210, 200, true, colourTolerance);
    showDefinedText(19, 240, 194, settings.menuHintColour, 0);
    // The lower shadow of the bottom line lies on line 211.
    if (settings.intelligentDisplay) copyLinesToScreen(190, 211);
    else showFrame();
    restoreBand(190, 21);
}

}  // namespace

void resetMenuInput() { restingPointer = RestingPointer{}; }

// Texts 20 to 35 go down the page in four groups, 20 rows apart within a group; text 29, for
// example, lands on row 180 + 20 = 200. Nothing is copied to the screen here, so the caller has to
// follow with showFrame.
void drawHelpScreen() {
    transparentColour = 87;
    drawPicture("GRAFIKA\\helpback.obr", 0, 0, 100, settings.menuItemTransparency ? 33 : 100, kAnchorTopLeft);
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
    // Drops one waiting key, which would otherwise close the help at once.
    if (keyPressed()) readKey();
    cursorRedrawNeeded = true;
    showFrame();
    ButtonPresses clicks, stickButtons;
    bool done = false;
    while (!done) {
        if (mousePresent) {
            updateMouseCursor();
            if (clicks.read(mouseButtons()) != 0) done = true;
        }
        if (!done && keyPressed()) {
            // F10 leaves the help open so that it can be photographed; any other key closes it.
            if (readKey() == kKeyF10) takeScreenshot();
            else done = true;
        }
        if (!done && settings.useJoystick && stickButtons.read(joystickButtons()) != 0) done = true;
    }
    // A key that arrived along with the closing click or button must not act on the menu.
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
            // Read after the direction, so a push and a press in the same pass confirm the newly
            // selected item.
            if (stickButtons.read(joystickButtons()) != 0) break;
        }

        if (mousePresent) {
            // Asked on each pass, even with the pointer off the items, so that the stored position
            // stays current. If the mouse rests on item 2 and Down selects 3, moved is false and 3
            // stays; a click then selects 2 and confirms it.
            const bool moved = restingPointer.moved(screen);
            const uint8_t click = clicks.read(mouseButtons());
            const int item = itemUnderCursor(first, last);
            if (item >= 0) {
                // The pointer selects the item it moves onto; a click the item under it.
                if (item != menuSelection && (moved || click == 1)) loop.select(uint8_t(item));
                if (click == 1) break;
            }
            // Outside the item test: the right button leaves from anywhere on the screen.
            if (click == 2) {
                loop.selectLastSilently();
                waitTicks(3);
                break;
            }
        }

        if (!keyPressed()) continue;
        KeyCode key = readKey();
        // A break inside the switch leaves only the switch, so the flag carries the decision out
        // to the loop.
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
            if (settings.menuItemTransparency && videoMode == kVesaMode) showHelpWaitBox();
            showHelpScreen();
            // The help has overwritten the frame buffer, so the menu is composed anew.
            drawMenuScreen(screen);
            break;
        case kKeyF2:
            settings.soundsEnabled = !settings.soundsEnabled;
            // The picture that marks sound as off is drawn only while item 1 of the options is
            // selected; elsewhere the change alters nothing on the screen. F3 does the same with
            // item 2.
            if (screen == kOptionsScreen && menuSelection == 1) drawMenuScreen(screen);
            break;
        case kKeyF3:
            settings.musicEnabled = !settings.musicEnabled;
            if (screen == kOptionsScreen && menuSelection == 2) drawMenuScreen(screen);
            break;
        case kKeyF5:
            if (vesaAvailable) {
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
            // Only switching off needs a redraw, to remove what the effect has drawn.
            if (!settings.mainMenuEffect) drawMenuScreen(screen);
            break;
        case kKeyF10: takeScreenshot(); break;
        default: break;
        }
        if (confirmed) break;
    }
    // All the ways out of the loop meet here, so Esc and the right button, silent while selecting,
    // still sound the confirmation.
    playEffect(1, 0, true);
}
