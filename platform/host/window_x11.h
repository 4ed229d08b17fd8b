// Whether the X server still shows any part of the window: SDL 2 passes minimising on as
// a window event, but not a window that others cover fully, which X reports with
// VisibilityNotify. And where the pointer is over the window, from the X server itself:
// SDL's own position is the one from before when the window took another size or place
// under a pointer that stayed (full screen on or off), and so are the moves it reports
// then.
#pragma once

#include <SDL.h>

namespace pc::internal {

// Asks the X server to report the window's visibility; false when it is no X window.
bool watchCovering(SDL_Window* window);

enum class Covering { NoReport, Covered, Shown };
// What an event says: an X visibility report of the window, or nothing of the kind.
Covering coveringReport(const SDL_Event& e);

// The pointer in window coordinates (and in the screen's, when asked); false when it is
// no X window.
bool queryPointer(SDL_Window* window, int& x, int& y, int* screenX = nullptr, int* screenY = nullptr);
// Puts the pointer back at a place on the screen after SDL has moved it (it keeps the
// pointer's place in the window when the window goes to full screen or back).
void returnPointer(SDL_Window* window, int screenX, int screenY);

// The descriptor of the window's connection to the X server, readable when events come;
// -1 when it is no X window or events already wait in the queue of Xlib.
int eventDescriptor(SDL_Window* window);
// Whether events wait for SDL: in the queue of Xlib or on the connection (true when it
// is no X window, which cannot tell).
bool eventsWaiting(SDL_Window* window);

}  // namespace pc::internal
