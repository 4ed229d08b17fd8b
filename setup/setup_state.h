// The setup room's state in one record: the joystick's last readings and the text
// screen's cursor and colour of the dialogs.
#pragma once

#include <cstdint>

struct SetupState {
    uint16_t joystickX = 0, joystickY = 0, lastJoystickX = 0, lastJoystickY = 0;
    int currentColumn = 0;
    int currentRow = 0;
    uint8_t textAttribute = 0x07;
};

inline SetupState& setupState() {
    static SetupState state;
    return state;
}
// Everything back to its start value (a new program run).
void resetSetupState();
