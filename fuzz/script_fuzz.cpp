// The PC_INPUT script: its parser, and the lines carried out on a machine whose
// program reads the keyboard, mouse and stick until the script ends.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/script.h"
#include "setup/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    pc::InputScript script;
    std::string error;
    if (!script.parse(text, error)) return 0;
    fuzz::runOnMachine(
        [] {
            mouseResetAndShow();
            for (;;) {
                if (keyPressed()) readKey();
                (void)modifierState();
                (void)mouseButtons();
                (void)mouseX();
                (void)joystickButtons();
                readJoystickAxes();
            }
        },
        300, {}, text);
    return 0;
}
