// Tool windows and modeless dialogs: window classes, visibility, messages to dialog items and
// dialog-message filters.
#include "platform/window/toolwindow.h"

#include "platform/window/builtinglyphs.h"
#include "platform/window/displayconnection.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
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
    // Null when SDL video was not running at creation. Such a window still keeps its title,
    // visibility, items and filter, but nothing is drawn for it.
    SDL_Window* sdlWindow = nullptr;
    std::thread::id owner;  // the thread that made it; only it reads the display's events
    std::map<int32_t, int32_t> itemPositions;
    std::map<int32_t, std::string> itemTexts;
    // The position of the progress item last set; the face shows it as the bar.
    std::optional<int32_t> barPercent;
    DialogMessageFilter filter;
};

// One mutex guards the classes, the windows and the fields of each ToolWindow. It is recursive
// because the public functions hold it while they call findWindow(), which locks it again. Handles
// start at 1, as 0 is the answer of a failed creation.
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

// The shared pointer keeps the record alive even if the window is destroyed meanwhile. Its fields
// are still guarded by the registry mutex, so callers that read or change them take that mutex
// before calling.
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
    // Registering a name again replaces its entry. Existing windows of the class then use the new
    // procedure too, since sendWindowMessage() looks it up by name for each message.
    r.classes[className] = {procedure, style};
    return true;
}

bool isWindowClassRegistered(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.count(className) != 0;
}

// Answers 0 when the class is not registered or SDL cannot make its window. Without SDL video the
// creation still succeeds, with a record only. The calling thread becomes the owner, the one
// allowed to pump, draw and read pixels.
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
    // The handle is drawn only after SDL has succeeded, so a failed creation leaves no entry
    // behind. The counter only goes up, so a destroyed window's handle is not given to the next
    // one.
    const WindowHandle handle = r.nextHandle++;
    r.windows[handle] = window;
    return handle;
}

bool acquireToolWindowDisplay()
{
    // SDL counts the initialisations of a subsystem, so each successful call needs one
    // releaseToolWindowDisplay() to balance it.
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void releaseToolWindowDisplay()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
    // The record goes even when the SDL window has to stay, so the handle is unknown from here on.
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
    // Recorded before the display is considered, so isWindowVisible() follows the request even
    // without an SDL window or after the connection is lost.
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

// The procedure is looked up under the lock but called after its release, so it may take its time
// or call these functions without holding up other threads. An unknown window gives 0, which a
// procedure may answer as well.
int64_t sendWindowMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowProc procedure = nullptr;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto w = findWindow(window);
        if (!w)
            return 0;
        // The class is present: createToolWindow() demanded it, and classes are not removed.
        procedure = r.classes[w->className].procedure;
    }
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// Handles the window events of one window and returns without waiting. A call from a thread other
// than the owner does nothing.
void pumpWindowMessages(WindowHandle window)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    if (!w || !w->sdlWindow || w->owner != std::this_thread::get_id())
        return;
    SDL_PumpEvents();
    const Uint32 id = SDL_GetWindowID(w->sdlWindow);
    // Events of other windows are set aside until the loop is done. Pushed back at once, they
    // would be fetched again and the loop would not end.
    std::vector<SDL_Event> others;
    SDL_Event event;
    // Takes window events only, so keyboard, mouse and other events remain in SDL's queue.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
        if (event.window.windowID != id) {
            others.push_back(event);
            continue;
        }
        // A close request only clears the flag. The SDL window and the record remain until
        // destroyToolWindow(), and the program learns of the request through isWindowVisible().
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

namespace {

// The window's surface in the display's own memory. Left to itself SDL may back a window surface
// with a texture of an accelerated renderer: that loads the OpenGL driver for a grey rectangle, and
// as the video subsystem unloads the driver again at its end, the driver's allocations stay behind
// under addresses no module owns any more (the leak check's "<unknown module>"). The hint is read
// when the display's first window surface is made, so it is set around that call only.
SDL_Surface* plainWindowSurface(SDL_Window* window)
{
    const char* previous = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    // Copied because setting the hint may free the string that previous points to.
    const std::string saved = previous ? previous : "";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // A hint that was unset is reset rather than set to an empty string, which would count as a
    // value.
    if (previous)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, saved.c_str());
    else
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return surface;
}

// Takes a colour as 0xRRGGBB and gives the surface's own pixel value: 0x102030 is split into red
// 0x10, green 0x20 and blue 0x30.
Uint32 mapColour(const SDL_Surface* surface, uint32_t colour)
{
    return SDL_MapRGB(surface->format, Uint8(colour >> 16), Uint8((colour >> 8) & 0xFF), Uint8(colour & 0xFF));
}

// The window's face on the display: a grey area with the texts of the static items from the top
// and the progress item as a bar across the bottom (a position below 0 hides it).
void drawFace(const ToolWindow& window)
{
    // Redraws the whole face each time, so shortened texts and a shrunken bar leave no old pixels.
    // Callers check drawsHere() first and hold the registry mutex.
    SDL_Surface* surface = plainWindowSurface(window.sdlWindow);
    if (!surface)
        return;
    SDL_FillRect(surface, nullptr, mapColour(surface, kToolWindowFace));
    const Uint32 ink = mapColour(surface, kToolWindowText);
    int32_t line = 0;
    for (const auto& [item, text] : window.itemTexts) {
        const ItemRect place = textItemLine(line++);
        forEachTextPixel(text, place.x, place.y, [&](int32_t x, int32_t y) {
            // Keeps the left margin free on the right as well: on a surface 200 wide, ink stops at
            // x = 191. Text that is too long is cut, not wrapped.
            if (x < surface->w - place.x && y < surface->h) {
                SDL_Rect dot{x, y, 1, 1};
                SDL_FillRect(surface, &dot, ink);
            }
        });
    }
    const std::optional<int32_t> percent = window.barPercent;
    if (percent && *percent >= 0) {
        const ItemRect place = progressItemFrame(surface->w, surface->h);
        const SDL_Rect frame{place.x, place.y, place.width, place.height};
        SDL_FillRect(surface, &frame, mapColour(surface, kProgressFrame));
        // The bar lies one pixel inside the frame, and positions above 100 count as 100. A frame
        // 184 wide leaves 182 pixels, so position 50 gives 182 * 50 / 100 = 91.
        const SDL_Rect bar{frame.x + 1, frame.y + 1, std::max(0, frame.w - 2) * std::min(*percent, 100) / 100,
                           frame.h - 2};
        SDL_FillRect(surface, &bar, mapColour(surface, kProgressBar));
    }
    SDL_UpdateWindowSurface(window.sdlWindow);
}

// Whether this thread may draw on the window now.
bool drawsHere(const ToolWindow& window)
{
    return window.sdlWindow && window.owner == std::this_thread::get_id() && !displayConnectionLost();
}

}  // namespace

// Places the bar 8 pixels from the sides and the bottom, a fifth of the height but at least 4
// pixels tall. A 200 x 100 window gives x 8, y 72, width 184 and height 20; widths under 16 give
// 0.
ItemRect progressItemFrame(int32_t width, int32_t height)
{
    const int32_t margin = 8;
    const int32_t barHeight = std::max(4, height / 5);
    return ItemRect{margin, height - margin - barHeight, std::max(0, width - 2 * margin), barHeight};
}

ItemRect textItemLine(int32_t line)
{
    const int32_t margin = 8;
    const int32_t lineHeight = kGlyphRows + 4;
    return ItemRect{margin, margin + line * lineHeight, 0, lineHeight};
}

void sendDialogItemMessage(WindowHandle dialog, int32_t item, uint32_t message, uint64_t wParam, int64_t)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (!w)
        return;
    if (message == kMsgProgressSetPos) {
        // The narrowing keeps the low 32 bits, so a wParam of 0xFFFFFFFF is stored as -1 and hides
        // the bar. There is one bar per window, showing whichever item was set last.
        w->itemPositions[item] = int32_t(wParam);
        w->barPercent = int32_t(wParam);
        // Only the thread that made the window draws on it.
        if (drawsHere(*w))
            drawFace(*w);
    }
}

void setDialogItemText(WindowHandle dialog, int32_t item, const std::string& text)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (!w)
        return;
    // Text set from another thread is only stored; it appears when the owner's next change redraws
    // the face.
    w->itemTexts[item] = text;
    if (drawsHere(*w))
        drawFace(*w);
}

std::optional<std::string> dialogItemText(WindowHandle dialog, int32_t item)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    if (!w)
        return std::nullopt;
    const auto it = w->itemTexts.find(item);
    // An item that was never set gives nothing, while one set to an empty text gives that empty
    // string.
    if (it == w->itemTexts.end())
        return std::nullopt;
    return it->second;
}

// Reads a pixel back from the window's surface, not from the screen, as 0xRRGGBB. Gives nothing
// outside the surface, without an SDL window or on a thread other than the owner.
std::optional<uint32_t> toolWindowPixel(WindowHandle window, int32_t x, int32_t y)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(window);
    if (!w || !w->sdlWindow || w->owner != std::this_thread::get_id())
        return std::nullopt;
    SDL_Surface* surface = plainWindowSurface(w->sdlWindow);
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return std::nullopt;
    uint32_t value = 0;
    // Rows are pitch bytes apart, which can be more than width times pixel size.
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
    // Copies only the bytes of this pixel, at most four, so the last pixel of a row is not read
    // past its end and alignment does not matter.
    std::memcpy(&value, row + size_t(x) * surface->format->BytesPerPixel,
                std::min<size_t>(sizeof value, surface->format->BytesPerPixel));
    Uint8 red = 0, green = 0, blue = 0;
    SDL_GetRGB(value, surface->format, &red, &green, &blue);
    return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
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
    // Gives the position as it was set, without the bar's limits: 150 comes back as 150 although
    // the bar is drawn full.
    return it->second;
}

void setDialogMessageFilter(WindowHandle dialog, DialogMessageFilter filter)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto w = findWindow(dialog);
    // An empty filter removes the current one, after which dialogTakesMessage() answers false.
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
        // Copied so that it can run after the lock is released. The filter may then replace itself
        // or destroy the dialog while the copy is still running.
        filter = w->filter;
    }
    return filter(message);
}

}  // namespace zq::platform
