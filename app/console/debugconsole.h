#pragma once
// The game's window library set-up: the one window presentation over the game's graphics engine,
// what the windows read of the program (modifier keys, developer level, clock, screen, local
// party, dedicated-server switch), and the script console with the console script engine as its
// default context.

namespace zq {

class CDbgConsole;
class CFont;

// Installs the presentation and the environment and creates the console (once); from then on a
// script's print output shows in the console window too and reaches the log file, and the log's
// lines shown on the terminal show in the console window as well.
void InitWindowLibrary();
// Moves the log lines other threads wrote into the console window; each frame calls it before
// the console is drawn (lines of the thread that made the console go there at once).
void ShowPendingLogLines();
// The script console; null before InitWindowLibrary.
CDbgConsole* DbgConsole();
// The font of the console and debugger windows over its sprite list (no glyphs while the list is
// not loaded).
const CFont* ConsoleFont();
// The console font lets go of its sprite list: the graphics are about to be freed (the windows
// measure text without glyphs until ConsoleFont finds the list again).
void ForgetConsoleFontGlyphs();

}  // namespace zq
