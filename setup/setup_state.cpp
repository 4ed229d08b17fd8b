/*
 * Resets the setup state by assigning a freshly built record.
 */
#include "setup/setup_state.h"

void resetSetupState() { setupState() = SetupState{}; }
