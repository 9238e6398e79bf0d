#pragma once

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace stage::x11 {

// What the X server can do to a window behind SDL's back. Another client may destroy the window
// (XDestroyWindow: `xdotool windowclose`) or cut the connection (XKillClient: `xkill`); Xlib's
// default handlers then end the process with status 1 at the next request that touches the
// window. The renderer watches its window instead: such a loss is noted, the run quits at the
// next Input phase as after a close request, and the errors that the dead window's remaining
// requests raise (the last frames, the teardown) are taken in silence.
//
// Without X11 (another video driver, or a build without Xlib) every call does nothing.

// Starts watching `window` (one at a time: a later call replaces the earlier window).
void Watch(SDL_Window* window);
// Shows the watched window. SDL waits inside for the X server to map it, and a wait inside SDL
// would spin for ever on a connection that is gone; a connection cut during it ends the process
// there and then, with status 0: nothing of the run has been played or written yet.
void Show(SDL_Window* window);
// Destroys `window` (SDL_DestroyWindow) and waits for the X server's answer while the watch
// still stands, so that a window already lost fails its destruction in silence too (SDL restores
// Xlib's handler, which would exit with status 1, when its video subsystem quits).
void DestroyWindow(SDL_Window* window);
// Whether the watched window was destroyed by another client or its connection was lost.
bool WindowLost();
// Keeps a lost window's renderer and window without taking them down (SDL would wait for the X
// server's answer to hiding a window that is gone, for ever): reachable, not leaked, until the
// process ends.
void Abandon(SDL_Renderer* renderer, SDL_Window* window);
// Notes a loss that SDL's queue reports (the X server's DestroyNotify for the window, seen
// through SDL's window-manager events). Returns whether `event` was one.
bool NoteDestroyed(const SDL_Event& event);

}  // namespace stage::x11
