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

namespace module_records {
inline MenuState menus;
}  // namespace module_records
// The module's one record (a plain address: no guard on each use in the drawing loops).
inline MenuState& menuState() { return module_records::menus; }
// Everything back to its start value (a new program run).
void resetMenuState();
