/*
 * Turns keys, joystick and mouse into menu events for the menu screens and the idle-speed screen.
 * Free functions map keys and cursor positions, and MenuDevices reads the devices and keeps what
 * must last between calls: the button states and the repeat of a held step button. The repeat
 * begins only when startRepeat is called; idleMouse then asks repeatDue on later calls.
 */
#include "frontend/menu_events.h"

#include <cstdlib>

#include "base/clock.h"
#include "graphics/graphics_state.h"

namespace {

constexpr int64_t kRepeatDelayTicks = 7;  // 0.38 s
constexpr int64_t kRepeatTicks = 2;       // 9.1 a second

MenuInput event(MenuEvent e, int value = 0) { return MenuInput{e, value}; }

}  // namespace

int menuItemAt(int x, int y, uint8_t first, uint8_t last) {
    // The last index must be at most 4, as there are five boxes. An empty range, with first above
    // last, gives -1.
    for (int i = first; i <= last; ++i)
        if (kMenuItemBoxes[i].contains(x, y)) return i;
    return -1;
}

IdleButton idleButtonAt(int x, int y) {
    for (const IdleButtonBox& b : kIdleButtonBoxes)
        if (b.box.contains(x, y)) return b.button;
    return kNoIdleButton;
}

MenuInput menuKeyInput(KeyCode key) {
    switch (key) {
    case kKeyEnter: return event(MenuEvent::Confirm);
    case kKeyEsc: return event(MenuEvent::Back);
    case kKeyUp: return event(MenuEvent::Previous);
    case kKeyDown: return event(MenuEvent::Next);
    case kKeyF1:
    case kKeyF2:
    case kKeyF3:
    case kKeyF5:
    case kKeyF7:
    case kKeyF8:
    case kKeyF9:
    case kKeyF10: return event(MenuEvent::FunctionKey, key);
    default: return {};
    }
}

MenuInput idleKeyInput(KeyCode key) {
    switch (key) {
    case kKeyLeft: return event(MenuEvent::Step, -1);
    case kKeyRight: return event(MenuEvent::Step, 1);
    case kKeyEnter: return event(MenuEvent::Confirm);
    case kKeyEsc: return event(MenuEvent::Back);
    default: return {};
    }
}

// One key is taken per call, and a key without a meaning on this screen is used up as well.
MenuInput MenuDevices::menuKey() { return keyPressed() ? menuKeyInput(readKey()) : MenuInput{}; }

MenuInput MenuDevices::idleKey() { return keyPressed() ? idleKeyInput(readKey()) : MenuInput{}; }

MenuInput MenuDevices::stickDirection() {
    const int dy = joystickDirectionY();
    if (dy < 0) return event(MenuEvent::Previous);
    if (dy > 0) return event(MenuEvent::Next);
    return {};
}

MenuInput MenuDevices::stickButtons() {
    return stickButtons_.read(joystickButtons()) != 0 ? event(MenuEvent::Confirm) : MenuInput{};
}

MenuInput MenuDevices::stickStep(int n) {
    // At a limit the stick does nothing.
    const int dx = joystickDirectionX();
    // The value stays within -128 to 127: at 127 a push to the right gives no event, while a push
    // to the left still steps.
    if (dx < 0 && n > -128) return event(MenuEvent::Step, -1);
    if (dx > 0 && n < 127) return event(MenuEvent::Step, 1);
    return {};
}

MenuInput MenuDevices::menuMouse(bool pointerMoved, int selection, uint8_t first, uint8_t last) {
    // Read even when the pointer is over no item, so that the remembered button state stays
    // current.
    const uint8_t click = clicks_.read(mouseButtons());
    const GraphicsState& g = graphicsState();
    const int item = menuItemAt(g.cursorX, g.cursorY, first, last);
    MenuInput in;
    // The pointer selects the item it moves onto; a click the item under it.
    if (item >= 0 && item != selection && (pointerMoved || click == 1)) in.select = item;
    // Selection and event can come together: a left press on unselected item 2 gives select 2 and
    // Confirm. A right press counts anywhere and keeps the selection already found.
    if (item >= 0 && click == 1) in.event = MenuEvent::Confirm;
    else if (click == 2) in = MenuInput{MenuEvent::Back, 3, in.select};
    return in;
}

MenuInput MenuDevices::idleMouse() {
    const uint8_t held = mouseButtons();
    const uint8_t press = clicks_.read(held);
    const GraphicsState& g = graphicsState();
    const IdleButton under = idleButtonAt(g.cursorX, g.cursorY);
    MenuInput in;
    // A new press comes before the repeat test, so one call never gives two steps.
    if (press == 1) {
        // The values of the two step buttons, -1 and 1, serve directly as the step.
        if (under == kIdleConfirm) in = event(MenuEvent::Confirm);
        else if (under != kNoIdleButton) in = MenuInput{MenuEvent::Step, under, -1, true};
    } else if (press == 2) {
        in = event(MenuEvent::Back, 3);
    } else if (held == 1 && repeatDue(under)) {
        in = event(MenuEvent::Step, under);
    }
    // Releasing the left button, or adding another, ends the repeat until startRepeat is called
    // again.
    if (held != 1) repeatButton_ = 0;
    return in;
}

void MenuDevices::startRepeat(int step) {
    repeatButton_ = step;
    pressedAt_ = readClockTicks();
    repeats_ = 0;
}

bool MenuDevices::repeatDue(int under) {
    if (repeatButton_ == 0 || under != repeatButton_) return false;
    // Both readings are widened before subtracting, so a clock reading below pressedAt_ gives a
    // plain distance and not a wrapped 32-bit number.
    const int64_t held = std::llabs(int64_t(readClockTicks()) - int64_t(pressedAt_));
    // Repeats fall due 7, 9, 11 ticks after the press. Due times count from the press and not from
    // the last step, so late calls do not slow the rate.
    if (held < kRepeatDelayTicks + kRepeatTicks * repeats_) return false;
    ++repeats_;
    return true;
}
