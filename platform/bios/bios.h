// The BIOS-level devices the hosts and the input script feed: keyboard buffer,
// mouse, game port. System code reads them through int 16h, 33h and 15h only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace pc {

// Shift state of int 16h 12h (low byte: 1 right Shift, 2 left Shift, 4 Ctrl, 8 Alt).
enum : uint16_t {
    kShiftRight = 0x01,
    kShiftLeft = 0x02,
    kShiftCtrl = 0x04,
    kShiftAlt = 0x08,
};

class KeyboardBuffer {
public:
    static constexpr int kCapacity = 15;  // a 16-word ring keeps one slot free
    bool push(uint16_t scanAndChar);      // false when full
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    std::optional<uint16_t> peek() const;
    std::optional<uint16_t> pop();
    void clear() { head_ = count_ = 0; }
    uint16_t shiftState = 0;

private:
    uint16_t keys_[kCapacity]{};
    int head_ = 0;
    int count_ = 0;
};

struct MouseState {
    // A press stays in the status this long after it was first read (a BIOS tick), so
    // every query of a program's pass sees it.
    static constexpr uint64_t kPressShownClocks = 65536;

    int x = 0, y = 0;     // driver coordinates 0..639, 0..199
    uint8_t buttons = 0;  // 1 left, 2 right, 4 middle
    // Where the host's pointer (the window's, the page's, the input script's) was last
    // seen, in driver coordinates. The host's pointer is never moved, so a program that
    // resets or places the mouse finds it there.
    std::optional<std::pair<int, int>> pointer;
    uint8_t pressed = 0;  // buttons that went down since they were last shown
    uint64_t pressShownUntil = 0;
    bool pressRead = false;
    bool readSinceReset = true;  // a status read since the driver's last reset

    void pointerAt(int px, int py) {
        pointer = {px, py};
        x = px;
        y = py;
    }
    // A reset or a move by the program: the position stays with the pointer once seen.
    void placeAt(int px, int py) {
        x = pointer ? pointer->first : px;
        y = pointer ? pointer->second : py;
    }
    // A change of the held buttons. A press is kept until status reads have shown it,
    // so a press and release between two reads (a quick tap) is not lost.
    void setButtons(uint8_t held) {
        const auto down = uint8_t(held & ~buttons);
        if (down) {
            pressed = uint8_t(pressed | down);
            pressRead = false;
        }
        buttons = held;
    }
    // The driver's reset (function 0000h).
    void reset() {
        placeAt(320, 100);
        readSinceReset = false;
    }
    // The button status of function 0003h at machine time `now`. The first status after
    // a reset leaves out the presses not shown yet; they show from the next read on, so
    // a program that takes its first status as buttons held from before still sees a
    // press made while it started up (a tap, or a button still held) as a press.
    uint8_t readButtons(uint64_t now) {
        if (!readSinceReset) {
            readSinceReset = true;
            if (pressed && !pressRead) return uint8_t(buttons & ~pressed);
        }
        if (pressed && pressRead && now >= pressShownUntil) pressed = 0;
        if (pressed && !pressRead) {
            pressRead = true;
            pressShownUntil = now + kPressShownClocks;
        }
        return uint8_t(buttons | pressed);
    }
};

struct GamePortState {
    uint16_t axes[4] = {0, 0, 0, 0};  // stick A x, y, stick B x, y
    uint8_t buttons = 0;              // 1..8: buttons held
};

KeyboardBuffer& keyboard();
// Called when the program reads the shift state (int 16h 02h, 12h), as it does while it
// waits for a modifier key alone; set by the terminal host.
extern std::function<void()> shiftStateRead;
MouseState& mouse();
GamePortState& gamePort();

// BIOS key word (scan code high, character low) for a key name of the input script
// ("a", "Enter", "F1", "Ctrl+Left", "Alt+x") given the shift state.
std::optional<uint16_t> biosKeyFromName(std::string_view name);
// BIOS key word for a PC scan code (set 1) and the shift state; 0 when that key with
// those modifiers gives nothing.
uint16_t biosKeyFromScan(uint8_t scan, uint16_t shiftState);
// BIOS key word for a code page 852 character typed as text.
uint16_t biosKeyFromChar(uint8_t cp852);

class Machine;

namespace internal {

void installTimerBios(Machine& m);     // int 08h, 1Ah, the tick count
void installKeyboardBios();            // int 16h
void installJoystickBios(Machine& m);  // int 15h 84h

// Called by the keyboard, mouse and joystick services when the program asks for input.
void inputPolled();
// The keyboard host read the end of standard input and has handed on every key.
void keyboardInputEnded();

// Whether a stick is on the game port; the hosts say so once they know.
void setStickPresent(bool present);
// Whether the program has read the game port yet.
bool gamePortWasRead();
// Runs `step` once, before the program's first read of the game port.
void atFirstGamePortRead(std::function<void()> step);

}  // namespace internal
}  // namespace pc
