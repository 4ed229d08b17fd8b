/*
 * Assigns a freshly built BaseState, so its member initializers are the start values.
 */
#include "base/base_state.h"

void resetBaseState() { baseState() = BaseState{}; }
