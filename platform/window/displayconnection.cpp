// The display connection's watch: Xlib's fatal I/O error hooks and the Wayland display's error state.
#include "platform/window/displayconnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

struct wl_display;

namespace zq::platform {

namespace {

std::atomic<bool> g_lost{false};
// The process that watches: a child forked from it (SDL shows an X11 message box in one) ends at
// once on a lost connection instead of running the game's exit handlers.
std::atomic<pid_t> g_watcher{0};

#if defined(SDL_VIDEO_DRIVER_X11)
// X11, through SDL's copy of Xlib.
std::atomic<Display*> g_xDisplay{nullptr};
using XIoErrorHandler = int (*)(Display*);
using XIoErrorExitHandler = void (*)(Display*, void*);
using SetXIoErrorHandler = XIoErrorHandler (*)(XIoErrorHandler);
using SetXIoErrorExitHandler = void (*)(Display*, XIoErrorExitHandler, void*);
#endif

// Wayland, through SDL's copy of the client library.
std::atomic<struct wl_display*> g_wlDisplay{nullptr};
using WlDisplayGetError = int (*)(struct wl_display*);
std::atomic<WlDisplayGetError> g_wlGetError{nullptr};

void noteLoss()
{
    if (getpid() != g_watcher.load())
        _exit(1);
    g_lost.store(true);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Called by Xlib for a connection that broke (any display of the process); it returns, so Xlib
// goes on to the display's exit handler.
int onXIoError(Display*)
{
    noteLoss();
    return 0;
}

// The watched display's exit handler: returning leaves the process running, the display dead.
void onXIoErrorExit(Display*, void*)
{
    noteLoss();
}

#endif

// A symbol of a library SDL has loaded already; null when it is not loaded or lacks it.
void* loadedSymbol(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, name);
    // The library stays loaded: SDL holds it.
    dlclose(handle);
    return symbol;
}

#if defined(SDL_VIDEO_DRIVER_X11)
void watchX11(Display* display)
{
    if (!display || g_xDisplay.load() == display)
        return;
    const auto setHandler = reinterpret_cast<SetXIoErrorHandler>(loadedSymbol("libX11.so.6", "XSetIOErrorHandler"));
    const auto setExitHandler =
        reinterpret_cast<SetXIoErrorExitHandler>(loadedSymbol("libX11.so.6", "XSetIOErrorExitHandler"));
    // Without the exit hook Xlib's I/O error handler must not return: Xlib's own stays.
    if (!setHandler || !setExitHandler)
        return;
    g_watcher.store(getpid());
    setExitHandler(display, onXIoErrorExit, nullptr);
    setHandler(onXIoError);
    g_xDisplay.store(display);
}
#endif

void watchWayland(struct wl_display* display)
{
    if (!display)
        return;
    const auto getError = reinterpret_cast<WlDisplayGetError>(loadedSymbol("libwayland-client.so.0", "wl_display_get_error"));
    if (!getError)
        return;
    g_watcher.store(getpid());
    g_wlGetError.store(getError);
    g_wlDisplay.store(display);
}

}  // namespace

void watchDisplayConnection(void* sdlWindow)
{
    if (!sdlWindow)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info))
        return;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: watchX11(info.info.x11.display); break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: watchWayland(info.info.wl.display); break;
#endif
    default: break;
    }
}

bool checkDisplayConnection()
{
    if (g_lost.load())
        return true;
    struct wl_display* display = g_wlDisplay.load();
    const WlDisplayGetError getError = g_wlGetError.load();
    if (display && getError && getError(display) != 0)
        g_lost.store(true);
    return g_lost.load();
}

bool displayConnectionLost()
{
    return g_lost.load();
}

void setDisplayConnectionLostForTest(bool lost)
{
    g_lost.store(lost);
}

}  // namespace zq::platform
