// The front end's entry: module start-up, the graphics start-up with its memory
// checks, the main loop and the shutdown.
#pragma once

#include <cstdint>

#include "frontend/menu_state.h"

enum StartupError : uint8_t {
    kErrVgaConventional = 0,
    kErrVgaBlock = 1,
    kErrVesaConventional = 2,
    kErrVesaBlocks = 3,
    kErrNoXms = 4,
    kErrVgaXms = 5,
    kErrVesaXms = 6,
    kErrVesaXmsBlock = 7,
    kErrVgaXmsBlock = 8,
};

[[noreturn]] void reportStartupError(StartupError code);
// The memory check for a mode (1 VGA, 2 VESA): the first failing error, or -1.
int checkStartupMemory(int mode);
void graphicsStartup();
// Every module's start-up in the fixed order, from extended memory to the sound slots.
void startModules();
[[noreturn]] void shutdownProgram();
// The whole program, from the first module to the end.
[[noreturn]] void runFrontend();
