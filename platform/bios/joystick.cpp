// The BIOS game-port service, int 15h function 84h.
#include <functional>
#include <utility>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

bool stickPresent = false;
bool portRead = false;
std::function<void()> beforeFirstRead;

void systemService(Regs& r) {
    if (r.ah() != 0x84) {
        r.carry = true;
        r.setAh(0x86);  // function not supported
        return;
    }
    if (beforeFirstRead) std::exchange(beforeFirstRead, nullptr)();
    portRead = true;
    Machine::get().poll();
    inputPolled();
    auto& g = gamePort();
    r.carry = false;
    if (r.dx == 0) {
        // Switch bits 4..7 read 0 while a button is held.
        uint8_t held = stickPresent ? uint8_t(g.buttons & 0x0F) : 0;
        r.setAl(uint8_t((~held & 0x0F) << 4));
    } else if (r.dx == 1) {
        if (stickPresent) {
            r.ax = g.axes[0];
            r.bx = g.axes[1];
            r.cx = g.axes[2];
            r.dx = g.axes[3];
        } else {
            // No stick on the port: every axis times out.
            r.ax = r.bx = r.cx = r.dx = 0;
        }
    } else {
        r.carry = true;
    }
}

}  // namespace

void setStickPresent(bool present) { stickPresent = present; }

bool gamePortWasRead() { return portRead; }

void atFirstGamePortRead(std::function<void()> step) { beforeFirstRead = std::move(step); }

void installJoystickBios(Machine& m) {
    stickPresent = m.config().joystick;
    beforeFirstRead = nullptr;
    portRead = false;
    setVector(0x15, installBiosCode(systemService));
}

}  // namespace pc::internal
