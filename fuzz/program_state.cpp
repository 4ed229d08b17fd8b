/*
 * Puts the settings and the state of the base, graphics, sound, setup and menu modules back to
 * their starting values together.
 */
#include "fuzz/program_state.h"

#include "base/base_state.h"
#include "base/settings.h"
#include "frontend/menu_state.h"
#include "graphics/graphics_state.h"
#include "setup/setup_state.h"
#include "sound/sound_state.h"

namespace fuzz {

void resetProgramState() {
    resetBaseState();
    settings = Settings{};
    resetGraphicsState();
    resetSoundState();
    resetSetupState();
    resetMenuState();
}

}  // namespace fuzz
