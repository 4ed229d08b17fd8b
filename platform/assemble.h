// The machine put together: every BIOS service, driver, DOS and device installed on a
// new board, in order. The program entry and the tests' machines call it.
#pragma once

#include "platform/machine/machine.h"

namespace pc::internal {

void assembleMachine(Machine& m);

}  // namespace pc::internal
