#pragma once
// The window system over SDL2: window classes and windows with a window procedure, a message
// queue fed by SDL events (keeping the Win32 message numbers, virtual-key codes and parameter
// layouts), the key-state table the game polls, cursor clip, warp and visibility, and the
// windows of the tool-window module are left for it.
//
// A window's client area is its SDL size; the window manager adds the frame, so the frame and
// menu-bar metrics are 0 and a size given to setWindowPos is the client size.
//
// One window system runs at a time (SDL's video is process-wide); the game keeps one for the run,
// a test makes its own. Everything except postMessage runs on the main thread.

#include "platform/input/eventkeystate.h"
#include "platform/window/messagequeue.h"
#include "platform/window/windowmessage.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace zq::platform {

struct WindowClass {
    std::string name;
    uint32_t style = 0;  // CS_ values; CS_DBLCLKS turns second clicks into double-click messages
    WindowProc proc = nullptr;
    int32_t icon = 0;
    int32_t menu = 0;  // resource number of the class menu, 0 for none
};

struct WindowCreateInfo {
    std::string className;
    std::string title;
    uint32_t exStyle = 0;
    uint32_t style = 0;  // WS_ values
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Make the window able to carry an OpenGL context (the graphics engine creates it later).
    // When the video driver has no OpenGL, the window is made without.
    bool openGl = true;
};

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
};

class WindowSystem {
public:
    WindowSystem();
    virtual ~WindowSystem();

    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // Starts SDL's video (the driver SDL picks, or the one SDL_VIDEODRIVER names) with text input
    // on, and installs the key-state table as the platform key source. False when no video driver
    // starts.
    bool init();
    // Destroys the windows, restores the idle key source and stops SDL's video.
    void shutdown();
    bool isReady() const { return m_ready; }
    // The name of the video driver in use ("x11", "dummy" …); empty before init.
    std::string videoDriver() const;

    // The running window system, null when none.
    static WindowSystem* current();

    // Windows.
    bool registerClass(const WindowClass& windowClass);
    // Sends WM_CREATE and then WM_SIZE to the window procedure before it returns; 0 on failure.
    WindowHandle createWindow(const WindowCreateInfo& info);
    // Sends WM_DESTROY, then destroys the window.
    bool destroyWindow(WindowHandle window);
    bool isWindow(WindowHandle window) const;
    // The first window created that still exists.
    WindowHandle mainWindow() const;

    // Messages.
    void postMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
    int64_t sendMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
    void postQuitMessage(int32_t exitCode);
    // Turns the waiting SDL events into messages, then takes the first message in first … last
    // (both 0: any). False when there is none.
    bool peekMessage(WindowMessage& out, uint32_t first, uint32_t last);
    // Calls the window procedure of the message's window; 0 for a window that does not exist.
    int64_t dispatchMessage(const WindowMessage& message);
    // For a key-down message, posts WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) for each character the
    // keyboard produced with it, and the control characters of Backspace, Tab, Return, Escape and
    // Ctrl+letter, ahead of the messages waiting (they are taken before the keys that followed).
    // True when a character was posted.
    bool translateMessage(const WindowMessage& message);
    // The default handling: WM_CLOSE destroys the window, Alt+F4 posts WM_CLOSE; else 0.
    int64_t defWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
    // Turns the waiting SDL events into messages. A lost display connection (displayconnection.h)
    // or a termination request (termination.h) posts WM_CLOSE to the main window, once; SDL events
    // are no longer read from a lost display.
    void pumpEvents();
    // Posts WM_PAINT unless one is already waiting.
    void invalidate(WindowHandle window);
    MessageQueue& queue() { return m_queue; }

    // Window state.
    bool setTitle(WindowHandle window, const std::string& title);
    std::string getTitle(WindowHandle window) const;
    // The style with WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE as the window is now.
    uint32_t getStyle(WindowHandle window) const;
    // Applies the frame (WS_CAPTION, WS_BORDER, WS_THICKFRAME; none for a bare WS_POPUP) and
    // visibility of the style.
    bool setStyle(WindowHandle window, uint32_t style);
    bool setWindowPos(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    ClientSize getClientSize(WindowHandle window) const;
    bool getWindowPosition(WindowHandle window, int32_t& x, int32_t& y) const;
    bool showWindow(WindowHandle window, int32_t command);
    bool setFullscreen(WindowHandle window, bool fullscreen);
    int32_t systemMetric(int32_t index) const;

    // Cursor.
    // Keeps the cursor inside the rectangle (screen coordinates) while the main window has the
    // mouse; null releases it.
    void clipCursor(const ScreenRect* rect);
    // The rectangle in force; false when the cursor is free.
    bool getClipCursor(ScreenRect& rect) const;
    // Moves the cursor to a point in screen coordinates.
    void setCursorPos(int32_t x, int32_t y);
    // The display counter of the cursor, as the game counts it: show adds one, hide takes one;
    // the cursor shows while the counter is 0 or more. Answers the new counter.
    int32_t showCursor(bool show);
    // Hides the system cursor over the window without touching the display counter (the game
    // draws its own).
    void hideCursor();

    EventKeyState& keys() { return m_keys; }
    const EventKeyState& keys() const { return m_keys; }

    // The SDL window (SDL_Window*) behind a handle, for the graphics back-end; null when none.
    void* sdlWindow(WindowHandle window) const;
    // Whether the window can carry an OpenGL context (false on a video driver without OpenGL).
    bool hasOpenGl(WindowHandle window) const;

private:
    struct Window;
    static constexpr size_t kScancodeCount = 512;

    Window* find(WindowHandle window) const;
    Window* findBySdlId(uint32_t sdlId) const;
    void post(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time,
              uint32_t inputSerial = 0);
    void handleEvent(const void* event);
    void handleWindowEvent(Window& window, const void* event);
    void handleKey(Window& window, const void* event);
    void handleText(const void* event);
    void handleMouseButton(Window& window, const void* event);
    void handleMouseMotion(Window& window, const void* event);
    void handleWheel(Window& window, const void* event);
    void checkSizeMoveEnd(uint32_t now);
    void postEndRequest();
    uint64_t mouseKeyFlags() const;
    void applyClip();
    uint32_t nowMs() const;

    bool m_ready = false;
    bool m_sdlStarted = false;
    bool m_endRequestPosted = false;
    std::map<std::string, WindowClass> m_classes;
    std::map<WindowHandle, std::unique_ptr<Window>> m_windows;
    WindowHandle m_nextHandle = 1;
    MessageQueue m_queue;
    EventKeyState m_keys;
    int32_t m_cursorCounter = 0;
    bool m_clipOn = false;
    ScreenRect m_clip;
    uint32_t m_nextInputSerial = 1;
    uint32_t m_lastKeyDownSerial = 0;
    // Characters that arrived with key-down messages, by input serial (the newest few).
    std::deque<std::pair<uint32_t, std::string>> m_pendingText;
    // The virtual key each held key (by SDL scan code) went down as: its release lets go of the
    // same code, also when Num Lock or the layout changed in between.
    std::array<int32_t, kScancodeCount> m_heldCodes{};
};

}  // namespace zq::platform
