/*
 * Runs the menus: a screen is drawn, runMenuInput blocks until an item is taken and leaves its
 * number in the shared menuSelection, and the loop here acts on it. Effect slots 0 and 1, the move
 * and confirm sounds, are loaded by the main menu and stay in use on the other screens, so the
 * main menu must run first. Slot 3 is loaded again by whichever routine needs it. The idle-speed
 * screen has a loop of its own, in which IdleSpeedScreen edits a copy and settings.idleSpeed
 * changes only on confirm.
 */
#include "frontend/menu_flows.h"

#include <algorithm>

#include "base/clock.h"
#include "base/settings.h"
#include "frontend/menu_events.h"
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
    // The selection lies in 0..4, the range passed above, so the cast gives a declared choice. Esc
    // arrives as 4, the last item, which is quit.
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
        // Item 2 is also what Esc and the right button leave behind, since runMenuInput takes its
        // last item for them.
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

// The idle-speed screen: the value being edited and whether its controls need drawing.
class IdleSpeedScreen {
public:
    explicit IdleSpeedScreen(int n) : n_(n) {}
    bool done() const { return done_; }
    int value() const { return n_; }

    // Steps the value within -128..127; the pressed button shows even at a limit.
    void step(int delta) {
        // Only the sign of delta counts: a call moves the value by one. At 127 a further "+"
        // leaves 127 but still sets changed_, which brings the click and the redraw.
        if (delta < 0 && n_ > -128) --n_;
        if (delta > 0 && n_ < 127) ++n_;
        changed_ = true;
        restoreUnderCursor();
        drawControl(delta < 0 ? "GRAFIKA\\behmenes.obr" : "GRAFIKA\\behvices.obr", delta < 0 ? 320 : 390, 107);
    }

    void act(const MenuInput& in) {
        switch (in.event) {
        case MenuEvent::Step: step(in.value); break;
        case MenuEvent::Confirm:
            // step keeps n_ within -128..127, so the cast loses nothing. Back skips this line and
            // the old setting stays.
            settings.idleSpeed = int8_t(n_);
            done_ = true;
            break;
        case MenuEvent::Back:
            done_ = true;
            if (in.value > 0) waitTicks(uint16_t(in.value));
            break;
        default: break;
        }
    }

    // After a change: the pressed button, the click, then the released controls, the
    // scale, the needle and the cursor over them.
    void showChange() {
        if (!changed_) return;
        // The pressed button goes to the screen now, before the released pictures replace it in
        // the frame buffer; without this copy it would not be seen.
        showLines(107, 140);
        playEffect(2, 0, true);
        const GraphicsState& g = graphicsState();
        if (settings.mouseTrackingCorner != 0) drawMagnifier(g.cursorX, g.cursorY);
        drawControl("GRAFIKA\\behmene.obr", 320, 107);
        drawControl("GRAFIKA\\behvice.obr", 390, 107);
        int last = kNeedleEnd;
        drawControl("GRAFIKA\\volnomot.obr", 370, 160, kAnchorCentre, &last);
        // The needle moves one column per unit: -128 puts it at x 242, 0 at 370 and 127 at 497.
        drawLine(uint16_t(idleNeedleX(n_)), 143, uint16_t(idleNeedleX(n_)), kNeedleEnd, 167);
        // The cursor goes back over the controls in the same copy.
        saveUnderCursor();
        // The copy starts at the top of the buttons, or higher if the cursor lies above them: a
        // cursor at y 90 gives 90.
        int first = 107;
        if (g.mousePresent) {
            drawCursor(g.cursorX, g.cursorY);
            first = std::min<int>(first, g.cursorY);
            last = std::max<int>(last, cursorLastLine());
        }
        if (settings.intelligentDisplay) copyRowsToScreen(uint16_t(first), uint16_t(last));
        else showFrame();
        changed_ = false;
    }

private:
    int n_;
    bool done_ = false;
    bool changed_ = true;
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
            // The flag must change before the redraw, because drawMenuScreen reads it to decide on
            // the "off" picture.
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
    // The hint lies over the lines from 115 on. showItemHint saved that band before drawing the
    // text of options item 0, so it can be put back here and the controls appear without the hint
    // behind them.
    if (settings.showMenuHints) restoreBand(115, hintBandHeight());
    playEffect(3, 0, true);
    IdleSpeedScreen idle(settings.idleSpeed);
    restoreUnderCursor();
    drawControl("GRAFIKA\\serizok.obr", 510, 107);
    // One key still waiting is dropped so that it does not act on this screen.
    if (keyPressed()) readKey();

    // Keyboard, mouse, then stick, each read once a pass; a click on "-" or "+" steps
    // once and, held, repeats like a key.
    MenuDevices devices;
    while (!idle.done()) {
        idle.act(devices.idleKey());
        if (graphicsState().mousePresent) {
            const MenuInput in = devices.idleMouse();
            idle.act(in);
            if (in.repeats) devices.startRepeat(in.value);
        }
        if (settings.useJoystick) {
            idle.act(devices.stickButtons());
            idle.act(devices.stickStep(idle.value()));
        }
        // changed_ starts true, so the first pass draws the scale and needle without any step;
        // later passes draw only after one.
        idle.showChange();
        updateMenuEffect();
        updateMouseCursor();
    }
    loadEffect(3, "ZVUKY\\nastav.wav");
    drawControl("GRAFIKA\\serizoks.obr", 510, 107);
    showLines(107, 140);
    playEffect(3, 0, true);
    const GraphicsState& g = graphicsState();
    if (settings.mouseTrackingCorner != 0) drawMagnifier(g.cursorX, g.cursorY);
    waitTicks(1);
}
