#include "engine/render/X11Window.h"

#include <SDL.h>

#ifdef STAGE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#endif

namespace stage::x11 {

#ifdef STAGE_X11

namespace {

// Xlib's handlers run inside any Xlib call and may call none: they only note what happened.
std::atomic<::Window> watched{0};
std::atomic<bool> lost{false};
std::atomic<bool> showing{false};
XErrorHandler previousErrorHandler = nullptr;

int OnError(Display* display, XErrorEvent* error) {
    // Once the window is gone, every request that still names it (or its GL drawable, its
    // pictures) fails: the run is ending, so none of them matters.
    if (lost) return 0;
    const ::Window window = watched;
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        lost = true;
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// Once the connection is gone Xlib calls the I/O error handler (its own prints "X connection
// broken" and, in this Xlib, exits), then the exit handler (its own exits with status 1). Ours
// note the loss and return: Xlib then fails every further request on the display without
// touching the socket, so the run can end as it would.
int OnConnectionLost(Display*) {
    lost = true;
    return 0;
}

void OnConnectionLostExit(Display*, void*) {
    lost = true;
    if (!showing) return;
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

void Watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    lost = false;
    XErrorHandler previous = XSetErrorHandler(OnError);
    if (previous != OnError) previousErrorHandler = previous;
    XSetIOErrorHandler(OnConnectionLost);
    XSetIOErrorExitHandler(info.info.x11.display, OnConnectionLostExit, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void Show(SDL_Window* window) {
    showing = true;
    SDL_ShowWindow(window);
    showing = false;
}

void DestroyWindow(SDL_Window* window) {
    if (!window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool isX11 = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
    SDL_DestroyWindow(window);
    if (!isX11) return;
    // A lost connection makes this return at once.
    XSync(info.info.x11.display, False);
    if (!lost && watched == info.info.x11.window) watched = 0;
}

bool WindowLost() {
    return lost;
}

void Abandon(SDL_Renderer* renderer, SDL_Window* window) {
    // Never destroyed, so the leak checker sees them held.
    static auto* kept = new std::vector<void*>();
    kept->push_back(renderer);
    kept->push_back(window);
}

bool NoteDestroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message.msg.x11.event;
    if (x.type != DestroyNotify || watched == 0 || x.xdestroywindow.window != watched) return false;
    lost = true;
    return true;
}

#else

void Watch(SDL_Window*) {}
void Show(SDL_Window* window) {
    SDL_ShowWindow(window);
}
void DestroyWindow(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
}
bool WindowLost() {
    return false;
}
void Abandon(SDL_Renderer*, SDL_Window*) {}
bool NoteDestroyed(const SDL_Event&) {
    return false;
}

#endif

}  // namespace stage::x11
