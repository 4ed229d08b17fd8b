// The input loop shared by every menu screen, the function keys and the help screen.
#pragma once

#include <cstdint>

// Runs until an item of first..last is confirmed; the item is left in menuSelection.
void runMenuInput(uint8_t screen, uint8_t first, uint8_t last);
// The help picture and texts over the frame buffer, not yet shown.
void drawHelpScreen();
void showHelpScreen();
