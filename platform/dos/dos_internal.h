// DOS as the machine's assembly and the program entry see it; platform code only.
#pragma once

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace pc::internal {

void resetDos();
void installDos(Machine& m);
// Runs the registered exit steps in reverse order.
void runExitSteps(dos::ExitState& state);
// Whether the program holds a file open for writing (the power button waits for it).
bool fileWriteUnderWay();
// Removes the files of takeBackFileAtEarlyEnd; safe in a signal handler.
void takeBackFilesNow();
void forgetTakeBacks();

}  // namespace pc::internal
