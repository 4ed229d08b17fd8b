// The PC_* variables: each line of the input sets one, `NAME=value`; they are read as
// at start, and a machine built from those the host cannot notice plays a sound.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "graphics/frame_buffer.h"
#include "platform/host/environment.h"
#include "platform/machine/machine.h"
#include "base/clock.h"
#include "base/settings.h"
#include "sound/digital_sound.h"

namespace {

// Variables whose values reach only the virtual PC.
const char* const kMachineVariables[] = {"PC_CLOCK",  "PC_TIME",         "PC_CONV_KB", "PC_CONV_BLOCK_KB",
                                         "PC_XMS_KB", "PC_XMS_BLOCK_KB", "PC_VESA",    "PC_VESA_GRAN_KB",
                                         "PC_SB",     "PC_MOUSE",        "PC_JOYSTICK"};
// Variables that open windows, devices or files of the host: only read, never used.
const char* const kHostVariables[] = {"PC_DISPLAY", "PC_SCALE",     "PC_ASPECT", "PC_FULLSCREEN",
                                      "PC_TEXT",    "PC_TEXT_DUMP", "PC_AUDIO",  "PC_DAC_WAV",
                                      "PC_FM_WAV",  "PC_DRIVE_C",   "PC_INPUT"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> set;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, 3, "PC_") != 0) continue;
        std::string name = line.substr(0, eq);
        if (name.find('\0') != std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.find('\0') != std::string::npos) value.resize(value.find('\0'));
        setenv(name.c_str(), value.c_str(), 1);
        set.push_back(name);
    }
    std::string error;
    auto config = pc::internal::configFromEnvironment(error);
    for (const char* name : kHostVariables) unsetenv(name);
    bool machineOnly = true;
    for (const auto& name : set) {
        bool known = false;
        for (const char* m : kMachineVariables) known = known || name == m;
        if (!known) unsetenv(name.c_str());
        machineOnly = machineOnly && known;
    }
    if (config && machineOnly) {
        fuzz::runOnMachine(
            [] {
                settings = Settings{};
                setDefaultSoundHardware();
                startDigitalSound();
                if (loadSoundFile(0, "ZVUKY\\vyber.wav")) mixSound(soundState().soundSlots[0]);
                waitTicks(10);
                stopDigitalSound();
            },
            200);
    }
    for (const auto& name : set) unsetenv(name.c_str());
    return 0;
}
