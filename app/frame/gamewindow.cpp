// The game window: its creation and window modes, and the window procedure that routes messages by
// role and game state.
#include "app/frame/gamewindow.h"

#include "app/startup/commandline.h"
#include "app/console/consolekeys.h"
#include "app/console/debugwindows.h"
#include "app/devtools/developerkeys.h"
#include "app/devtools/developermode.h"
#include "app/startup/gameexit.h"
#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/level/leavegame.h"
#include "app/settings/settings.h"
#include "app/reports/version.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/tgautility.h"
#include "gui/manager/guimanager.h"
#include "hud/chatlinewindow.h"
#include "hud/consolebuffer.h"
#include "gui/text/hudscreen.h"
#include "platform/input/keystate.h"
#include "platform/msgbox/sdlmsgbox.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"

#include <memory>

namespace zq {

// Stays 0 until the first message or CreateGameWindow sets it; clipCursorToWindow and
// ApplyWindowMode test it with isWindow before using it.
platform::WindowHandle g_gameWindow = 0;
uint32_t g_modifierKeys = 0;
bool g_windowSizeMove = false;
int32_t g_windowClientWidth = 0;
int32_t g_windowClientHeight = 0;
int32_t g_dragStartX = 0;
int32_t g_dragStartY = 0;

namespace {

using namespace platform;

DisplayModeCheck g_displayModeCheck = nullptr;
AppActiveHandler g_appActiveHandler = nullptr;
// Changed only where the engine is opened or released, so that HasGraphicsDevice follows the
// result of the last init.
bool g_hasDevice = false;

// The number of back buffers the window mode asks for.
constexpr int32_t kBackBufferCount = 3;

// Answers 0 when no window system runs, so the handlers can end with this call without testing for
// one themselves.
int64_t defaultProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowSystem* system = WindowSystem::current();
    return system ? system->defWindowProc(window, message, wParam, lParam) : 0;
}

void setModifier(uint32_t bit, bool on)
{
    if (on)
        g_modifierKeys |= bit;
    else
        g_modifierKeys &= ~bit;
}

// The modifier bit of a key code; 0 for other keys.
uint32_t modifierOf(int32_t key)
{
    switch (key) {
    case VK_SHIFT: return kModifierShift;
    case VK_CONTROL: return kModifierCtrl;
    case VK_MENU: return kModifierAlt;
    default: return 0;
    }
}

// Alt+Return: flip the full-screen flag and ask for the new window mode.
void toggleFullScreen()
{
    g_fullScreen = !g_fullScreen;
    // The flag has already been flipped, so this picks the record of the mode being entered. It is
    // a reference: a fallback size written into it is the size posted below.
    VideoSettings& record = g_fullScreen ? g_videoSettings : g_videoSettingsW;
    if (g_fullScreen && !IsFullScreenModeOffered(record.width, record.height))
        ResetToFallbackMode(record);
    // The switch is only posted here; the graphics engine is not released from within the key
    // message.
    PostWindowModeCommand(g_fullScreen, record.width, record.height, 1);
    // Ctrl and Shift change only through key messages, so a release that gets lost during the
    // switch would otherwise leave its bit set.
    g_modifierKeys = 0;
}

WindowMessage windowMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    WindowMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

// Without a console view the key goes to the GUI (its characters follow as WM_CHAR: the main
// loop translates every key).
bool onKeyDown(int32_t key, const WindowMessage& message)
{
    if (!IsConsoleViewShown())
        GuiOnKeyDown(key);
    if (key == VK_TAB)
        OnTabKey(g_modifierKeys);
    // The bit stays set until the matching WM_KEYUP, which is how the V test below knows that Ctrl
    // is held.
    if (key == VK_SHIFT || key == VK_CONTROL)
        setModifier(modifierOf(key), true);
    if (key == 'V' && (g_modifierKeys & kModifierCtrl))
        PasteClipboardText(message.window);
    SendKeyToCodeWindow(message.window, key, message.lParam);
    return true;
}

bool onSysKeyDown(int32_t key, const WindowMessage& message)
{
    // Windows reports F10 as a system key, so it never passes through onKeyDown and has to be
    // forwarded to the code window here.
    if (key == VK_F10)
        SendKeyToCodeWindow(message.window, key, message.lParam);
    if (key == VK_RETURN) {
        toggleFullScreen();
        return true;
    }
    // Alt arrives as a system key itself, and Ctrl or Shift do so when pressed while Alt is held,
    // so the bits are set on this path as well.
    if (const uint32_t bit = modifierOf(key))
        setModifier(bit, true);
    // Not claimed as handled, so that in the menu states a combination such as Alt+F4 can still
    // reach the default handling.
    return false;
}

}  // namespace

void SetDisplayModeCheck(DisplayModeCheck check)
{
    g_displayModeCheck = check;
}

bool IsFullScreenModeOffered(int32_t width, int32_t height)
{
    return !g_displayModeCheck || g_displayModeCheck(width, height);
}

void SetAppActiveHandler(AppActiveHandler handler)
{
    g_appActiveHandler = handler;
}

bool InstallWindowMessageBoxes()
{
    // A window system that is already running is kept. The local static is built only when first
    // needed and then lives until the program ends, as does the message box service below.
    if (!WindowSystem::current()) {
        // The game's window system, for the rest of the run.
        static WindowSystem gameWindows;
        if (!gameWindows.init())
            return false;
    }
    static SdlMessageBox boxes;
    setMessageBoxService(&boxes);
    return true;
}

bool CreateGameWindow()
{
    // Having no window is the normal case for a dedicated server, so this counts as success.
    if (g_dedicatedServer)
        return true;
    // From now on boxes show over the window (headless without a display).
    if (!InstallWindowMessageBoxes())
        return false;
    // Used without a null test: the successful call above is the precondition for it.
    WindowSystem* system = WindowSystem::current();
    WindowClass cls;
    cls.name = kGameWindowClass;
    cls.style = kGameWindowClassStyle;
    cls.proc = WndProc;
    cls.icon = 196;
    if (!system->registerClass(cls))
        return false;
    WindowCreateInfo info;
    info.className = kGameWindowClass;
    info.title = kGameVersionText;
    info.style = WS_POPUP | WS_VISIBLE;
    info.width = kGameWindowWidth;
    info.height = kGameWindowHeight;
    const WindowHandle window = system->createWindow(info);
    if (!window)
        return false;
    // The window procedure may have stored the handle already, since messages can arrive while
    // createWindow is still running.
    g_gameWindow = window;
    return true;
}

void SetWindowStyle(WindowHandle window, bool fullScreen)
{
    // The full-screen size and mode are set by ApplyWindowMode after this call.
    if (fullScreen)
        return;
    WindowSystem* system = WindowSystem::current();
    if (!system || !system->isWindow(window))
        return;
    // Full screen is left first, so that the style and size below apply to an ordinary window.
    system->setFullscreen(window, false);
    // The mask drops the pop-up bit the window was created with, and the visible bit too, which is
    // why WS_VISIBLE is added again beside the frame and caption bits.
    system->setStyle(window, (system->getStyle(window) & kWindowedStyleMask) | WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    // The record holds the size of the picture, so the frame is added on both sides: 1024 pixels
    // with a frame of 4 need a window 1032 wide.
    const int32_t width = g_videoSettingsW.width + 2 * system->systemMetric(SM_CXSIZEFRAME);
    const int32_t height =
        g_videoSettingsW.height + 2 * system->systemMetric(SM_CYSIZEFRAME) + system->systemMetric(SM_CYMENU);
    system->setWindowPos(window, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

bool ApplyWindowMode(bool fullScreen, const VideoSettings& record, bool styleSwitch)
{
    // The old device goes before anything can fail, so every false return below leaves the game
    // without a device rather than with one for the previous mode.
    ReleaseGraphicsEngine();
    // The screen sizes are set before the window is checked, so they match the record even when no
    // device can be opened.
    g_screenWidth = record.width;
    g_screenHeight = record.height;
    g_hudScreen.screenWidth = record.width;
    g_hudScreen.screenHeight = record.height;
    WindowSystem* system = WindowSystem::current();
    if (!system || !system->isWindow(g_gameWindow))
        return false;
    // Only matters for windowed mode, because SetWindowStyle returns at once for full screen.
    if (styleSwitch)
        SetWindowStyle(g_gameWindow, fullScreen);
    if (fullScreen) {
        system->setWindowPos(g_gameWindow, 0, 0, record.width, record.height, SWP_NOMOVE | SWP_NOZORDER);
        system->setFullscreen(g_gameWindow, true);
    }
    system->showWindow(g_gameWindow, SW_SHOW);
    // The release above already cleared the device flag, so returning here leaves
    // HasGraphicsDevice false while the window stays shown.
    if (!system->hasOpenGl(g_gameWindow)) {
        dbgLog("(i) [WM] the video driver '%s' has no OpenGL: running without a graphics device\n",
               system->videoDriver().c_str());
        return false;
    }
    const int32_t result = g_gfxEngine.init(system->sdlWindow(g_gameWindow), fullScreen, record.width, record.height,
                                            record.skipFrames, 0, record.vsync != 0, record.bitDepth, kBackBufferCount);
    // The engine's init answers 0 for success.
    g_hasDevice = result == 0;
    // Keeps the driver's libraries loaded to the end, where the leak checker still names them.
    if (g_hasDevice)
        gapiPinGLDriver();
    // Images loaded from now on take the display's pixel layout and the engine's graphics folder.
    CTGAUtility::syncTargetFormat();
    CTGAUtility::setGfxFolder();
    // Has to follow the two calls above, since the reloaded images take their pixel layout and
    // folder from them. Without a device or a GUI manager there is nothing to reload.
    if (g_hasDevice && g_guiManager)
        g_guiManager->reloadResolutionDependentImages(record.width, record.height);
    return g_hasDevice;
}

bool HasGraphicsDevice()
{
    return g_hasDevice;
}

void ReleaseGraphicsEngine()
{
    // The flag is cleared together with the device, so HasGraphicsDevice never reports one that
    // has been freed.
    g_gfxEngine.free();
    g_hasDevice = false;
}

zqgapi_bm_null* StartHeadlessGraphics(int32_t width, int32_t height)
{
    ReleaseGraphicsEngine();
    auto device = std::make_unique<zqgapi_bm_null>();
    // The plain pointer is taken before ownership moves to the engine. The caller must not delete
    // it, nor use it after StopHeadlessGraphics has replaced the device.
    zqgapi_bm_null* null = device.get();
    g_gfxEngine.replaceDevice(std::move(device));
    g_screenWidth = width;
    g_screenHeight = height;
    g_hudScreen.screenWidth = width;
    g_hudScreen.screenHeight = height;
    // The null device needs no window, so the window pointer is null; the back-buffer count is the
    // same as in a real window mode.
    g_hasDevice = g_gfxEngine.init(nullptr, false, width, height, 0, 0, false, 32, kBackBufferCount) == 0;
    if (!g_hasDevice) {
        // Undoes the replacement, so that a failed start leaves the engine with its own device and
        // the caller with null.
        StopHeadlessGraphics();
        return nullptr;
    }
    g_gfxEngine.setViewportFull();
    return null;
}

void StopHeadlessGraphics()
{
    // The device is released while it is still the engine's current one; only then is it swapped
    // out.
    ReleaseGraphicsEngine();
    g_gfxEngine.replaceDevice(nullptr);
}

void PostWindowModeCommand(bool fullScreen, int32_t width, int32_t height, uint8_t styleSwitch)
{
    _datastream payload(16);
    // The write order is the command's format, command number first, so whoever reads it must take
    // the fields in the same order and widths.
    payload << GCC_GFXENGINE_SWITCHFS << uint8_t(fullScreen ? 1 : 0) << width << height << styleSwitch;
    _message::getInstance().post(kGameControlChannel, payload);
}

int64_t WndProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // Messages can arrive before CreateGameWindow has its handle back, so the first one stores it
    // for the code that works on g_gameWindow.
    if (!g_gameWindow)
        g_gameWindow = window;
    try {
        if (g_dedicatedServer)
            return ServerWndHandler(window, message, wParam, lParam);
        // States 0 to 11 are the menus; a state such as 12 matches neither test and gets the
        // default handling.
        if (g_gameState >= 0 && g_gameState <= 11)
            return MenuWndHandler(window, message, wParam, lParam);
        if (g_gameState == kGameStateInGame)
            return GameWndHandler(window, message, wParam, lParam);
        return defaultProc(window, message, wParam, lParam);
    } catch (...) {
        // The exception is passed on, but first the window gets its windowed style and is
        // minimized, so it does not stay full screen in front of whatever follows.
        SetWindowStyle(window, false);
        if (WindowSystem* system = WindowSystem::current())
            system->showWindow(window, SW_MINIMIZE);
        throw;
    }
}

int64_t ServerWndHandler(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_SIZE:
        ConsoleBufferSetClientHeight(highWord(lParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            EndDedicatedSession();
            return 0;
        }
        // Keys other than Escape go on to the default handling.
        break;
    default:
        break;
    }
    return defaultProc(window, message, wParam, lParam);
}

int64_t MenuWndHandler(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    bool handled = InputWndHandler(window, message, wParam, lParam);
    // The call stands left of the || on purpose: the other way round, a message already handled
    // would never reach the debug windows.
    handled = DebugWindowsRoute(window, message, wParam, lParam) || handled;
    // WindowMessageHandler answers false for WM_ACTIVATEAPP even after calling the activation
    // handler, so it is stopped here by name.
    if (message == WM_ACTIVATEAPP || handled)
        return 0;
    return defaultProc(window, message, wParam, lParam);
}

int64_t GameWndHandler(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // An open chat line takes the keys first.
    if (chatLineHandleInput(window, message, wParam, lParam))
        return 0;
    // Reached only when the chat line left the message alone; one it takes also skips the mouse,
    // the GUI and the modifier tracking below.
    bool handled = InputWndHandler(window, message, wParam, lParam);
    handled = DebugWindowsRoute(window, message, wParam, lParam) || handled;
    // The in-game key handling takes every key message: keys never reach the default handling.
    // While a console view is shown the keyboard is the console's: no key reaches the game's
    // bindings or developer keys.
    if (IsConsoleViewShown())
        handled = handled || (message >= WM_KEYFIRST && message <= WM_KEYLAST);
    else
        handled = GameKeyHandler(message, int32_t(wParam)) || handled;
    // Both activation messages end here, whether or not anything claimed them.
    if (message == WM_ACTIVATE || message == WM_ACTIVATEAPP || handled)
        return 0;
    return defaultProc(window, message, wParam, lParam);
}

bool InputWndHandler(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // A true result does not end the function: every message also passes through
    // WindowMessageHandler and the switch below, and one claim is enough to make the answer true.
    bool handled = g_mouse.onMessage(message, wParam, lParam, window) != 0;
    handled = WindowMessageHandler(window, message, wParam, lParam) || handled;
    // The Alt bit follows the real key state, also when Alt was released outside the window.
    setModifier(kModifierAlt, keyState().isKeyDown(VK_MENU));

    // Holds a key or character code only for the keyboard messages, and only their cases read it.
    const int32_t key = int32_t(wParam);
    switch (message) {
    // Hides the system cursor without claiming the message, so it can still go on to the default
    // handling.
    case WM_SETCURSOR:
        if (WindowSystem* system = WindowSystem::current())
            system->hideCursor();
        break;
    case WM_KEYDOWN:
        handled = onKeyDown(key, windowMessage(window, message, wParam, lParam)) || handled;
        break;
    case WM_KEYUP:
        // Only Shift and Ctrl change a bit here, but every key release counts as handled.
        if (key == VK_SHIFT || key == VK_CONTROL)
            setModifier(modifierOf(key), false);
        handled = true;
        break;
    case WM_CHAR:
        // A shown console view takes the characters (through the console windows' routing).
        if (!IsConsoleViewShown())
            GuiOnChar(key);
        break;
    case WM_SYSKEYDOWN:
        GuiOnKeyDown(key);
        handled = onSysKeyDown(key, windowMessage(window, message, wParam, lParam)) || handled;
        break;
    case WM_LBUTTONDOWN:
        // The start of a selection rectangle, in map coordinates.
        g_dragStartX = g_viewX + g_mouseX;
        // Adding the view position turns a window position into a map position: a view at 500 and
        // a mouse at 120 give 620. The start therefore stays on its spot when the view scrolls
        // during the drag.
        g_dragStartY = g_viewY + g_mouseY;
        break;
    case WM_SYSKEYUP:
        if (const uint32_t bit = modifierOf(key))
            setModifier(bit, false);
        // Claimed so that releasing Alt does not reach the default handling, which on Windows
        // would activate the window's menu.
        if (key == VK_MENU)
            handled = true;
        break;
    default:
        break;
    }
    return handled;
}

bool WindowMessageHandler(WindowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_SIZE:
        // The two halves of lParam carry the client size: 0x01E00280 means 640 wide (0x0280) and
        // 480 high (0x01E0).
        g_windowClientWidth = lowWord(lParam);
        g_windowClientHeight = highWord(lParam);
        dbgLog("(i) [WM] size\n");
        if (wParam == SIZE_RESTORED)
            dbgLog("(i) [WM] restored\n");
        // Maximizing happens without a drag, so no WM_EXITSIZEMOVE follows to post the new size.
        // The style switch is 0, which leaves the window style as it is.
        if (wParam == SIZE_MAXIMIZED) {
            dbgLog("(i) [WM] maximized\n");
            PostWindowModeCommand(g_fullScreen, g_windowClientWidth, g_windowClientHeight, 0);
        }
        return true;
    case WM_CLOSE:
        // The window goes away with its display, or at a request to end the program, or closed.
        GameExitIfEnding();
        GameExit();
    case WM_ACTIVATEAPP:
        // A non-zero wParam means the program became active. The answer stays false, and the menu
        // and in-game handlers stop the message themselves.
        if (g_appActiveHandler)
            g_appActiveHandler(wParam != 0);
        return false;
    case WM_ENTERSIZEMOVE:
        g_windowSizeMove = true;
        return true;
    case WM_EXITSIZEMOVE:
        dbgLog("(i) [WM] EXITSIZEMOVE\n");
        g_windowSizeMove = false;
        // During the drag, WM_SIZE only recorded the sizes; the mode is requested once, at the
        // end, with the last of them. This spares releasing and reopening the device at each
        // intermediate size.
        PostWindowModeCommand(g_fullScreen, g_windowClientWidth, g_windowClientHeight, 1);
        return true;
    default:
        return false;
    }
}

}  // namespace zq
