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

namespace module_records {
inline SetupState setup;
}  // namespace module_records
// The module's one record (a plain address: no guard on each use in the drawing loops).
inline SetupState& setupState() { return module_records::setup; }
// Everything back to its start value (a new program run).
void resetSetupState();
