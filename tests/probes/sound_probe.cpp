// A probe for the sound tests: starts the sound and the music as the front
// end does, plays an effect and a CMF file, keeps polling for a while and stops.
//   sound_probe EFFECT.WAV|- MUSIC.CMF|- TICKS [REPEAT_TICKS]
#include <cstdlib>
#include <string>

#include "base/clock.h"
#include "base/settings.h"
#include "graphics/frame_buffer.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "sound/digital_sound.h"
#include "sound/effects.h"
#include "sound/music.h"

namespace {

void probe() {
    std::string effect = pc::dos::paramStr(1);
    std::string music = pc::dos::paramStr(2);
    uint32_t ticks = uint32_t(std::atoi(pc::dos::paramStr(3).c_str()));
    uint32_t repeat = pc::dos::paramCount() >= 4 ? uint32_t(std::atoi(pc::dos::paramStr(4).c_str())) : 0;
    setDefaultSoundHardware();
    settings.soundsEnabled = true;
    settings.musicEnabled = true;
    detectMusicCard();
    startMusic();
    startDigitalSound();
    resetEffectSlots();
    bool haveEffect = effect != "-" && loadEffect(0, effect);
    if (music != "-") playMusicFile(music);
    if (haveEffect) playEffect(0, 0, true);
    uint32_t start = readClockTicks();
    uint32_t last = start;
    while (readClockTicks() - start < ticks) {
        if (haveEffect && repeat && readClockTicks() - last >= repeat) {
            last = readClockTicks();
            playEffect(0, 0, true);
        }
    }
    pc::dos::writeConsoleLine(musicEnded() ? "music ended" : "music playing");
    stopMusic();
    stopDigitalSound();
    freeAllEffects();
}

}  // namespace

int main(int argc, char** argv) { return pc::runProgram(argc, argv, probe); }
