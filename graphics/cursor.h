// The self-drawn 16 x 16 mouse cursor: its picture, the pixels saved from under it,
// its position in the 640 x 400 space, and following the mouse in the menu loops.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/graphics_state.h"

inline constexpr std::string_view kCursorFileName = "kurzor.obr";

// Reads a cursor picture of at most 16 x 16; otherwise (missing or larger) sets the
// built-in arrow and returns false.
bool loadCursor(std::string_view name);
// The built-in cursor, drawn into a cleared cursorImage.
void setBuiltInCursor();

// Copies the frame-buffer pixels at (cursorX, cursorY) aside.
void saveUnderCursor();
// Puts the saved pixels back, which takes the cursor off the frame buffer.
void restoreUnderCursor();
// Draws the non-zero cursor pixels at (x, y) and makes that the cursor's position.
void drawCursor(int16_t x, int16_t y);
// Takes the cursor off, moves it, saves under it and draws it (and the magnifier).
void moveCursor(int16_t x, int16_t y);
// The last 640 x 400 line the cursor covers (32 lines in VGA with `normalCursor` off).
uint16_t cursorLastLine();
// Follows the mouse once per menu loop pass and shows the lines that changed.
void updateMouseCursor();
