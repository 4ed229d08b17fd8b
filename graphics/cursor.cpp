#include "graphics/cursor.h"

bool cursorRedrawNeeded = false;

void saveUnderCursor() {}

void restartMenuEffect() {}
