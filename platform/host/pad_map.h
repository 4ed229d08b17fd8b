// A pad in the standard layout (the browser's Gamepad API, SDL's game controllers) on
// the game port and the keyboard: the left stick and the D-pad are stick A, the right
// stick is stick B, A, B, X and Y its four buttons; Start is Enter and Back is Esc.
// For a program that has not read the game port (the setup program), the D-pad and
// the left stick are also the arrow keys, A is Enter and B is Esc, so it can be used
// with the pad alone.
#pragma once

#include <cstdint>

namespace pc::internal {

enum PadButton : uint32_t {
    kPadA = 1 << 0,
    kPadB = 1 << 1,
    kPadX = 1 << 2,
    kPadY = 1 << 3,
    kPadBack = 1 << 4,
    kPadStart = 1 << 5,
    kPadUp = 1 << 6,
    kPadDown = 1 << 7,
    kPadLeft = 1 << 8,
    kPadRight = 1 << 9,
};

struct PadState {
    double leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // -1 (left, up) to 1
    uint32_t buttons = 0;                                 // PadButton bits held
};

class PadMapper {
public:
    // Sets the game port from `pad` and pushes the keys it gives into the BIOS keyboard
    // buffer. `nowMs` is the host's clock, for the arrows' repeat.
    void update(const PadState& pad, bool programReadsPort, double nowMs);
    // The pad is gone: the port's stick centred, nothing held.
    void release();

private:
    uint32_t held_ = 0;    // the buttons and directions of the last update
    double repeatAt_ = 0;  // when the held direction types its arrow again
};

// An axis from -1 to 1 as the count a typical stick on a PC gives (10 to 410).
uint16_t gamePortCount(double axis);

}  // namespace pc::internal
