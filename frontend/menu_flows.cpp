#include "frontend/menu_flows.h"

#include "frontend/menu_input.h"
#include "frontend/menu_screens.h"
#include "frontend/startup.h"
#include "graphics/cursor.h"
#include "graphics/magnifier.h"
#include "graphics/menu_effect.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "setup/input.h"
#include "setup/settings.h"
#include "sound/effects.h"
#include "sound/music.h"

MenuChoice runMainMenu() {
    menuSelection = 0;
    loadPalette("hlmenu.ssp");
    drawMenuScreen(kMainMenuScreen);
    loadEffect(0, "ZVUKY\\vyber.wav");
    loadEffect(1, "ZVUKY\\potvrd.wav");
    runMenuInput(kMainMenuScreen, 0, 4);
    return MenuChoice(menuSelection);
}

void runStartItem() {
    loadEffect(3, "ZVUKY\\noselect.wav");
    playEffect(3, 0, true);
}

namespace {

// The cars and the tracks screens differ only in their data.
void runPickScreen(uint8_t screen, const char* refusal, const char* palette) {
    loadEffect(3, refusal);
    menuSelection = 0;
    loadPalette(palette);
    drawMenuScreen(screen);
    for (;;) {
        runMenuInput(screen, 0, 2);
        if (menuSelection == 2) return;
        if (menuSelection == 0) {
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

void drawControl(const char* name, int16_t x, int16_t y, uint8_t anchor = kAnchorTopLeft) {
    drawPicture(name, x, y, 100, 100, anchor);
}

}  // namespace

void runCarsScreen() { runPickScreen(kCarsScreen, "ZVUKY\\nocars.wav", "auta.ssp"); }

void runTracksScreen() { runPickScreen(kTracksScreen, "ZVUKY\\notrack.wav", "trasy.ssp"); }

void runOptionsMenu() {
    menuSelection = 0;
    loadPalette("setup.ssp");
    drawMenuScreen(kOptionsScreen);
    for (;;) {
        runMenuInput(kOptionsScreen, 0, 4);
        switch (menuSelection) {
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
    transparentColour = 200;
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
        if (mousePresent) {
            uint8_t buttons = mouseButtons();
            if (buttons == 1 && cursorY >= 107 && cursorY <= 139) {
                if (cursorX >= 320 && cursorX <= 352) step(-1);
                else if (cursorX >= 390 && cursorX <= 422) step(1);
                else if (cursorX >= 510 && cursorX <= 582) {
                    settings.idleSpeed = int8_t(n);
                    done = true;
                }
            } else if (buttons == 2) {
                done = true;
                waitTicks(3);
            }
        }
        if (settings.useJoystick) {
            if (joystickButtons() != 0) {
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
            if (settings.mouseTrackingCorner != 0) drawMagnifier();
            drawControl("GRAFIKA\\behmene.obr", 320, 107);
            drawControl("GRAFIKA\\behvice.obr", 390, 107);
            drawControl("GRAFIKA\\volnomot.obr", 370, 160, kAnchorCentre);
            drawLine(uint16_t(idleNeedleX(n)), 143, uint16_t(idleNeedleX(n)), 179, 167);
            showLines(107, 178);
            saveUnderCursor();
            changed = false;
        }
        updateMenuEffect();
        updateMouseCursor();
    }

    loadEffect(3, "ZVUKY\\nastav.wav");
    drawControl("GRAFIKA\\serizoks.obr", 510, 107);
    showLines(107, 140);
    playEffect(3, 0, true);
    if (settings.mouseTrackingCorner != 0) drawMagnifier();
    waitTicks(1);
}
