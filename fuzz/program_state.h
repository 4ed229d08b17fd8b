// The programs' module variables back at their values of a fresh start, as DOS loads a
// program with its data segment as written: runs in one process must not see the
// previous run's blocks, devices or screen state.
#pragma once

namespace fuzz {

void resetProgramState();

}  // namespace fuzz
