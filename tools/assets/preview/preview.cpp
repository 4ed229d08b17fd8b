/*
 * Brings the program's services up one by one, plays a single script through the video player, and
 * takes everything down again before ending the program. The settings are read before the music,
 * sound and screen mode, as those steps depend on them.
 */
#include "tools/assets/preview/preview.h"

#include "base/settings.h"
#include "base/xms.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "platform/dos/dos.h"
#include "sound/digital_sound.h"
#include "sound/effects.h"
#include "sound/music.h"
#include "video/video_player.h"

void playPreview(const std::string& scriptName) {
    startExtendedMemory();
    setDefaultSoundHardware();
    initSettings();
    detectMusicCard();
    if (settings.musicEnabled) startMusic();
    if (settings.soundsEnabled) startDigitalSound();
    resetEffectSlots();
    // The front end's screen mode: VESA unless the settings ask for VGA or the card has none.
    videoMode = kVgaMode;
    if (settings.initialVideoMode != 1 && setVesaMode()) videoMode = kVesaMode;
    else setVgaMode();
    if (!allocateFrameBuffer()) reportNoFrameBuffer();
    loadFont();
    clearFrame();
    loadPalette("standard.ssp");
    playVideoScript(scriptName);
    stopMusic();
    stopDigitalSound();
    freeAllEffects();
    freeFrameBuffer();
    freeFont();
    setTextMode();
    // Ends the program, so the whole clean-up has to come before it.
    pc::dos::terminate(0);
}
