#pragma once
// Where the console and debugger windows stand on screen: in game the console strip or the
// debugger's split layout, in the menu the console over the top half.

namespace zq {

// The split between the code column and the tool column of the debugger view, as a fraction of
// the screen width; the right mouse button drags it.
inline constexpr float kDefaultDebuggerSplit = 0.5f;

// In game: the console view puts the console over the top half of the screen; the debugger view
// puts the console and the code window in the left column (split by the right mouse button's x
// while it is held) and the threads, files, stack and expression windows in the right one.
void LayoutConsoleWindows();
// In the menu, only in the debugger view: the console over the top half of the screen.
void LayoutConsoleFullWidth();
// Draws the console window while a console view is shown.
void DrawConsoleWindow();
// The split back to its default (tests and a new session).
void ResetConsoleLayout();
// The split now in force.
float DebuggerSplit();

}  // namespace zq
