#pragma once
// The application's side of the menu GUI: the host the GUI asks for its engine, pointer, frame
// time, screen size, loading screen, menu script and language texts, and the binding of the
// game's fonts to the GUI's caption font ids.

#include <cstdint>

namespace zq {

// The menu cursor: drawn by the GUI frame while the software cursor is on and not suppressed, in
// the cursor colour pulsing between 1 and 5 times its brightness over two seconds.
extern bool g_softCursor;
extern bool g_cursorSuppressed;
extern uint32_t g_cursorColor;
// The pulse factor at a time in milliseconds: 1 + 2 (1 + sin(2 pi (t mod 2000) / 2000)).
float MenuCursorPulse(uint32_t timeMs);

// Installs the host; done once at start-up.
void InstallGuiHost();
// Gives the GUI the program's standard fonts (bound by the standard graphics before): ids 0 to 15
// the in-game sizes "fnt_ig0" to "fnt_ig15", 16 "fnt_system", 17 "fnt_ingame", 18
// "fnt_ingame_bold". An id whose font has no glyphs gets none.
void BindGuiFonts();
// Takes the fonts away from the GUI again before their sprite lists go.
void UnbindGuiFonts();

}  // namespace zq
