// Tool windows and modeless dialogs: window classes, visibility, messages to dialog items and
// dialog-message filters.
#include "platform/window/toolwindow.h"

#include "platform/window/displayconnection.h"

#include <SDL.h>


#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zq::platform {

namespace {

struct WindowClass {
    WindowProc procedure = nullptr;
    uint32_t style = 0;
};

struct ToolWindow {
    std::string title;
    std::string className;
    bool visible = false;
    SDL_Window* sdlWindow = nullptr;
    std::thread::id owner;  // the thread that made it; only it reads the display's events
    std::map<int32_t, int32_t> itemPositions;
    DialogMessageFilter filter;
};

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, WindowClass> classes;
    std::map<WindowHandle, std::shared_ptr<ToolWindow>> windows;
    WindowHandle nextHandle = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<ToolWindow> findWindow(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.windows.find(window);
    return it == r.windows.end() ? nullptr : it->second;
}

}  // namespace

bool registerWindowClass(const std::string& className, WindowProc procedure, uint32_t style)
{
    if (className.empty() || !procedure)
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes[className] = {procedure, style};
    return true;
}

bool isWindowClassRegistered(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.count(className) != 0;
}

WindowHandle createToolWindow(const std::string& title, const std::string& className, int32_t x, int32_t y,
                              int32_t width, int32_t height, bool visible)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.classes.count(className))
        return 0;

    auto window = std::make_shared<ToolWindow>();
    window->title = title;
    window->className = className;
    window->visible = visible;
    window->owner = std::this_thread::get_id();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const Uint32 flags = SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        window->sdlWindow = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
        if (!window->sdlWindow)
            return 0;
    }
    const WindowHandle handle = r.nextHandle++;
    r.windows[handle] = window;
    return handle;
}

void destroyToolWindow(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.windows.find(window);
    if (it == r.windows.end())
        return;
    // On a lost display SDL would wait for ever for the server's answer: the window stays to the
    // end of the process.
    if (it->second->sdlWindow && !displayConnectionLost())
        SDL_DestroyWindow(it->second->sdlWindow);
    r.windows.erase(it);
}

bool windowExists(WindowHandle window)
{
    return findWindow(window) != nullptr;
}

bool isWindowVisible(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    return w && w->visible;
}

void showWindow(WindowHandle window, bool show)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    if (!w)
        return;
    w->visible = show;
    if (w->sdlWindow && !displayConnectionLost()) {
        if (show)
            SDL_ShowWindow(w->sdlWindow);
        else
            SDL_HideWindow(w->sdlWindow);
    }
}

std::string windowTitle(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    return w ? w->title : std::string();
}

int64_t sendWindowMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowProc procedure = nullptr;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto w = findWindow(window);
        if (!w)
            return 0;
        procedure = r.classes[w->className].procedure;
    }
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

void pumpWindowMessages(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    if (!w || !w->sdlWindow || w->owner != std::this_thread::get_id())
        return;
    SDL_PumpEvents();
    const Uint32 id = SDL_GetWindowID(w->sdlWindow);
    std::vector<SDL_Event> others;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
        if (event.window.windowID != id) {
            others.push_back(event);
            continue;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            w->visible = false;
    }
    // Other windows' events stay for their owners.
    for (SDL_Event& other : others)
        SDL_PushEvent(&other);
}

void setWindowTitle(WindowHandle window, const std::string& title)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    if (!w)
        return;
    w->title = title;
    if (w->sdlWindow)
        SDL_SetWindowTitle(w->sdlWindow, title.c_str());
}

void sendDialogItemMessage(WindowHandle dialog, int32_t item, uint32_t message, uint64_t wParam, int64_t)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (!w)
        return;
    if (message == kMsgProgressSetPos)
        w->itemPositions[item] = int32_t(wParam);
}

std::optional<int32_t> dialogItemPosition(WindowHandle dialog, int32_t item)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (!w)
        return std::nullopt;
    const auto it = w->itemPositions.find(item);
    if (it == w->itemPositions.end())
        return std::nullopt;
    return it->second;
}

void setDialogMessageFilter(WindowHandle dialog, DialogMessageFilter filter)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (w)
        w->filter = std::move(filter);
}

bool dialogTakesMessage(WindowHandle dialog, const WindowMessage& message)
{
    DialogMessageFilter filter;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto w = findWindow(dialog);
        if (!w || !w->filter)
            return false;
        filter = w->filter;
    }
    return filter(message);
}

}  // namespace zq::platform
