// What the menus do: the main menu, the start item, the cars and tracks screens, the
// options menu and the idle-speed screen.
#pragma once

#include <cstdint>

enum MenuChoice : uint8_t {
    kChoiceStart = 0,
    kChoiceCars = 1,
    kChoiceTracks = 2,
    kChoiceOptions = 3,
    kChoiceQuit = 4,
};

MenuChoice runMainMenu();
void runStartItem();
void runCarsScreen();
void runTracksScreen();
void runOptionsMenu();
void adjustIdleSpeed();
// The needle's column for a value being edited.
inline int idleNeedleX(int n) { return 370 + n; }
