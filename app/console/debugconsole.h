#pragma once
// The game's window library set-up: the one window presentation over the game's graphics engine,
// what the windows read of the program (modifier keys, developer level, clock, screen, local
// party, dedicated-server switch), and the script console with the console script engine as its
// default context.

namespace zq {

class CDbgConsole;
class CFont;

// Installs the presentation and the environment and creates the console (once); from then on a
// script's print output shows in the console window too and reaches the log file.
void InitWindowLibrary();
// The script console; null before InitWindowLibrary.
CDbgConsole* DbgConsole();
// The font of the console and debugger windows over its sprite list (no glyphs while the list is
// not loaded).
const CFont* ConsoleFont();

}  // namespace zq
