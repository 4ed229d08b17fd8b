// The menu screens: fixed pictures, the item column, the options overlays and the
// item hints.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/menu_state.h"

enum MenuScreen : uint8_t {
    kMainMenuScreen = 0,
    kCarsScreen = 1,
    kTracksScreen = 2,
    kOptionsScreen = 3,
};

void drawMenuScreen(uint8_t screen);
void drawMenuItem(uint8_t index, std::string_view fileName, uint8_t transparentColour);
void showItemHint(uint8_t code);
void drawHint(uint16_t textNumber);
// The height of the hint band: 22 lines, 11 with the normal text style.
uint8_t hintBandHeight();
