/*
 * Draws a whole menu screen into the frame buffer from tables indexed by screen number: backdrop,
 * fixed pictures, item column and option overlays. The frame is then shown and the selected item's
 * hint follows on top. The result depends on the shared menuSelection and on the settings, so
 * callers change those first and then call drawMenuScreen. The tables have four rows, so the
 * screen number must be 0 to 3.
 */
#include "frontend/menu_screens.h"

#include <span>
#include <string>

#include "base/settings.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/picture.h"
#include "platform/machine/cp852.h"
#include "texts/defined_text.h"

namespace {

struct FixedPicture {
    std::string_view name;
    int16_t x, y;
    uint8_t transparent;
};

// One row per screen. The first picture is the backdrop; the other two go over it in this order,
// and the last number is the colour left out.
constexpr FixedPicture kFixedPictures[4][3] = {
    {{"GRAFIKA\\korvmenu.obr", 0, 0, 0}, {"GRAFIKA\\lista.obr", 0, 0, 252}, {"GRAFIKA\\logo.obr", 11, 15, 201}},
    {{"GRAFIKA\\autaback.obr", 0, 0, 0}, {"GRAFIKA\\alista.obr", 0, 0, 0}, {"GRAFIKA\\cars.obr", 11, 15, 0}},
    {{"GRAFIKA\\trasybck.obr", 0, 0, 0}, {"GRAFIKA\\tlista.obr", 0, 0, 0}, {"GRAFIKA\\trate.obr", 11, 15, 0}},
    {{"GRAFIKA\\nastavb.obr", 0, 0, 0}, {"GRAFIKA\\nlista.obr", 0, 0, 253}, {"GRAFIKA\\setup.obr", 11, 15, 250}},
};

// An empty name means no item. The names must match the ranges given to runMenuInput: 0..2 on the
// cars and tracks screens, 0..4 on the others.
constexpr std::string_view kItems[4][5] = {
    {"start.obr", "auta.obr", "trasy.obr", "volby.obr", "konec.obr"},
    {"jineauto.obr", "showcast.obr", "navrat.obr", {}, {}},
    {"jinatrat.obr", "inform.obr", "zpet.obr", {}, {}},
    {"volnobeh.obr", "zvuky.obr", "hudba.obr", "spojit.obr", "oktlac.obr"},
};

constexpr uint8_t kItemTransparent[4] = {252, 0, 0, 253};

constexpr std::string_view kOptionPictures[4] = {"GRAFIKA\\motor.obr", "GRAFIKA\\sound.obr", "GRAFIKA\\music.obr",
                                                 "GRAFIKA\\comm.obr"};

struct Hint {
    uint8_t code;
    uint16_t text;
};
// The code is ten times the screen number plus the item: item 2 of the options is 32 and shows
// text 2. Codes 12, 22 and 34, the last items of their screens, share text 4.
constexpr Hint kHints[] = {{0, 5},   {1, 6},   {2, 7},  {3, 8},  {4, 9},  {10, 10}, {11, 11}, {12, 4},
                           {20, 12}, {21, 13}, {22, 4}, {30, 0}, {31, 1}, {32, 2},  {33, 3},  {34, 4}};

}  // namespace

uint8_t hintBandHeight() { return uint8_t((2 - (settings.normalTextStyle ? 1 : 0)) * 11); }

void drawMenuItem(uint8_t index, std::string_view fileName, uint8_t transparentColour) {
    std::string name = "GRAFIKA\\";
    name += fileName;
    bool selected = index == menuState().menuSelection;
    drawPicture(name, selected ? 9 : 10, int16_t(125 + 60 * index), selected ? 100 : 75, 100, kAnchorLeft,
                {transparentColour});
}

void drawMenuScreen(uint8_t screen) {
    const FixedPicture& back = kFixedPictures[screen][0];
    drawBackdrop(back.name, back.x, back.y, back.transparent);
    for (const FixedPicture& p : std::span(kFixedPictures[screen]).subspan(1))
        drawPicture(p.name, p.x, p.y, 100, 100, kAnchorTopLeft, {p.transparent});
    for (uint8_t i = 0; i < 5; ++i)
        if (!kItems[screen][i].empty()) drawMenuItem(i, kItems[screen][i], kItemTransparent[screen]);
    // Item 4 has no option picture; the test keeps the index inside the table of four.
    if (screen == kOptionsScreen && menuState().menuSelection < 4) {
        drawPicture(kOptionPictures[menuState().menuSelection], 630, 390, 100, settings.menuItemTransparency ? 75 : 100,
                    kAnchorBottomRight, {kItemTransparent[screen]});
        if ((menuState().menuSelection == 1 && !settings.soundsEnabled) ||
            (menuState().menuSelection == 2 && !settings.musicEnabled)) {
            drawPicture("GRAFIKA\\offpol.obr", 590, 350, 100, 100, kAnchorBottomRight, {0});
        }
    }
    saveUnderCursor();
    showFrame();
    if (settings.showMenuHints) showItemHint(uint8_t(menuState().menuSelection + screen * 10));
}

void showItemHint(uint8_t code) {
    for (const Hint& h : kHints) {
        if (h.code != code) continue;
        // Saved before the text is drawn, so the band holds the bare picture; adjustIdleSpeed,
        // entered from code 30, puts it back.
        if (code == 0 || code == 30) saveBand(115, hintBandHeight());
        drawHint(h.text);
        return;
    }
}

void drawHint(uint16_t textNumber) {
    if (settings.animatedHints) {
        showDefinedText(textNumber, 200, 115, settings.menuHintColour, 1);
        return;
    }
    showDefinedText(textNumber, 200, 115, settings.menuHintColour, 0);
    // drawMenuScreen has already shown the frame, so the still hint needs a copy of its own.
    if (settings.intelligentDisplay) copyRowsToScreen(115, textLastLine(115));
    else showFrame();
}
