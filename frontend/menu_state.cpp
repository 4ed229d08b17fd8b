/*
 * Puts the shared menu record back to its default values.
 */
#include "frontend/menu_state.h"

void resetMenuState() { menuState() = MenuState{}; }
