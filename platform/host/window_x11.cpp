// The window's visibility from the X server, through SDL's window-manager events, and
// the pointer's place.
#include "platform/host/window_x11.h"

#include <SDL_syswm.h>
#include <poll.h>

namespace pc::internal {

// coveringReport gets nothing to read until this has succeeded once: the server must send the
// reports, and SDL must hand on raw X events.
bool watchCovering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL compares this version with its own to know the layout of the struct; left unset, the
    // call below would fail.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL's own event mask stays; visibility reports come on top.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    // XSelectInput replaces the whole mask this client holds on the window, so a bare
    // VisibilityChangeMask would cut SDL off from keys, buttons and moves.
    XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
    // SDL 2 leaves this event type disabled by default, and the reports would be dropped before
    // the program polls them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
#else
    (void)window;
    return false;
#endif
}

Covering coveringReport(const SDL_Event& e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // The subsystem says which member of the message's union is valid, so it is tested before the
    // X event is read.
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return Covering::NoReport;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return Covering::NoReport;
    // A partly obscured window counts as Shown, as some of it can still be seen.
    return x.xvisibility.state == VisibilityFullyObscured ? Covering::Covered : Covering::Shown;
#else
    (void)e;
    return Covering::NoReport;
#endif
}

bool queryPointer(SDL_Window* window, int& x, int& y, int* screenX, int* screenY) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Window root, child;
    int rootX, rootY;
    unsigned int mask;
    // False means the pointer is on another X screen. x and y may have been overwritten even so;
    // they count only when the result is true.
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    if (screenX) *screenX = rootX;
    if (screenY) *screenY = rootY;
    return true;
#else
    (void)window, (void)x, (void)y, (void)screenX, (void)screenY;
    return false;
#endif
}

void returnPointer(SDL_Window* window, int screenX, int screenY) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return;
    // A warp makes motion events like a real move, so none is sent when the pointer is already
    // there. The root window as destination makes the coordinates those of the screen.
    if (rootX != screenX || rootY != screenY)
        XWarpPointer(info.info.x11.display, None, root, 0, 0, 0, 0, screenX, screenY);
#else
    (void)window, (void)screenX, (void)screenY;
#endif
}

int eventDescriptor(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    // Events read along with a reply (a sync after drawing) sit in the queue, not the socket.
    if (XEventsQueued(info.info.x11.display, QueuedAlready) > 0) return -1;
    // The descriptor stays Xlib's: a caller may wait on it but must not read from it or close it.
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

bool eventsWaiting(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // The queue comes first, since poll sees only the socket and would miss events Xlib has
    // already read.
    if (XEventsQueued(info.info.x11.display, QueuedAlready) > 0) return true;
    // The timeout of 0 makes the poll a look without a wait.
    pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
    return ::poll(&connection, 1, 0) != 0;  // readable, or an error for SDL to meet
#else
    (void)window;
    return true;
#endif
}

}  // namespace pc::internal
