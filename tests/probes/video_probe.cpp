// Starts the front end as it does before its intro, loads PRELOAD.WAV into the listed
// slots, plays the video script and reports what the player left behind: the sound
// slots that hold a sound, the transparent colour, the music, the frame buffer's
// top-left pixel and the current directory. Then it waits for a key (the input
// script can snap the screen meanwhile) and ends.
//   video_probe SCRIPT.SSV [PRELOAD.WAV SLOT...]
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "base/xms.h"
#include "frontend/startup.h"
#include "graphics/frame_buffer.h"
#include "graphics/picture.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "setup/input.h"
#include "sound/digital_sound.h"
#include "sound/effects.h"
#include "sound/music.h"
#include "video/video_player.h"

namespace {

void probe() {
    startModules();

    for (int i = 3; i <= pc::dos::paramCount(); ++i)
        loadSoundFile(uint8_t(std::atoi(pc::dos::paramStr(i).c_str())), pc::dos::paramStr(2));

    // 9: a value the player must give back at a normal end.
    const uint8_t transparentColour = playVideoScript(pc::dos::paramStr(1), 9);

    std::string slots = "slots:";
    for (int slot = 0; slot < 256; ++slot)
        if (soundState().soundSlots[slot].length != 0) slots += " " + std::to_string(slot);
    pc::dos::writeConsoleLine(slots);
    pc::dos::writeConsoleLine("transparent " + std::to_string(transparentColour));
    pc::dos::writeConsoleLine(musicEnded() ? "music ended" : "music playing");
    pc::dos::writeConsoleLine("pixel " + std::to_string(frameRow(0)[0]));
    pc::dos::writeConsoleLine("directory " + pc::dos::currentDirectory());

    while (!keyPressed()) {
    }
    readKey();
    stopMusic();
    stopDigitalSound();
    pc::dos::terminate(0);
}

}  // namespace

int main(int argc, char** argv) { return pc::runProgram(argc, argv, probe); }
