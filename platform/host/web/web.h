// The browser hosts (Emscripten): the canvas, the keyboard, mouse and gamepad of the
// page, Web Audio, and the hand-over to the browser's event loop. Built only for the
// web page; the page's own script (web/page.js) holds their JavaScript side.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::internal {

void attachWebLoop(Machine& m);     // a busy program's turns; attached last
void attachWebVideo(Machine& m);    // canvas, keyboard, pointer
void attachWebGamepad(Machine& m);  // Gamepad API on the game port and the keys
void attachWebAudio(Machine& m);    // DSP + FM + speaker through an AudioWorklet

// Gives the browser its turn: returns after `ms` milliseconds at most (0: as soon as
// the page's pending events have run), at once when an input event arrives, and only
// once the page is shown. The program's stack is kept (Asyncify).
void webSleep(uint32_t ms);
// How long the page has been hidden; the machine's real clock does not count it.
std::chrono::nanoseconds webHiddenTime();
// Gives the browser a turn when the program has run for a frame's time without one.
void webYieldIfDue();
// A pad button counts as the gesture that lets the page's sound start.
void webStartSound();
// The program has ended with `code`; the page shows it.
void webProgramEnded(int code);

}  // namespace pc::internal
