// The keyboard, the mouse and the game-port joystick, polled through the BIOS and
// the mouse driver.
#pragma once

#include <cstdint>

#include "setup/setup_state.h"

using KeyCode = uint16_t;

enum : KeyCode {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEsc = 27,
    kKeyF1 = 315,
    kKeyF2 = 316,
    kKeyF3 = 317,
    kKeyF4 = 318,
    kKeyF5 = 319,
    kKeyF6 = 320,
    kKeyF7 = 321,
    kKeyF8 = 322,
    kKeyF9 = 323,
    kKeyF10 = 324,
    kKeyHome = 327,
    kKeyUp = 328,
    kKeyPgUp = 329,
    kKeyLeft = 331,
    kKeyRight = 333,
    kKeyEnd = 335,
    kKeyDown = 336,
    kKeyPgDn = 337,
};

bool keyPressed();
KeyCode readKey();
uint8_t modifierState();

uint8_t joystickButtons();
uint16_t joystickRawX();
uint16_t joystickRawY();
void readJoystickAxes();
int joystickDirectionX();
int joystickDirectionY();

bool mouseResetAndShow();
void mouseResetHidden();
uint8_t mouseButtons();
uint16_t mouseX();
uint16_t mouseY();
void mouseSetPosition(uint16_t x, uint16_t y);

// Button bits that count only when one of them goes down while a loop runs: a button
// already held at the loop's first read is ignored until it has been released.
class ButtonPresses {
public:
    // The bits held now when one of them went down since the previous read, else 0.
    uint8_t read(uint8_t held) {
        const bool fresh = started_ && (held & ~held_) != 0;
        started_ = true;
        held_ = held;
        return fresh ? held : 0;
    }

private:
    bool started_ = false;
    uint8_t held_ = 0;
};

// The request to end the program (the window's close button, SIGINT, SIGTERM,
// SIGHUP) comes as the Ctrl-Break interrupt 23h; from now on it calls `action`, which
// ends the program or returns to let it go on.
void setBreakAction(void (*action)());
