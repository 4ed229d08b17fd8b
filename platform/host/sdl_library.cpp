// SDL2 and Xlib as the hosts call them, loaded at their first call: a program that
// never opens a window, the audio device or a joystick does not load SDL or the
// fifty-odd libraries it needs, which would take most of its start-up time. Each
// function here has the name and type its header declares and calls the library's.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/host/host_library.h"

namespace {

// Every SDL function below goes through this one object, so they all reach the same loaded library
// and share its state. The name is that of the runtime library; the plain libSDL2.so usually comes
// only with the development package. constinit makes the compiler refuse an initializer that would
// have to run at start-up, so a call from another file's static constructor finds the object
// ready. SDL_BlitSurface is a macro in SDL's header, which is why SDL_UpperBlit is forwarded: a
// new forward needs the name of the real function.
constinit pc::internal::HostLibrary sdl{"libSDL2-2.0.so.0"};
// Kept apart from `sdl` because these functions belong to another library, which is then loaded
// only when one of them is called. The name has to be the one SDL's X11 driver uses: the dynamic
// loader then hands back the copy already in the process, and a Display made by one copy of Xlib
// is not used with the code of another. Like `sdl`, it is ready before any constructor runs.
constinit pc::internal::HostLibrary x11{"libX11.so.6"};

}  // namespace

// Starting a part of SDL is where a library that is not there shows: it fails, and
// SDL_GetError says why.
KORVANDA_FORWARD_OR(sdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
KORVANDA_FORWARD_OR(sdl, const char*, SDL_GetError, (void), (), *sdl.error() ? sdl.error() : "SDL_GetError is missing")

KORVANDA_FORWARD(sdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags))
KORVANDA_FORWARD(sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
KORVANDA_FORWARD(sdl, Uint8, SDL_EventState, (Uint32 type, int state), (type, state))
KORVANDA_FORWARD(sdl, int, SDL_PollEvent, (SDL_Event * event), (event))
KORVANDA_FORWARD(sdl, int, SDL_PeepEvents,
                 (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),
                 (events, numevents, action, minType, maxType))
KORVANDA_FORWARD(sdl, int, SDL_PushEvent, (SDL_Event * event), (event))
KORVANDA_FORWARD(sdl, SDL_Keymod, SDL_GetModState, (void), ())
KORVANDA_FORWARD(sdl, Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
KORVANDA_FORWARD(sdl, int, SDL_ShowCursor, (int toggle), (toggle))
KORVANDA_FORWARD(sdl, void, SDL_StartTextInput, (void), ())
KORVANDA_FORWARD(sdl, void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))

// Video: the window, its surface and its place on the desktop.
KORVANDA_FORWARD(sdl, const char*, SDL_GetCurrentVideoDriver, (void), ())
KORVANDA_FORWARD(sdl, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                 (title, x, y, w, h, flags))
KORVANDA_FORWARD(sdl, void, SDL_DestroyWindow, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id))
KORVANDA_FORWARD(sdl, Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, const char*, SDL_GetWindowTitle, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
KORVANDA_FORWARD(sdl, void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
KORVANDA_FORWARD(sdl, void, SDL_GetWindowMinimumSize, (SDL_Window * window, int* w, int* h), (window, w, h))
KORVANDA_FORWARD(sdl, void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h),
                 (window, min_w, min_h))
KORVANDA_FORWARD(sdl, int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
KORVANDA_FORWARD(sdl, void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
KORVANDA_FORWARD(sdl, SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
KORVANDA_FORWARD(sdl, SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
KORVANDA_FORWARD(sdl, int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int numrects),
                 (window, rects, numrects))
KORVANDA_FORWARD(sdl, int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))
KORVANDA_FORWARD(sdl, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
KORVANDA_FORWARD(sdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormat,
                 (Uint32 flags, int width, int height, int depth, Uint32 format), (flags, width, height, depth, format))
KORVANDA_FORWARD(sdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                 (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                 (pixels, width, height, depth, pitch, format))
KORVANDA_FORWARD(sdl, void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
KORVANDA_FORWARD(sdl, int, SDL_LockSurface, (SDL_Surface * surface), (surface))
KORVANDA_FORWARD(sdl, void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
KORVANDA_FORWARD(sdl, Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b))
KORVANDA_FORWARD(sdl, int, SDL_UpperBlit,
                 (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
                 (src, srcrect, dst, dstrect))

// Audio.
KORVANDA_FORWARD(sdl, SDL_AudioDeviceID, SDL_OpenAudioDevice,
                 (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                  int allowed_changes),
                 (device, iscapture, desired, obtained, allowed_changes))
KORVANDA_FORWARD(sdl, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
KORVANDA_FORWARD(sdl, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))

// Pads and joysticks.
KORVANDA_FORWARD(sdl, void, SDL_PumpEvents, (void), ())
KORVANDA_FORWARD(sdl, void, SDL_FlushEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))
KORVANDA_FORWARD(sdl, void, SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
KORVANDA_FORWARD(sdl, void, SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
KORVANDA_FORWARD(sdl, int, SDL_GameControllerEventState, (int state), (state))
KORVANDA_FORWARD(sdl, SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
KORVANDA_FORWARD(sdl, SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
KORVANDA_FORWARD(sdl, void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
KORVANDA_FORWARD(sdl, SDL_bool, SDL_GameControllerGetAttached, (SDL_GameController * gamecontroller), (gamecontroller))
KORVANDA_FORWARD(sdl, SDL_bool, SDL_JoystickGetAttached, (SDL_Joystick * joystick), (joystick))
KORVANDA_FORWARD(sdl, int, SDL_NumJoysticks, (void), ())
KORVANDA_FORWARD(sdl, SDL_Joystick*, SDL_JoystickOpen, (int device_index), (device_index))
KORVANDA_FORWARD(sdl, void, SDL_JoystickClose, (SDL_Joystick * joystick), (joystick))
KORVANDA_FORWARD(sdl, void, SDL_JoystickUpdate, (void), ())
KORVANDA_FORWARD(sdl, int, SDL_JoystickNumAxes, (SDL_Joystick * joystick), (joystick))
KORVANDA_FORWARD(sdl, int, SDL_JoystickNumButtons, (SDL_Joystick * joystick), (joystick))
KORVANDA_FORWARD(sdl, Sint16, SDL_JoystickGetAxis, (SDL_Joystick * joystick, int axis), (joystick, axis))
KORVANDA_FORWARD(sdl, Uint8, SDL_JoystickGetButton, (SDL_Joystick * joystick, int button), (joystick, button))

// Xlib, for the window's visibility and the pointer's place on X11 (the display comes
// from SDL, which has loaded the same library by then).
KORVANDA_FORWARD(x11, Status, XGetWindowAttributes, (Display * display, Window w, XWindowAttributes* attributes),
                 (display, w, attributes))
KORVANDA_FORWARD(x11, int, XSelectInput, (Display * display, Window w, long event_mask), (display, w, event_mask))
KORVANDA_FORWARD(x11, Bool, XQueryPointer,
                 (Display * display, Window w, Window* root, Window* child, int* rootX, int* rootY, int* x, int* y,
                  unsigned int* mask),
                 (display, w, root, child, rootX, rootY, x, y, mask))
KORVANDA_FORWARD(x11, int, XWarpPointer,
                 (Display * display, Window from, Window to, int fromX, int fromY, unsigned int fromW,
                  unsigned int fromH, int x, int y),
                 (display, from, to, fromX, fromY, fromW, fromH, x, y))
KORVANDA_FORWARD(x11, int, XEventsQueued, (Display * display, int mode), (display, mode))
