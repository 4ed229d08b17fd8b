// Whether the X server still shows any part of the window: SDL 2 passes minimising on as
// a window event, but not a window that others cover fully, which X reports with
// VisibilityNotify.
#pragma once

#include <SDL.h>

namespace pc::internal {

// Asks the X server to report the window's visibility; false when it is no X window.
bool watchCovering(SDL_Window* window);

enum class Covering { NoReport, Covered, Shown };
// What an event says: an X visibility report of the window, or nothing of the kind.
Covering coveringReport(const SDL_Event& e);

// The descriptor of the window's connection to the X server, readable when events come;
// -1 when it is no X window or events already wait in the queue of Xlib.
int eventDescriptor(SDL_Window* window);

}  // namespace pc::internal
