// The menus' state in one record: the selected item, the setup switch and where the
// pointer rested at the last pass of the input loop.
#pragma once

#include <cstdint>

// Where the cursor was at the last pass on a screen: a pointer at rest does not take
// the selection back from a key or the joystick.
struct RestingPointer {
    int screen = -1;
    int x = -1, y = -1;
};

struct MenuState {
    uint8_t menuSelection = 0;
    bool setupMode = false;
    RestingPointer restingPointer;
};

inline MenuState& menuState() {
    static MenuState state;
    return state;
}
// Everything back to its start value (a new program run).
void resetMenuState();
