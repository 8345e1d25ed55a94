#pragma once
// The game window and its window procedure. Messages are routed by the program's role and the
// game state: the menu states (0 to 11) and the in-game state (30) pass them to the input
// handling, which gives mouse messages to the mouse state machine, keys and characters to the GUI
// (unless a console view is shown), keeps the modifier word, turns Alt+Return into the window-mode
// command and reports window sizes and moves; every other state leaves them to the default handling.
//
// A dedicated server has no game window: its console is the terminal.

#include "platform/window/windowmessage.h"

#include <cstdint>

namespace zq {

struct VideoSettings;
template <class Device>
class zqgapi_bm_of;
class zqgapi_null;
using zqgapi_bm_null = zqgapi_bm_of<zqgapi_null>;

inline constexpr const char* kGameWindowClass = "zqGameClass";
// Class style: redraw on horizontal and vertical size changes.
inline constexpr uint32_t kGameWindowClassStyle = 3;
inline constexpr int32_t kGameWindowWidth = 320;
inline constexpr int32_t kGameWindowHeight = 240;
// The style bits the windowed style keeps of the current style.
inline constexpr uint32_t kWindowedStyleMask = 0x6F30FFFF;

// The window-mode command of the game-control channel: byte full-screen flag, 32-bit width,
// 32-bit height, byte style switch.
inline constexpr int16_t kGameControlChannel = 0;
inline constexpr int32_t GCC_GFXENGINE_SWITCHFS = 31;

// Bits of the modifier word.
inline constexpr uint32_t kModifierCtrl = 0x1;
inline constexpr uint32_t kModifierAlt = 0x2;
inline constexpr uint32_t kModifierShift = 0x4;

// The game window; set by the window procedure from its first message and by CreateGameWindow.
extern platform::WindowHandle g_gameWindow;
// Modifier keys as the keyboard messages left them (bit 5 is set by the key commands).
extern uint32_t g_modifierKeys;
// Set between the start and the end of a window move or resize.
extern bool g_windowSizeMove;
// Where the last left press began, in map coordinates (the start of a selection rectangle).
extern int32_t g_dragStartX;
extern int32_t g_dragStartY;
// The client size last reported by WM_SIZE.
extern int32_t g_windowClientWidth;
extern int32_t g_windowClientHeight;

// Registers the window class and creates the player's window: a pop-up titled
// "Brimel v1.09.8" at 0,0 with 320 × 240 pixels (the window mode sizes it later). Starts the
// game's window system when none runs and makes message boxes show over the window. On a
// dedicated server nothing is created. False when the window cannot be created.
bool CreateGameWindow();
// Starts the game's window system when none runs and shows message boxes through it from then on
// (before the game window exists they have no owner; without a display they go to standard error).
// False when the window system cannot start: the boxes then stay as they were.
bool InstallWindowMessageBoxes();

// Whether a display offers a full-screen size; until set every size counts as offered.
using DisplayModeCheck = bool (*)(int32_t width, int32_t height);
void SetDisplayModeCheck(DisplayModeCheck check);
// Whether the display offers the size full screen (true while no check is set).
bool IsFullScreenModeOffered(int32_t width, int32_t height);

// What the window's activation changes (the game's SetAppActive); none until set.
using AppActiveHandler = void (*)(bool active);
void SetAppActiveHandler(AppActiveHandler handler);

// In full-screen mode nothing changes. Otherwise the window gets the windowed style (the current
// style masked with kWindowedStyleMask, plus visible and overlapped-window) and the size of the
// windowed display-mode record, keeping its position.
void SetWindowStyle(platform::WindowHandle window, bool fullScreen);

// Applies the window mode: releases the graphics engine; with the style switch gives the window its
// style (SetWindowStyle); sizes a full-screen window to the record and makes it full screen; then
// opens the engine's device on the game window with the record's width, height, frame skip, vsync
// and bit depth (refresh rate 0, three back buffers). A window that cannot carry OpenGL (a video
// driver without it) gets no device: the game then runs without one. False when no device opened.
bool ApplyWindowMode(bool fullScreen, const VideoSettings& record, bool styleSwitch);

// True while the graphics engine holds a device on the game window.
bool HasGraphicsDevice();

// Releases the graphics engine's device (the exit sequence; harmless without one).
void ReleaseGraphicsEngine();

// Tests and tools: the game's graphics engine on the null device at width x height, as a window
// mode gives it (the screen size set, HasGraphicsDevice true), so the real frame draws without a
// display; the null device records what reaches it. Null when the engine does not start.
// StopHeadlessGraphics releases it and puts the game's own device back.
zqgapi_bm_null* StartHeadlessGraphics(int32_t width, int32_t height);
void StopHeadlessGraphics();

// Posts the window-mode command on the game-control channel.
void PostWindowModeCommand(bool fullScreen, int32_t width, int32_t height, uint8_t styleSwitch);

int64_t WndProc(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// The dedicated server's window: its height sets the console's visible lines; Escape ends the
// session it hosts.
int64_t ServerWndHandler(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t MenuWndHandler(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t GameWndHandler(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// True when the message was handled.
bool InputWndHandler(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
bool WindowMessageHandler(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

}  // namespace zq
