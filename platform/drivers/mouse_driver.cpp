// The mouse driver, int 33h functions 0000h to 0004h, in driver coordinates
// 0..639 x 0..199.
#include <algorithm>

#include "platform/bios/bios.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

bool cursorShown = false;

// AX picks the function and results go back in the same registers; an unknown function returns
// with them unchanged.
void mouseService(Regs& r) {
    Machine& m = Machine::get();
    auto& ms = mouse();
    switch (r.ax) {
    case 0x0000:
        m.poll();
        r.ax = 0xFFFF;
        r.bx = 3;
        cursorShown = false;
        ms.reset();
        return;
    case 0x0001: cursorShown = true; return;
    case 0x0002: cursorShown = false; return;
    case 0x0003:
        m.poll();
        inputPolled();
        r.bx = ms.readButtons(m.now());
        r.cx = uint16_t(std::clamp(ms.x, 0, 639));
        r.dx = uint16_t(std::clamp(ms.y, 0, 199));
        return;
    // The registers are read as signed, so a position left of or above the screen clamps to 0: CX
    // = FFFFh is -1 and gives 0, where an unsigned reading would give 639.
    case 0x0004: ms.placeAt(std::clamp(int(int16_t(r.cx)), 0, 639), std::clamp(int(int16_t(r.dx)), 0, 199)); return;
    default: return;
    }
}

}  // namespace

void installMouseDriver(Machine& m) {
    cursorShown = false;
    // Without a configured mouse, vector 33h keeps what it held.
    if (m.config().mouse) setVector(0x33, installBiosCode(mouseService));
}

}  // namespace pc::internal
