/*
 * Polls the keyboard, joystick and mouse by filling a register set and raising software interrupt
 * 16h, 15h or 33h. The stick counts go into the shared setup state, beside the last count reported
 * for each axis, and are compared with the calibrated ranges in the settings. Asking for a
 * direction therefore changes what the next question returns.
 */
#include "setup/input.h"

#include "base/settings.h"
#include "platform/machine/cpu.h"

void setBreakAction(void (*action)()) {
    pc::setVector(0x23, pc::installCode([action](pc::Regs&) { action(); }));
}

// Only peeks: the key stays in the buffer until readKey takes it.
bool keyPressed() {
    pc::Regs r;
    r.setAh(0x01);
    pc::intr(0x16, r);
    return !r.zero;
}

KeyCode readKey() {
    pc::Regs r;
    r.setAh(0x00);
    pc::intr(0x16, r);
    // An extended key has no character, so its scan code is moved above the byte range: F1, scan
    // code 59, becomes 315.
    if (r.al() != 0) return r.al();
    return KeyCode(256 + r.ah());
}

uint8_t modifierState() {
    pc::Regs r;
    r.setAh(0x12);
    pc::intr(0x16, r);
    return uint8_t(r.al() & 0x0F);
}

uint8_t joystickButtons() {
    pc::Regs r;
    r.setAh(0x84);
    r.dx = 0;
    pc::intr(0x15, r);
    // The switches are the upper four bits and read 0 while pressed: 0xE0 inverts to 0x1F, which
    // shifts down to 1.
    return uint8_t(uint8_t(~r.al()) >> 4);
}

namespace {

pc::Regs readResistive() {
    pc::Regs r;
    r.setAh(0x84);
    r.dx = 1;
    pc::intr(0x15, r);
    return r;
}

// Reports a count once. Counts between the ranges or outside them give 0 and leave `last` alone,
// so with a lower range of 10 to 150 the counts 101, 200, 101 give -1, 0, 0.
int direction(uint16_t count, uint16_t& last, uint16_t min, uint16_t restMin, uint16_t restMax, uint16_t max) {
    if (count == last) return 0;
    int result = 0;
    if (min <= count && count <= restMin) {
        last = count;
        result = -1;
    }
    if (restMax <= count && count <= max) {
        last = count;
        result = 1;
    }
    return result;
}

pc::Regs mouseCall(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    pc::intr(0x33, r);
    return r;
}

}  // namespace

uint16_t joystickRawX() { return readResistive().ax; }
uint16_t joystickRawY() { return readResistive().bx; }

void readJoystickAxes() {
    setupState().joystickX = joystickRawX();
    setupState().joystickY = joystickRawY();
}

int joystickDirectionX() {
    readJoystickAxes();
    const auto& c = settings.joystickCalibration;
    return direction(setupState().joystickX, setupState().lastJoystickX, c.xMin, c.xRestMin, c.xRestMax, c.xMax);
}

int joystickDirectionY() {
    readJoystickAxes();
    const auto& c = settings.joystickCalibration;
    return direction(setupState().joystickY, setupState().lastJoystickY, c.yMin, c.yRestMin, c.yRestMax, c.yMax);
}

bool mouseResetAndShow() {
    if (mouseCall(0x0000).ax == 0) return false;
    mouseCall(0x0001);
    return true;
}

void mouseResetHidden() {
    mouseCall(0x0000);
    mouseCall(0x0002);
}

uint8_t mouseButtons() { return uint8_t(mouseCall(0x0003).bx); }
uint16_t mouseX() { return mouseCall(0x0003).cx; }
uint16_t mouseY() { return mouseCall(0x0003).dx; }
void mouseSetPosition(uint16_t x, uint16_t y) { mouseCall(0x0004, x, y); }
