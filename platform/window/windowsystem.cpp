// The window system over SDL2: windows and their procedures, SDL events turned into window
// messages, key state, cursor and the message loop's calls.
#include "platform/window/windowsystem.h"

#include "platform/input/sdlkeys.h"
#include "platform/input/virtualkeys.h"
#include "platform/process/termination.h"
#include "platform/window/displayconnection.h"
#include "platform/window/winmsg.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace zq::platform {

namespace {

// Events read from SDL become messages in m_queue, and the program's loop takes them out and hands
// them to the class procedure of their window. pumpEvents drains SDL, and handleEvent finds the
// window by its SDL id and passes the event to a handler, which updates the key table m_keys where
// needed and posts messages. peekMessage pumps and takes one message, translateMessage adds the
// characters of a key-down, and dispatchMessage calls the procedure. init has to succeed before
// createWindow works, and g_current holds the one running system, so a second init fails until the
// first shuts down.
std::atomic<WindowSystem*> g_current{nullptr};

// A user move or resize counts as ended when no move or size event came for this long.
constexpr uint32_t kSizeMoveQuietMs = 250;
// How many key-downs keep their characters for translateMessage.
constexpr size_t kPendingTextLimit = 64;

// The cast holds only when the pointer is the address of a whole SDL_Event, as pumpEvents passes
// it, and not of one of its members.
const SDL_Event& sdlEvent(const void* event)
{
    return *static_cast<const SDL_Event*>(event);
}

// The game's 8-bit characters of a UTF-8 text: code points up to 255 as they are, others as '?'.
std::string latin1FromUtf8(const char* text)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // The lead byte tells how many bytes follow and gives the top bits. For C3 A9, C3 leaves 3
        // with one byte to come, and (3 << 6) | 0x29 is 0xE9, which is kept as one character; E2
        // 82 AC gives 0x20AC and becomes '?'.
        uint32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0) {
            cp &= 0x07;
            extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            extra = 1;
        }
        ++p;
        // A text cut off inside a character ends the loop at the terminating zero, which is no
        // continuation byte, so nothing is read past the end.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        out += cp <= 0xFF ? char(cp) : '?';
    }
    return out;
}

// The sided code of a modifier key for the key-state table; 0 for other keys.
int32_t sidedModifier(SDL_Scancode sc)
{
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
    }
}

}  // namespace

// One entry of m_windows, reached from outside through its handle. Pointers to it end with
// destroyWindow, which any procedure may call, so code that sends a message must look the window
// up again before using it further.
struct WindowSystem::Window {
    WindowHandle handle = 0;
    SDL_Window* sdl = nullptr;
    // Points at the entry in m_classes, not at a copy: registering the name again changes the
    // procedure and style of windows that already exist.
    const WindowClass* windowClass = nullptr;
    // The bits as last passed to setStyle. getStyle takes visible, minimized and maximized from
    // SDL instead, since the user can change those.
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // The size last set by the program: a resize to it is not a user's size move.
    ClientSize expectedSize;
    // True between posting WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE, which keeps the two paired.
    bool inSizeMove = false;
    uint32_t lastSizeMoveMs = 0;
    ClientSize lastSize;
};

WindowSystem::WindowSystem() = default;

WindowSystem::~WindowSystem()
{
    // Runs while the members still exist, so the procedures that receive WM_DESTROY can still call
    // into this object.
    shutdown();
}

bool WindowSystem::init()
{
    if (m_ready)
        return true;
    WindowSystem* expected = nullptr;
    // The slot is claimed before SDL starts, so a second system fails here without touching the
    // video subsystem. The failure path below gives the slot back, and init can be tried again.
    if (!g_current.compare_exchange_strong(expected, this)) {
        std::fprintf(stderr, "WindowSystem::init: another window system is running\n");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "WindowSystem::init: %s\n", SDL_GetError());
        g_current.store(nullptr);
        return false;
    }
    m_sdlStarted = true;
    m_ready = true;
    // Typed characters arrive as SDL_TEXTINPUT events (through the keyboard layout and any input
    // method) only while text input is on; the console and the GUI take typing at any time.
    SDL_StartTextInput();
    // Starts from a table with no key down and the keyboard's real Num Lock state, then publishes
    // it as the table that keyState() returns.
    m_keys.releaseAll();
    m_keys.setNumLock((SDL_GetModState() & KMOD_NUM) != 0);
    setKeyState(&m_keys);
    return true;
}

void WindowSystem::shutdown()
{
    if (!m_ready)
        return;
    // Takes the first entry afresh each time, because a procedure answering WM_DESTROY may destroy
    // further windows and would invalidate a running iterator.
    while (!m_windows.empty())
        destroyWindow(m_windows.begin()->first);
    m_queue.clear();
    m_pendingText.clear();
    // Another table may have been installed since init; only our own is taken back, so that no
    // pointer to m_keys outlives this object.
    if (&keyState() == &m_keys)
        setKeyState(nullptr);
    // With the display lost, SDL's video subsystem is left to the end of the process, like the
    // windows in destroyWindow.
    if (m_sdlStarted && !displayConnectionLost()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_sdlStarted = false;
    }
    m_ready = false;
    m_endRequestPosted = false;
    m_clipOn = false;
    m_cursorCounter = 0;
    g_current.store(nullptr);
}

std::string WindowSystem::videoDriver() const
{
    // SDL answers null when no driver is running, and a std::string must not be built from null.
    const char* name = m_ready ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

WindowSystem* WindowSystem::current()
{
    return g_current.load();
}

uint32_t WindowSystem::nowMs() const
{
    // The same clock as the timestamps of SDL events, so posted messages and translated events
    // carry comparable times. It wraps around after about 49 days.
    return SDL_GetTicks();
}

// ---- windows ----

bool WindowSystem::registerClass(const WindowClass& windowClass)
{
    // Refusing a null procedure here is what lets sendMessage call it without a check.
    if (windowClass.name.empty() || !windowClass.proc)
        return false;
    m_classes[windowClass.name] = windowClass;
    return true;
}

WindowSystem::Window* WindowSystem::find(WindowHandle window) const
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

WindowSystem::Window* WindowSystem::findBySdlId(uint32_t sdlId) const
{
    // Answers null for an SDL window made outside this object; pumpEvents uses that to tell
    // foreign window events from its own.
    for (const auto& [handle, window] : m_windows) {
        if (SDL_GetWindowID(window->sdl) == sdlId)
            return window.get();
    }
    return nullptr;
}

WindowHandle WindowSystem::createWindow(const WindowCreateInfo& info)
{
    if (!m_ready)
        return 0;
    const auto cls = m_classes.find(info.className);
    if (cls == m_classes.end())
        return 0;

    // Created hidden so that the procedure has handled WM_CREATE and its first WM_SIZE before
    // anything appears on the screen.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (info.exStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_UTILITY;
    SDL_Window* sdl = nullptr;
    // When no OpenGL window can be made, a plain one is tried next, so a valid handle does not
    // promise OpenGL; hasOpenGl tells which one it became.
    if (info.openGl)
        sdl = SDL_CreateWindow(info.title.c_str(), info.x, info.y, info.width, info.height, flags | SDL_WINDOW_OPENGL);
    if (!sdl)
        sdl = SDL_CreateWindow(info.title.c_str(), info.x, info.y, info.width, info.height, flags);
    if (!sdl) {
        std::fprintf(stderr, "WindowSystem::createWindow: %s\n", SDL_GetError());
        return 0;
    }

    // A lost display ends the program in order instead of inside Xlib.
    watchDisplayConnection(sdl);

    auto window = std::make_unique<Window>();
    window->handle = m_nextHandle++;
    window->sdl = sdl;
    window->windowClass = &cls->second;
    window->exStyle = info.exStyle;
    window->expectedSize = {info.width, info.height};
    window->lastSize = {info.width, info.height};
    const WindowHandle handle = window->handle;
    // The entry must be in the map before the first message, since setStyle and sendMessage find
    // the window by its handle.
    m_windows[handle] = std::move(window);

    // setStyle would show the window at once if the visible bit were passed, so the bit is held
    // back until the end.
    setStyle(handle, info.style & ~WS_VISIBLE);
    sendMessage(handle, WM_CREATE, 0, 0);
    // The procedure may destroy its own window while handling WM_CREATE; the caller then gets 0
    // instead of a dead handle.
    if (!isWindow(handle))
        return 0;
    sendMessage(handle, WM_SIZE, SIZE_RESTORED, makeLParam(info.width, info.height));
    // Adds to the current style rather than to info.style, so that changes the procedure made to
    // it during the two messages are kept.
    if (info.style & WS_VISIBLE)
        setStyle(handle, getStyle(handle) | WS_VISIBLE);
    return handle;
}

bool WindowSystem::destroyWindow(WindowHandle handle)
{
    Window* window = find(handle);
    if (!window)
        return false;
    // Sent while the handle is still valid, so the procedure can still ask for the title, size or
    // SDL window.
    sendMessage(handle, WM_DESTROY, 0, 0);
    // The procedure may have destroyed it already.
    window = find(handle);
    if (!window)
        return true;
    // Erasing the entry frees the Window, so the SDL pointer is saved first. The entry and its
    // queued messages go before the SDL window, so that no handle leads to a destroyed one.
    SDL_Window* sdl = window->sdl;
    m_windows.erase(handle);
    m_queue.removeWindow(handle);
    // SDL waits for the X server's answer to a hidden or destroyed window, for ever on a lost
    // connection: such a window is left to the end of the process.
    if (!displayConnectionLost())
        SDL_DestroyWindow(sdl);
    return true;
}

bool WindowSystem::isWindow(WindowHandle window) const
{
    return find(window) != nullptr;
}

WindowHandle WindowSystem::mainWindow() const
{
    return m_windows.empty() ? 0 : m_windows.begin()->first;
}

void* WindowSystem::sdlWindow(WindowHandle handle) const
{
    const Window* window = find(handle);
    return window ? window->sdl : nullptr;
}

bool WindowSystem::hasOpenGl(WindowHandle handle) const
{
    const Window* window = find(handle);
    // Asks SDL for the flag because createWindow may have fallen back to a window without OpenGL.
    return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL) != 0;
}

// ---- messages ----

void WindowSystem::post(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time,
                        uint32_t inputSerial)
{
    WindowMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    m.inputSerial = inputSerial;
    m_queue.post(m);
}

void WindowSystem::postMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    post(window, message, wParam, lParam, nowMs());
}

int64_t WindowSystem::sendMessage(WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // Calls the procedure directly, past the queue, and answers 0 for an unknown handle. The
    // window is not touched after the call because the procedure may have destroyed it.
    const Window* window = find(handle);
    if (!window)
        return 0;
    return window->windowClass->proc(handle, message, wParam, lParam);
}

void WindowSystem::postQuitMessage(int32_t exitCode)
{
    // The message belongs to no window. The exit code is sign-extended, so -1 becomes all one bits
    // and a cast of wParam back to int32_t gives -1 again.
    post(0, WM_QUIT, uint64_t(int64_t(exitCode)), 0, nowMs());
}

bool WindowSystem::peekMessage(WindowMessage& out, uint32_t first, uint32_t last)
{
    // SDL is read on every call, even when messages already wait. Nothing here blocks, so a loop
    // without messages keeps running.
    pumpEvents();
    return m_queue.take(out, first, last);
}

int64_t WindowSystem::dispatchMessage(const WindowMessage& message)
{
    return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

bool WindowSystem::translateMessage(const WindowMessage& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    const uint32_t charMessage = message.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    const int32_t key = int32_t(message.wParam);

    std::string chars;
    for (auto it = m_pendingText.begin(); it != m_pendingText.end(); ++it) {
        // handleText filed the text under the serial of its key-down. It is taken out on first
        // use, so translating a message twice does not type its text twice; serial 0 marks a
        // message without such text.
        if (it->first == message.inputSerial && message.inputSerial != 0) {
            chars = std::move(it->second);
            m_pendingText.erase(it);
            break;
        }
    }
    // Keys for which SDL sends no text get their control character here: Ctrl+C gives 'C' - 'A' +
    // 1 = 3, and Enter, Tab, Backspace and Escape use their own key code. Ctrl together with Alt
    // is left out, because on many layouts that pair types ordinary characters.
    if (chars.empty()) {
        const bool ctrl = m_keys.isHeld(VK_CONTROL) && !m_keys.isHeld(VK_MENU);
        if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)
            chars = char(key);
        else if (ctrl && key >= 'A' && key <= 'Z')
            chars = char(key - 'A' + 1);
    }
    // The characters come before the keys that followed this one (a line's Enter after its
    // last letter).
    const int64_t lParam = message.lParam & ~(kKeyPreviousDown | kKeyTransitionUp);
    // Read as unsigned, so that 0xE9 goes out as 233; a signed char would be extended to a huge
    // wParam.
    for (unsigned char c : chars) {
        WindowMessage m;
        m.window = message.window;
        m.message = charMessage;
        m.wParam = c;
        m.lParam = lParam;
        m.time = message.time;
        m_queue.postAhead(m);
    }
    return !chars.empty();
}

int64_t WindowSystem::defWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t)
{
    // A procedure that wants to ask first or stay open must answer WM_CLOSE itself, because the
    // default destroys the window at once.
    if (message == WM_CLOSE) {
        destroyWindow(window);
        return 0;
    }
    // handleKey sends F4 as a system key only with Alt held and Ctrl not. The close is posted, not
    // carried out here, so that the window's own procedure gets to see it.
    if (message == WM_SYSKEYDOWN && int32_t(wParam) == VK_F4)
        postMessage(window, WM_CLOSE, 0, 0);
    return 0;
}

void WindowSystem::invalidate(WindowHandle window)
{
    // At most one WM_PAINT waits per window when posted from here, so a burst of expose events
    // costs a single repaint.
    if (isWindow(window) && !m_queue.contains(window, WM_PAINT))
        postMessage(window, WM_PAINT, 0, 0);
}

void WindowSystem::pumpEvents()
{
    if (!m_ready)
        return;
    // Once the display is gone there is nothing to read from it.
    if (!checkDisplayConnection()) {
        SDL_Event event;
        std::vector<SDL_Event> foreign;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_WINDOWEVENT && !findBySdlId(event.window.windowID)) {
                // Set aside until the loop is done: pushed back at once, the same event would be
                // polled again and the loop would never end.
                foreign.push_back(event);
                continue;
            }
            handleEvent(&event);
        }
        // Window events of windows made elsewhere stay for their owner.
        for (SDL_Event& other : foreign)
            SDL_PushEvent(&other);
        // Checked on each pump, not on an event, because the end of a move shows only by the
        // silence after it.
        checkSizeMoveEnd(nowMs());
    }
    // Stands outside the display check so that a lost display still leads to a close message.
    postEndRequest();
}

void WindowSystem::postEndRequest()
{
    // A lost display or a request to end the program (SIGINT, SIGTERM, SIGHUP) closes the main
    // window, once; its procedure tells the two apart through displayConnectionLost().
    if (m_endRequestPosted || (!checkDisplayConnection() && !terminationRequested()))
        return;
    const WindowHandle main = mainWindow();
    // Without a window the flag stays unset, so the request is tried again on the next pump.
    if (!main)
        return;
    // The cause of the request persists, so without this flag each pump would post a new WM_CLOSE
    // after the last one was taken.
    m_endRequestPosted = true;
    if (!m_queue.contains(main, WM_CLOSE))
        post(main, WM_CLOSE, 0, 0, nowMs());
}

void WindowSystem::handleEvent(const void* data)
{
    const SDL_Event& e = sdlEvent(data);
    switch (e.type) {
    case SDL_QUIT: {
        const WindowHandle main = mainWindow();
        // Closing the last window makes SDL send both a window close event and SDL_QUIT; the check
        // merges them into one WM_CLOSE.
        if (main && !m_queue.contains(main, WM_CLOSE))
            post(main, WM_CLOSE, 0, 0, e.quit.timestamp);
        return;
    }
    case SDL_TEXTINPUT:
        // Handled before the window lookup, since text normally goes to the last key-down and not
        // to a window.
        handleText(data);
        return;
    default:
        break;
    }

    uint32_t windowId = 0;
    switch (e.type) {
    case SDL_WINDOWEVENT: windowId = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: windowId = e.key.windowID; break;
    case SDL_MOUSEMOTION: windowId = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: windowId = e.button.windowID; break;
    case SDL_MOUSEWHEEL: windowId = e.wheel.windowID; break;
    default: return;
    }
    Window* window = findBySdlId(windowId);
    if (!window) {
        // Keyboard events without a focused window still go to the main window.
        if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !m_windows.empty())
            window = m_windows.begin()->second.get();
        else
            return;
    }

    switch (e.type) {
    case SDL_WINDOWEVENT: handleWindowEvent(*window, data); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(*window, data); break;
    case SDL_MOUSEMOTION: handleMouseMotion(*window, data); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: handleMouseButton(*window, data); break;
    case SDL_MOUSEWHEEL: handleWheel(*window, data); break;
    default: break;
    }
}

void WindowSystem::handleWindowEvent(Window& window, const void* data)
{
    const SDL_WindowEvent& e = sdlEvent(data).window;
    const WindowHandle h = window.handle;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (!m_queue.contains(h, WM_CLOSE))
            post(h, WM_CLOSE, 0, 0, e.timestamp);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        invalidate(h);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL sends this event for size changes by the program and by the user alike, so it is the
        // one that reports WM_SIZE. The resized event below serves only to track a user's drag.
        window.lastSize = {e.data1, e.data2};
        post(h, WM_SIZE, (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED,
             makeLParam(e.data1, e.data2), e.timestamp);
        break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MOVED: {
        // After setWindowPos to 800 x 600, a resize event with 800 x 600 is the program's own and
        // starts no size move. A move event is not matched this way and counts as the user's
        // unless the window is maximized.
        const bool ours = e.event == SDL_WINDOWEVENT_RESIZED && e.data1 == window.expectedSize.width &&
                          e.data2 == window.expectedSize.height;
        const bool maximized = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_MAXIMIZED) != 0;
        if (e.event == SDL_WINDOWEVENT_MOVED)
            post(h, WM_MOVE, 0, makeLParam(e.data1, e.data2), e.timestamp);
        if (ours || maximized)
            break;
        // Only the first event of a drag posts the start; those after it just push the quiet
        // period further out.
        if (!window.inSizeMove) {
            window.inSizeMove = true;
            post(h, WM_ENTERSIZEMOVE, 0, 0, e.timestamp);
        }
        // Takes the time of reading, not the event's timestamp, so that an event read late does
        // not look as if the drag had already been quiet.
        window.lastSizeMoveMs = nowMs();
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        post(h, WM_SIZE, SIZE_MINIMIZED, 0, e.timestamp);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
        int w = 0, hgt = 0;
        // This event carries no size, so the current one is asked from SDL.
        SDL_GetWindowSize(window.sdl, &w, &hgt);
        post(h, WM_SIZE, SIZE_MAXIMIZED, makeLParam(w, hgt), e.timestamp);
        break;
    }
    case SDL_WINDOWEVENT_RESTORED: {
        int w = 0, hgt = 0;
        SDL_GetWindowSize(window.sdl, &w, &hgt);
        post(h, WM_SIZE, SIZE_RESTORED, makeLParam(w, hgt), e.timestamp);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        post(h, WM_ACTIVATEAPP, 1, 0, e.timestamp);
        post(h, WM_ACTIVATE, WA_ACTIVE, 0, e.timestamp);
        post(h, WM_SETFOCUS, 0, 0, e.timestamp);
        // The clip rectangle is relative to the window for SDL, so it is worked out again from the
        // window's present position.
        applyClip();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The releases of keys still held will go to another program, and without this they would
        // count as held for ever.
        m_keys.releaseAll();
        post(h, WM_KILLFOCUS, 0, 0, e.timestamp);
        post(h, WM_ACTIVATE, WA_INACTIVE, 0, e.timestamp);
        post(h, WM_ACTIVATEAPP, 0, 0, e.timestamp);
        break;
    case SDL_WINDOWEVENT_ENTER:
        post(h, WM_SETCURSOR, h, makeLParam(int32_t(HTCLIENT), int32_t(WM_MOUSEMOVE)), e.timestamp);
        break;
    default:
        break;
    }
}

void WindowSystem::checkSizeMoveEnd(uint32_t now)
{
    for (auto& [handle, window] : m_windows) {
        // The unsigned difference survives the clock's wrap: a last event 100 ms before it and a
        // check 150 ms after it give 250, which ends the move. Posting only queues, so no
        // procedure can change m_windows during this loop.
        if (window->inSizeMove && now - window->lastSizeMoveMs >= kSizeMoveQuietMs) {
            window->inSizeMove = false;
            post(handle, WM_EXITSIZEMOVE, 0, 0, now);
        }
    }
}

void WindowSystem::handleKey(Window& window, const void* data)
{
    const SDL_KeyboardEvent& e = sdlEvent(data).key;
    const bool down = e.type == SDL_KEYDOWN;
    m_keys.setNumLock((e.keysym.mod & KMOD_NUM) != 0);

    VirtualKey vk = virtualKeyFromSdl(e.keysym.scancode, e.keysym.sym, e.keysym.mod);
    const int32_t sided = sidedModifier(e.keysym.scancode);
    const size_t scancode = size_t(e.keysym.scancode);
    if (scancode < kScancodeCount) {
        // A release reports the code its press had. The translation is given the modifiers, which
        // may change while the key is down, and a different code on release would leave the first
        // one held in the table.
        int32_t& held = m_heldCodes[scancode];
        if (!down && held)
            vk.code = held;
        held = down ? vk.code : 0;
    }

    // Alt counts when it is held with this event (a release of Alt still counts as with Alt).
    const bool altBefore = m_keys.isHeld(VK_MENU);
    if (sided)
        m_keys.setSidedModifier(sided, down);
    else if (vk.code)
        m_keys.setKey(vk.code, down);
    // Keys without a code send no message and take no serial, so following text stays with the
    // previous key-down.
    if (!vk.code)
        return;

    const bool alt = down ? m_keys.isHeld(VK_MENU) : altBefore;
    const bool ctrl = m_keys.isHeld(VK_CONTROL);
    // Alt makes a system key, but not with Ctrl, which keeps such combinations as ordinary keys;
    // F10 is one even alone.
    const bool system = (alt && !ctrl) || vk.code == VK_F10;

    // The low bits hold a repeat count of 1. A first press has no previous-down flag, an automatic
    // repeat has it, and a release has it together with the transition flag.
    int64_t lParam = 1;
    if (vk.extended)
        lParam |= kKeyExtended;
    if (alt)
        lParam |= kKeyAltContext;
    if (!down || e.repeat)
        lParam |= kKeyPreviousDown;
    if (!down)
        lParam |= kKeyTransitionUp;

    uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;

    uint32_t serial = 0;
    if (down) {
        // The serial joins this key-down to the text event that follows it. It skips 0 on
        // wrapping, because 0 means no text.
        serial = m_nextInputSerial++;
        if (m_nextInputSerial == 0)
            m_nextInputSerial = 1;
        m_lastKeyDownSerial = serial;
    }
    post(window.handle, message, uint64_t(vk.code), lParam, e.timestamp, serial);
}

void WindowSystem::handleText(const void* data)
{
    const SDL_TextInputEvent& e = sdlEvent(data).text;
    const std::string chars = latin1FromUtf8(e.text);
    if (chars.empty())
        return;
    if (m_lastKeyDownSerial != 0) {
        // The characters of the key-down just queued; translateMessage posts them.
        for (auto& [serial, text] : m_pendingText) {
            // One key-down can bring several text events; they are joined in the order they came.
            if (serial == m_lastKeyDownSerial) {
                text += chars;
                return;
            }
        }
        m_pendingText.emplace_back(m_lastKeyDownSerial, chars);
        // Entries leave when their key-down is translated. A loop that does not translate would
        // pile them up, so the oldest is dropped once a 65th is added.
        while (m_pendingText.size() > kPendingTextLimit)
            m_pendingText.pop_front();
        return;
    }
    // Text without a key (an input method): the characters come as they are.
    const Window* window = findBySdlId(e.windowID);
    // Falls back to the main window when the event names none of ours. The lParam of 1 is a repeat
    // count of one.
    const WindowHandle h = window ? window->handle : mainWindow();
    for (unsigned char c : chars)
        post(h, WM_CHAR, c, 1, e.timestamp);
}

// Reads the table as it stands now, so a handler has to record its own button before asking for
// the flags.
uint64_t WindowSystem::mouseKeyFlags() const
{
    uint64_t flags = 0;
    if (m_keys.isHeld(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (m_keys.isHeld(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (m_keys.isHeld(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (m_keys.isHeld(VK_XBUTTON1))
        flags |= MK_XBUTTON1;
    if (m_keys.isHeld(VK_XBUTTON2))
        flags |= MK_XBUTTON2;
    if (m_keys.isHeld(VK_SHIFT))
        flags |= MK_SHIFT;
    if (m_keys.isHeld(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void WindowSystem::handleMouseMotion(Window& window, const void* data)
{
    const SDL_MouseMotionEvent& e = sdlEvent(data).motion;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window.sdl, &wx, &wy);
    // The event's position is relative to the window, while the table keeps screen positions: with
    // the window at (100, 50), a motion to (10, 20) is stored as (110, 70). The message itself
    // keeps (10, 20).
    m_keys.setCursorPos(wx + e.x, wy + e.y);
    // Text that arrives after a mouse event is no longer filed under an older key-down, whose
    // message may have been translated already; handleText posts it directly.
    m_lastKeyDownSerial = 0;
    post(window.handle, WM_MOUSEMOVE, mouseKeyFlags(), makeLParam(e.x, e.y), e.timestamp);
}

void WindowSystem::handleMouseButton(Window& window, const void* data)
{
    const SDL_MouseButtonEvent& e = sdlEvent(data).button;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    int32_t key = 0;
    uint32_t downMessage = 0;
    uint64_t xButton = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT: key = VK_LBUTTON; downMessage = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: key = VK_RBUTTON; downMessage = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: key = VK_MBUTTON; downMessage = WM_MBUTTONDOWN; break;
    case SDL_BUTTON_X1: key = VK_XBUTTON1; downMessage = WM_XBUTTONDOWN; xButton = 1; break;
    case SDL_BUTTON_X2: key = VK_XBUTTON2; downMessage = WM_XBUTTONDOWN; xButton = 2; break;
    default: return;
    }
    // Set before the flags are built, so a press includes its own button in wParam and a release
    // does not.
    m_keys.setKey(key, down);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window.sdl, &wx, &wy);
    m_keys.setCursorPos(wx + e.x, wy + e.y);
    m_lastKeyDownSerial = 0;

    // down, up, double click follow each other in the message numbers.
    uint32_t message = down ? downMessage : downMessage + 1;
    const bool doubleClicks = (window.windowClass->style & CS_DBLCLKS) != 0;
    // SDL counts clicks on without end, so every second one is the double click: 1 down, 2 double,
    // 3 down, 4 double. Classes without CS_DBLCLKS get plain downs.
    if (down && doubleClicks && e.clicks >= 2 && e.clicks % 2 == 0)
        message = downMessage + 2;
    // The number of an X button goes into the high word: the second one adds 2 << 16 = 0x20000.
    post(window.handle, message, mouseKeyFlags() | (xButton << 16), makeLParam(e.x, e.y), e.timestamp);
}

void WindowSystem::handleWheel(Window& window, const void* data)
{
    const SDL_MouseWheelEvent& e = sdlEvent(data).wheel;
    // SDL marks events whose direction is turned round; the sign turns them back.
    const int32_t sign = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    // Wheel messages carry the last known screen position of the cursor, unlike the other mouse
    // messages, whose position is relative to the window.
    const CursorPos cursor = m_keys.cursorPos();
    const int64_t at = makeLParam(cursor.x, cursor.y);
    m_lastKeyDownSerial = 0;
    if (e.y != 0) {
        const int32_t delta = sign * e.y * WHEEL_DELTA;
        // The 16-bit cast keeps a negative delta inside the high word: one notch back is -120, or
        // 0xFF88, and the word becomes 0xFF880000 without spilling into the bits above.
        post(window.handle, WM_MOUSEWHEEL, (uint64_t(uint16_t(delta)) << 16) | mouseKeyFlags(), at, e.timestamp);
    }
    if (e.x != 0) {
        const int32_t delta = sign * e.x * WHEEL_DELTA;
        post(window.handle, WM_MOUSEHWHEEL, (uint64_t(uint16_t(delta)) << 16) | mouseKeyFlags(), at, e.timestamp);
    }
}

// ---- window state ----

bool WindowSystem::setTitle(WindowHandle handle, const std::string& title)
{
    Window* window = find(handle);
    if (!window)
        return false;
    SDL_SetWindowTitle(window->sdl, title.c_str());
    return true;
}

std::string WindowSystem::getTitle(WindowHandle handle) const
{
    const Window* window = find(handle);
    return window ? SDL_GetWindowTitle(window->sdl) : "";
}

uint32_t WindowSystem::getStyle(WindowHandle handle) const
{
    const Window* window = find(handle);
    if (!window)
        return 0;
    const uint32_t flags = SDL_GetWindowFlags(window->sdl);
    // The three state bits stored in style may be out of date, so they are cleared and set again
    // from what SDL reports.
    uint32_t style = window->style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (flags & SDL_WINDOW_SHOWN)
        style |= WS_VISIBLE;
    if (flags & SDL_WINDOW_MINIMIZED)
        style |= WS_MINIMIZE;
    if (flags & SDL_WINDOW_MAXIMIZED)
        style |= WS_MAXIMIZE;
    return style;
}

bool WindowSystem::setStyle(WindowHandle handle, uint32_t style)
{
    Window* window = find(handle);
    if (!window)
        return false;
    window->style = style;
    // Any of the three styles gives the window its frame, but only WS_THICKFRAME lets the user
    // resize it.
    const bool framed = (style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME)) != 0;
    SDL_SetWindowBordered(window->sdl, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    const bool shown = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    // Showing or hiding can wait for ever on a lost display. The style is already stored, so the
    // call still counts as done.
    if (displayConnectionLost())
        return true;
    if ((style & WS_VISIBLE) && !shown)
        SDL_ShowWindow(window->sdl);
    else if (!(style & WS_VISIBLE) && shown)
        SDL_HideWindow(window->sdl);
    return true;
}

bool WindowSystem::setWindowPos(WindowHandle handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t flags)
{
    Window* window = find(handle);
    if (!window)
        return false;
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(window->sdl, x, y);
    if (!(flags & SWP_NOSIZE) && width > 0 && height > 0) {
        // Recorded before SDL is asked, so that the resize event that follows is recognised as the
        // program's own. A width or height of 0 or less leaves the size alone, and the call still
        // answers true.
        window->expectedSize = {width, height};
        SDL_SetWindowSize(window->sdl, width, height);
    }
    return true;
}

ClientSize WindowSystem::getClientSize(WindowHandle handle) const
{
    const Window* window = find(handle);
    ClientSize size;
    if (window)
        SDL_GetWindowSize(window->sdl, &size.width, &size.height);
    return size;
}

bool WindowSystem::getWindowPosition(WindowHandle handle, int32_t& x, int32_t& y) const
{
    const Window* window = find(handle);
    if (!window)
        return false;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    return true;
}

bool WindowSystem::showWindow(WindowHandle handle, int32_t command)
{
    Window* window = find(handle);
    // The answer tells whether the command was carried out, not whether the window was visible
    // before.
    if (!window || displayConnectionLost())
        return false;
    switch (command) {
    case SW_HIDE: SDL_HideWindow(window->sdl); break;
    case SW_MINIMIZE: SDL_MinimizeWindow(window->sdl); break;
    // The window may still be hidden from its creation, so it is shown before it is maximized or
    // restored.
    case SW_MAXIMIZE: SDL_ShowWindow(window->sdl); SDL_MaximizeWindow(window->sdl); break;
    case SW_RESTORE: SDL_ShowWindow(window->sdl); SDL_RestoreWindow(window->sdl); break;
    default: SDL_ShowWindow(window->sdl); break;
    }
    return true;
}

bool WindowSystem::setFullscreen(WindowHandle handle, bool fullscreen)
{
    Window* window = find(handle);
    if (!window)
        return false;
    return SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

int32_t WindowSystem::systemMetric(int32_t index) const
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        SDL_DisplayMode mode{};
        // Gives the desktop's size on the first display, also while a fullscreen window has
        // switched the mode; 0 before init.
        if (!m_ready || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return index == SM_CXSCREEN ? mode.w : mode.h;
    }
    default:
        // Frames and menu bars belong to the window manager: the client area is the window.
        return 0;
    }
}

// ---- cursor ----

void WindowSystem::clipCursor(const ScreenRect* rect)
{
    // Null lifts the limit. Without a main window the rectangle is only remembered, and it takes
    // effect when a window gains the focus.
    m_clipOn = rect != nullptr;
    if (rect)
        m_clip = *rect;
    applyClip();
}

bool WindowSystem::getClipCursor(ScreenRect& rect) const
{
    if (!m_clipOn)
        return false;
    rect = m_clip;
    return true;
}

void WindowSystem::applyClip()
{
    Window* window = find(mainWindow());
    if (!window)
        return;
    if (!m_clipOn) {
        SDL_SetWindowMouseRect(window->sdl, nullptr);
        return;
    }
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdl, &wx, &wy);
    // Turns screen edges into a position and size within the window: with the window at (100, 50),
    // the edges 100, 50, 740, 530 become 0, 0, 640, 480.
    const SDL_Rect r{m_clip.left - wx, m_clip.top - wy, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top};
    SDL_SetWindowMouseRect(window->sdl, &r);
}

void WindowSystem::setCursorPos(int32_t x, int32_t y)
{
    if (m_clipOn) {
        // The right and bottom edges lie outside the rectangle, so with a right edge of 740 the
        // furthest x is 739.
        x = std::max(m_clip.left, std::min(x, m_clip.right - 1));
        y = std::max(m_clip.top, std::min(y, m_clip.bottom - 1));
    }
    // Stored at once, so that a reader sees the new position without waiting for the motion event
    // of the warp.
    m_keys.setCursorPos(x, y);
    Window* window = find(mainWindow());
    if (window) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window->sdl, &wx, &wy);
        SDL_WarpMouseInWindow(window->sdl, x - wx, y - wy);
    } else if (m_ready) {
        SDL_WarpMouseGlobal(x, y);
    }
}

void WindowSystem::hideCursor()
{
    // Leaves the counter alone, so the next showCursor decides again by the count.
    if (m_ready)
        SDL_ShowCursor(SDL_DISABLE);
}

int32_t WindowSystem::showCursor(bool show)
{
    // Calls are counted, and the cursor shows while the count is 0 or more: from 0, two hides give
    // -2, and it takes two shows to bring it back.
    m_cursorCounter += show ? 1 : -1;
    if (m_ready)
        SDL_ShowCursor(m_cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return m_cursorCounter;
}

}  // namespace zq::platform
