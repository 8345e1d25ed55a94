#pragma once
// Small tool windows and modeless dialogs (the updater dialog, the editor windows): window
// classes, windows with a visible state, dialog items that take messages, and the dialog-message
// filters of modeless dialogs. Without a running SDL video subsystem the windows exist without a
// display, which is how the dedicated server and the tests run them.

#include "platform/window/windowmessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zq::platform {

// Class styles.
inline constexpr uint32_t kClassStyleVRedraw = 0x0001;  // CS_VREDRAW
inline constexpr uint32_t kClassStyleHRedraw = 0x0002;  // CS_HREDRAW

// Messages that dialog items take.
inline constexpr uint32_t kMsgProgressSetPos = 0x0402;  // PBM_SETPOS: wParam is the new position

// Registers (or replaces) a window class; false for an empty name or a null procedure.
bool registerWindowClass(const std::string& className, WindowProc procedure, uint32_t style);
bool isWindowClassRegistered(const std::string& className);

// Brings up the display for tool windows made from now on (SDL's video subsystem) when it is not
// up yet; false when there is none. Each successful call is matched by releaseToolWindowDisplay,
// after the windows made on it are destroyed.
bool acquireToolWindowDisplay();
void releaseToolWindowDisplay();

// Creates a window of a registered class with a client area of width x height at (x, y); 0 when the
// class is unknown or SDL cannot make the window.
WindowHandle createToolWindow(const std::string& title, const std::string& className, int32_t x, int32_t y,
                              int32_t width, int32_t height, bool visible);
void destroyToolWindow(WindowHandle window);
bool windowExists(WindowHandle window);
bool isWindowVisible(WindowHandle window);
void showWindow(WindowHandle window, bool show);
std::string windowTitle(WindowHandle window);
// Sets the title (also on the display).
void setWindowTitle(WindowHandle window, const std::string& title);

// Calls the window's class procedure; 0 when the window does not exist.
int64_t sendWindowMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// Handles what waits for the window: a close request of the display hides it.
void pumpWindowMessages(WindowHandle window);

// Gives a message to an item (control id) of a dialog window; the item keeps what it was told. On
// the display, when the window's own thread sends it, a progress item shows as a bar across the
// bottom of the window's grey face (a position below 0 hides it).
void sendDialogItemMessage(WindowHandle dialog, int32_t item, uint32_t message, uint64_t wParam, int64_t lParam);
// Sets the text of a static item (control id); on the display, when the window's own thread sets
// it, the face shows the texts of its items in the built-in pixel glyphs, one line each from the
// top in the order of the ids, cut at the window's right edge.
void setDialogItemText(WindowHandle dialog, int32_t item, const std::string& text);
// The text an item was last set to; nothing when it was never set.
std::optional<std::string> dialogItemText(WindowHandle dialog, int32_t item);
// The colours of a tool window's face (0xRRGGBB) and where its progress bar lies in a face of the
// given size: a frame whose inside, one pixel in, fills from the left by the position in per cent.
inline constexpr uint32_t kToolWindowFace = 0xD4D0C8;
inline constexpr uint32_t kProgressFrame = 0x808080;
inline constexpr uint32_t kProgressBar = 0x000080;
inline constexpr uint32_t kToolWindowText = 0x000000;
struct ItemRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
ItemRect progressItemFrame(int32_t width, int32_t height);
// Where the face's line of text number line (0 the first) starts: its top left corner.
ItemRect textItemLine(int32_t line);
// The colour (0xRRGGBB) of one pixel of the window's face on the display; nothing for a window
// without a face, another thread's window or a point outside.
std::optional<uint32_t> toolWindowPixel(WindowHandle window, int32_t x, int32_t y);

// The position a progress item was last set to; nothing when it was never set.
std::optional<int32_t> dialogItemPosition(WindowHandle dialog, int32_t item);

// The keyboard handling of a modeless dialog: answers true when it took the message.
using DialogMessageFilter = std::function<bool(const WindowMessage&)>;
void setDialogMessageFilter(WindowHandle dialog, DialogMessageFilter filter);
// Whether the dialog took the message (false for windows without a filter).
bool dialogTakesMessage(WindowHandle dialog, const WindowMessage& message);

}  // namespace zq::platform
