// The browser hosts (Emscripten): the machine runs in a Worker (the program's main
// thread); the page's main thread draws, plays and reads the input, and the two meet
// in shared memory (page_link.h). The page's own script (web/page.js) holds the main
// thread's side.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::internal {

void startWebPageLink();            // tells the page where the shared words are; first
void attachWebLoop(Machine& m);     // the hidden page's hold, the page's stop; attached last
void attachWebVideo(Machine& m);    // canvas, keyboard, pointer
void attachWebGamepad(Machine& m);  // the page's pads on the game port and the keys
void attachWebAudio(Machine& m);    // DSP + FM + speaker into the AudioWorklet's ring

// Waits `ms` milliseconds at most, less when the page has input for the machine, and
// only while the page is shown. Returns whether the page woke it.
bool webSleep(double ms);
// How long the page has been hidden; the machine's real clock does not count it.
std::chrono::nanoseconds webHiddenTime();
// The program has ended with `code`; the page shows it.
void webProgramEnded(int code);

}  // namespace pc::internal
