/*
 * Assigns start values to the module variables of the front end, graphics, setup and sound, one by
 * one. runOnMachine calls it on the new machine just before the program, so values a target needs,
 * such as those startGraphics sets, must be assigned inside the program. A module variable added
 * elsewhere needs its start value repeated here, or it carries over from run to run.
 */
#include "fuzz/program_state.h"

#include <algorithm>
#include <iterator>

#include "frontend/menu_input.h"
#include "frontend/menu_screens.h"
#include "frontend/startup.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/menu_effect.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "base/random.h"
#include "base/xms.h"
#include "setup/input.h"
#include "base/settings.h"
#include "setup/setup_dialogs.h"
#include "sound/digital_sound.h"
#include "sound/effects.h"
#include "sound/music.h"

namespace fuzz {

void resetProgramState() {
    // frontend
    menuSelection = 0;
    setupMode = false;
    resetMenuInput();
    // graphics
    std::fill(&cursorImage[0][0], &cursorImage[0][0] + sizeof cursorImage, uint8_t(0));
    // The end pointer adds a size in bytes to an element pointer, which fits only while the
    // elements are one byte wide.
    std::fill(&underCursor[0][0], &underCursor[0][0] + sizeof underCursor, uint8_t(0));
    cursorX = cursorY = 0;
    // With the position at 0, 0 and this flag off, updateMouseCursor draws nothing while the mouse
    // rests in that corner.
    cursorRedrawNeeded = false;
    fontHandle = 0;
    frameBuffer = FrameBuffer{};
    videoMode = kVgaMode;
    currentWindow = 0;
    vesaAvailable = false;
    mousePresent = false;
    effectPhase = 0;
    effectPosition = 2;
    effectStride = 2;
    lastEffectTick = 0;
    workingPalette = Palette{};
    currentPaletteName.clear();
    transparentColour = 0;
    colourTolerance = 5;
    randomSeed = 0;
    xmsPresent = false;
    xmsRecord = XmsMoveRecord{};
    // setup
    joystickX = joystickY = lastJoystickX = lastJoystickY = 0;
    settings = Settings{};
    setTextColour(0x07);
    // sound
    std::fill(std::begin(soundSlots), std::end(soundSlots), SoundSlot{});
    soundCardPresent = false;
    dspBasePort = 0;
    ringBuffer = pc::HeapBlock{};
    quarterIndex = 255;
    std::fill(std::begin(effectSlots), std::end(effectSlots), SoundSlotState{});
    fmCardFound = false;
    musicBasePort = 0;
    irqSeen = 0;
    musicActive = false;
    musicPlayer = CmfPlayer{};
}

}  // namespace fuzz
