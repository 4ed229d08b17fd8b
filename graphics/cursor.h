// The self-drawn mouse cursor and the menu animation (placeholders until they land).
#pragma once

// Forces a cursor update although the mouse did not move.
extern bool cursorRedrawNeeded;

// Copies the frame-buffer pixels under the cursor aside.
void saveUnderCursor();
// Starts the corner effect afresh with a stride for the current mode.
void restartMenuEffect();
