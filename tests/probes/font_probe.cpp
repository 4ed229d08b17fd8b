// Starts the front end's graphics in the mode the first parameter names ("vesa",
// "vga" readable text, "half" half-size text), draws a text with the font, text 1 of
// texty.def and the cursor, shows the frame and waits 30 ticks for the script's snap.
#include <string>

#include "base/clock.h"
#include "base/settings.h"
#include "base/xms.h"
#include "frontend/startup.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "texts/defined_text.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] {
        const std::string mode = pc::dos::paramCount() >= 1 ? pc::dos::paramStr(1) : "vesa";
        startExtendedMemory();
        initSettings();
        settings.initialVideoMode = mode == "vesa" ? 2 : 1;
        settings.normalTextStyle = mode == "half";
        settings.musicEnabled = false;
        settings.soundsEnabled = false;
        settings.useMouse = true;
        graphicsStartup();

        drawText("AB", 100, 40, 16, 0);
        showDefinedText(1, 200, 300, 32, 0);
        showFrame();
        updateMouseCursor();
        waitTicks(30);
        pc::dos::terminate(0);
    });
}
