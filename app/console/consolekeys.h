#pragma once
// The keys of the game window that reach the console views: Ctrl+Tab cycles them for a developer,
// Ctrl+V pastes the clipboard's text into the shown console or the GUI.

#include "platform/window/windowmessage.h"

#include <cstdint>

namespace zq {

// Hidden, then the debugger view, then the console view, then hidden again.
void CycleConsoleViews();
// Tab in the game window: cycles the console views when Ctrl is held (modifier word) and the
// developer level is at least 10; nothing otherwise.
void OnTabKey(uint32_t modifiers);
// Ctrl+V: every character of the clipboard's text goes as WM_CHAR to the window while a console
// view is shown, else to the GUI. Nothing when the clipboard holds no text.
void PasteClipboardText(platform::WindowHandle window);

}  // namespace zq
