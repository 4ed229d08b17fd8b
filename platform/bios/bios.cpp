/*
 * Puts the BIOS services into a new machine by calling the timer, keyboard, mouse, joystick and
 * XMS installers in turn.
 */
#include "platform/machine/internal.h"

namespace pc::internal {

void installTimerBios(Machine& m);
void installKeyboardBios();
void installMouseDriver(Machine& m);
void installJoystickBios(Machine& m);
void installXms(Machine& m);

void installBiosServices(Machine& m) {
    installTimerBios(m);
    installKeyboardBios();
    installMouseDriver(m);
    installJoystickBios(m);
    installXms(m);
}

}  // namespace pc::internal
