#pragma once
// The connection to the display server under SDL's video driver, watched for its loss (the X server
// or the Wayland compositor went away, as when a desktop session ends).
//
// X11: Xlib ends the process from inside its fatal I/O error handling (exit(1) with the game's
// threads still running and nothing written). Once a window's display is watched, both of Xlib's
// hooks for that case (the I/O error handler and the display's exit handler, libX11 1.7 and later)
// only note the loss and return: the Xlib call fails, later calls on the dead connection return at
// once, and the main thread ends the program in order when it next looks. A libX11 without the exit
// hook is left as it is (it ends the process itself).
// Wayland: the display reports a fatal error; SDL then stops dispatching, and the check reads it.
//
// Xlib and the Wayland client library are reached through the copies SDL loaded; nothing is loaded.

namespace zq::platform {

// Watches the display connection of the SDL window (SDL_Window*). Does nothing for other drivers,
// or when the window's display is watched already.
void watchDisplayConnection(void* sdlWindow);

// Reads the state of the watched connection now (Wayland: the display's error state) and answers
// whether it is lost. Safe to call often.
bool checkDisplayConnection();

// True once the watched connection was found lost.
bool displayConnectionLost();

// Tests: sets the state the hooks note.
void setDisplayConnectionLostForTest(bool lost);

}  // namespace zq::platform
