// The window host's entry points beside the machine's start-up: attaching it, and the
// count of pictures it has put on the screen.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::internal {

// Opens nothing yet: the window comes with the first graphics mode (PC_DISPLAY=window).
void attachVideoHost(Machine& m);

// Frames presented in the window since the program started.
uint64_t windowPresents();

}  // namespace pc::internal
