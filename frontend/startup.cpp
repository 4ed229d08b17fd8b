/*
 * Starts the program, runs the main menu in a loop and shuts everything down. startModules brings
 * up extended memory and the settings before graphicsStartup, which reads both. A startup failure
 * goes to reportStartupError, which prints the reason and the free memory and ends with code 2.
 * runFrontend then hands each main menu choice to its screen; the quit item and a break both lead
 * to shutdownProgram, which frees the buffers, saves the settings and ends with code 0.
 */
#include "frontend/startup.h"

#include <string>

#include "base/random.h"
#include "base/settings.h"
#include "base/xms.h"
#include "frontend/menu_flows.h"
#include "graphics/cursor.h"
#include "graphics/font.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "platform/dos/dos.h"
#include "platform/machine/memory.h"
#include "setup/input.h"
#include "setup/setup_program.h"
#include "sound/digital_sound.h"
#include "sound/effects.h"
#include "sound/music.h"
#include "video/video_player.h"

namespace {

struct ErrorText {
    const char* message;
    int number;  // -1: none printed
};

// Indexed by StartupError, so the order must follow that enum. The numbers echo the limits in
// checkStartupMemory in whole kB: 64000 bytes give 62 and 256000 give 250.
constexpr ErrorText kErrors[] = {
    {"Nedostatek konvenci pameti pro VGA rezim (", 189},
    {"Nedostatek konvenci pameti pro blok obrazovky VGA (", 62},
    {"Nedostatek konvenci pameti pro SVGA rezim (", 376},
    {"Nedostatek konvenci pameti pro 4 bloky obrazovky SVGA (", 250},
    {"Neni nainstalovan ovladac pameti XMS !", -1},
    {"Nedostatek pameti XMS pro VGA rezim (", 736},
    {"Nedostatek pameti XMS pro SVGA rezim (", 2848},
    {"Nenalezen blok pameti XMS alespon 256 kB", -1},
    {"Nenalezen blok pameti XMS alespon 64 kB", -1},
};

std::string kb(uint32_t value) { return std::to_string(value) + " kB"; }

bool isSetupSwitch(const std::string& p) { return p == "/s" || p == "/S"; }

// Screen mode with the VESA fallback, frame buffer and font.
void startScreenMode() {
    GraphicsState& g = graphicsState();
    g.frameBuffer.scratchAllocated = false;
    bool allocated;
    if (settings.initialVideoMode == 1) {
        g.videoMode = kVgaMode;
        setVgaMode();
        allocated = allocateFrameBuffer();
        loadFont();
    } else {
        // If the VESA mode cannot be set, VGA takes its place and vesaAvailable stays false, as
        // graphicsStartup left it, so F5 does nothing in the menus.
        if (setVesaMode()) {
            g.vesaAvailable = true;
            g.videoMode = kVesaMode;
        } else {
            g.videoMode = kVgaMode;
            setVgaMode();
        }
        allocated = allocateFrameBuffer();
        loadFont();
        // The VESA mode was set but its frame buffer did not fit. The scratch buffer and the font
        // are given back first, then mode, buffer and font are set up again for VGA; the error is
        // reported only if that allocation fails too.
        if (!allocated && g.videoMode == kVesaMode) {
            freeScratchBuffer();
            if (g.fontHandle) {
                xmsFree(g.fontHandle);
                g.fontHandle = 0;
            }
            g.videoMode = kVgaMode;
            g.vesaAvailable = false;
            setVgaMode();
            allocated = allocateFrameBuffer();
            loadFont();
        }
    }
    if (!allocated) reportNoFrameBuffer();
}

}  // namespace

void reportStartupError(StartupError code) {
    const ErrorText& e = kErrors[code];
    // Code 0 gives "!Err0: Nedostatek konvenci pameti pro VGA rezim (189 kB)!": the message holds
    // the opening bracket, the number brings the closing one.
    std::string line = "!Err" + std::to_string(int(code)) + ": " + e.message;
    if (e.number >= 0) line += std::to_string(e.number) + " kB)";
    line += "!";
    pc::dos::writeConsoleLine(line);
    pc::dos::writeConsoleLine(" MemAvail: " + kb(pc::heapFreeBytes() / 1024));
    pc::dos::writeConsoleLine(" MaxAvail: " + kb(pc::heapLargestFree() / 1024));
    if (baseState().xmsPresent) {
        pc::dos::writeConsoleLine(" XMSAvail: " + kb(xmsQueryFree(1)));
        pc::dos::writeConsoleLine(" XMSBlock: " + kb(xmsQueryFree(0)));
    } else {
        pc::dos::writeConsoleLine(" XMSAvail: ??? kB");
        pc::dos::writeConsoleLine(" XMSBlock: ??? kB");
    }
    pc::dos::terminate(2);
}

// Returns the first shortage found as a StartupError, or -1 when there is enough. A limit itself
// is still too little: 189 kB free is an error in mode 1, 190 passes. The largest conventional
// block is compared in bytes, the other amounts in kB.
int checkStartupMemory(int mode) {
    uint32_t freeKb = pc::heapFreeBytes() / 1024;
    uint32_t largest = pc::heapLargestFree();
    if (mode == 1) {
        if (freeKb <= 189) return kErrVgaConventional;
        if (largest <= 64000) return kErrVgaBlock;
        if (xmsQueryFree(1) <= 736) return kErrVgaXms;
        if (xmsQueryFree(0) <= 64) return kErrVgaXmsBlock;
    } else {
        if (freeKb <= 376) return kErrVesaConventional;
        if (largest <= 256000) return kErrVesaBlocks;
        if (xmsQueryFree(1) <= 2848) return kErrVesaXms;
        if (xmsQueryFree(0) <= 256) return kErrVesaXmsBlock;
    }
    return -1;
}

void graphicsStartup() {
    GraphicsState& g = graphicsState();
    // Comes first because the memory check below asks XMS for its free space.
    if (!baseState().xmsPresent) reportStartupError(kErrNoXms);
    menuState().setupMode = pc::dos::paramCount() >= 1 && isSetupSwitch(pc::dos::paramStr(1));
    if (menuState().setupMode) runSetupProgram();  // ends the program itself

    g.vesaAvailable = false;
    // A value other than 1 counts as VESA, the same test as in startScreenMode.
    int mode = settings.initialVideoMode == 1 ? 1 : 2;
    int error = checkStartupMemory(mode);
    if (error >= 0) reportStartupError(StartupError(error));

    // Music driver and digital sound start when enabled.
    if (settings.musicEnabled) startMusic();
    if (settings.soundsEnabled) startDigitalSound();
    startScreenMode();
    clearFrame();
    loadPalette("standard.ssp");
    g.currentWindow = 0;
    randomize();  // drives the corner animation
    saveUnderCursor();
    loadCursor(kCursorFileName);
    if (settings.useMouse) {
        mouseResetHidden();
        g.mousePresent = mouseResetAndShow();
        if (g.mousePresent) {
            mouseResetHidden();
            mouseSetPosition(320, 100);
        }
    } else {
        g.mousePresent = false;
    }
}

namespace {

// Set at the start of shutdownProgram, so a break during the fade does not begin a second
// shutdown; runFrontend clears it for a new run.
bool shuttingDown = false;

// The close button and the signals end the program as the quit item does.
void quitOnBreak() {
    if (!shuttingDown) shutdownProgram();
}

}  // namespace

void shutdownProgram() {
    shuttingDown = true;
    // The fade needs the graphics mode, so it runs before the buffers go; text mode is set before
    // the closing line is written.
    fadeOut(255, 0);
    freeFrameBuffer();
    freeFont();
    setTextMode();
    pc::dos::writeConsoleLine("Konec programu ...");
    stopMusic();
    stopDigitalSound();
    saveSettings();
    freeAllEffects();
    pc::dos::terminate(0);
}

void startModules() {
    startExtendedMemory();
    setDefaultSoundHardware();  // DMA 1, IRQ 5, before the file's values are read
    initSettings();
    detectMusicCard();
    graphicsStartup();
    resetEffectSlots();
}

void runFrontend() {
    shuttingDown = false;
    startModules();
    // Set after startModules, because the break action frees the frame buffer and font and saves
    // settings that are set up there.
    setBreakAction(quitOnBreak);
    playVideoScript("intro.ssv", 0);
    if (settings.musicEnabled) playMusicFile("hlmenu.cmf");
    for (;;) {
        switch (runMainMenu()) {
        case kChoiceStart: runStartItem(); break;
        case kChoiceCars: runCarsScreen(); break;
        case kChoiceTracks: runTracksScreen(); break;
        case kChoiceOptions: runOptionsMenu(); break;
        // Needs no break, since the program ends here.
        case kChoiceQuit: shutdownProgram();
        }
    }
}
