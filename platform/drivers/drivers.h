// The resident drivers as the machine's assembly installs them: the mouse driver
// (int 33h) and the XMS driver (int 2Fh 43h and its entry point). Platform code only.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::internal {

void installMouseDriver(Machine& m);
void installXms(Machine& m);
// Free extended memory, kB, as the XMS driver counts it.
uint32_t xmsFreeKb();

}  // namespace pc::internal
