// The menus' input: each device read turned into a menu event (previous, next,
// confirm, back, step, function key), and the hit boxes the pointer is tested against.
#pragma once

#include <cstdint>

#include "setup/input.h"

// A rectangle of the 640 x 400 cursor space, edges included.
struct HitBox {
    int16_t left, top, right, bottom;
    constexpr bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Menu item i: cursor y 90 + 60 i to 149 + 60 i, x 10 to 149.
inline constexpr HitBox kMenuItemBoxes[5] = {
    {10, 90, 149, 149}, {10, 150, 149, 209}, {10, 210, 149, 269}, {10, 270, 149, 329}, {10, 330, 149, 389},
};

// The idle-speed screen's buttons: "-" and "+" step the value, the third confirms it.
enum IdleButton : int8_t { kNoIdleButton = 0, kIdleMinus = -1, kIdlePlus = 1, kIdleConfirm = 2 };
struct IdleButtonBox {
    IdleButton button;
    HitBox box;
};
inline constexpr IdleButtonBox kIdleButtonBoxes[3] = {
    {kIdleMinus, {320, 107, 352, 139}},
    {kIdlePlus, {390, 107, 422, 139}},
    {kIdleConfirm, {510, 107, 582, 139}},
};

// The item of first..last whose box holds (x, y), or -1.
int menuItemAt(int x, int y, uint8_t first, uint8_t last);
IdleButton idleButtonAt(int x, int y);

enum class MenuEvent : uint8_t { None, Previous, Next, Confirm, Back, Step, FunctionKey };

struct MenuInput {
    MenuEvent event = MenuEvent::None;
    // Step: -1 or 1; FunctionKey: the KeyCode; Back: the ticks to wait after it.
    int value = 0;
    // An item the pointer selects before the event, -1 none.
    int select = -1;
    // A press of "-" or "+", which repeats while the button is held.
    bool repeats = false;
};

// Keys of the menu screens (Enter, Esc, Up, Down, the function keys) and of the
// idle-speed screen (Left, Right, Enter, Esc); other keys are no event.
MenuInput menuKeyInput(KeyCode key);
MenuInput idleKeyInput(KeyCode key);

// The devices of one input loop, each read once per call as the loops need them; the
// button states remember the last read, so a button held when the loop starts waits
// for its release.
class MenuDevices {
public:
    // Keyboard: the waiting key, if any.
    MenuInput menuKey();
    MenuInput idleKey();
    // Stick: its vertical direction (previous, next), its buttons (confirm), and its
    // horizontal direction as a step of the value n unless n is at its limit.
    MenuInput stickDirection();
    MenuInput stickButtons();
    MenuInput stickStep(int n);
    // Mouse over the items of first..last: the item the pointer moves or clicks onto,
    // confirmed by the left button alone; the right button alone is back.
    MenuInput menuMouse(bool pointerMoved, int selection, uint8_t first, uint8_t last);
    // Mouse over the idle-speed buttons: a left press on one of them, the repeat of a
    // held "-" or "+", the right button as back.
    MenuInput idleMouse();
    // Starts the repeat of a held step button (after its first step).
    void startRepeat(int step);

private:
    ButtonPresses clicks_, stickButtons_;
    // The repeat of a held "-" or "+": after about 0.4 s, then about ten steps a
    // second, as long as the cursor stays on the button that was pressed.
    int repeatButton_ = 0;
    uint32_t pressedAt_ = 0;
    int64_t repeats_ = 0;
    bool repeatDue(int under);
};
