// WAV sound effects: the sound loader and the mixer playing the slot into the DMA ring
// on the Sound Blaster.
#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "base/clock.h"
#include "base/settings.h"
#include "sound/digital_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    fuzz::writeFile("fuzz.wav", in.all());
    fuzz::runOnMachine([] {
        settings = Settings{};
        setDefaultSoundHardware();
        settings.soundsEnabled = true;
        startDigitalSound();
        if (loadSoundFile(7, "fuzz.wav")) {
            mixSound(soundState().soundSlots[7]);
            waitTicks(2);
            mixSound(soundState().soundSlots[7]);
            waitTicks(15);  // past the first quarter of the ring and its interrupt
        }
        emptySoundSlot(soundState().soundSlots[7]);
        stopDigitalSound();
    });
    return 0;
}
