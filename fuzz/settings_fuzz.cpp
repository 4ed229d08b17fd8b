// korvanda.cfg: the settings read at start-up (their check and defaults) and written
// back.
#include "fuzz/fuzz_support.h"
#include "base/settings.h"
#include "sound/digital_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    fuzz::writeFile("korvanda.cfg", in.all());
    fuzz::runOnMachine([] {
        settings = Settings{};
        setDefaultSoundHardware();
        initSettings();
        for (int i = 0; i < 12; ++i) setKeyBinding(i, getKeyBinding(i));
        updateWindowOffsetMask();
        saveSettings();
    });
    return 0;
}
