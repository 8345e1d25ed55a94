#pragma once
// The in-game menu that Escape opens over a running level (the menu script draws its panels): while
// it is open the menu's GUI takes the mouse and draws over the level, the game's keys but Escape
// rest, and the game pauses as the session allows. Alone the game pauses and resumes; a host sets
// its own slot's in-menu flag, pauses everybody and resumes once no present player's menu is open;
// a client tells the host that its menu opened or closed (NETMSG_SETINMENU) and asks it to pause.

namespace zq {

// Opens or closes the menu (game-control command 61); nothing happens outside a level, on a
// dedicated server or when the menu already is so.
void SetInGameMenuOpen(bool open);
bool IsInGameMenuOpen();
// Entering a game state (a level start, a load, the menu) closes the menu without a message: the
// level and its session are new or gone.
void ResetInGameMenu();

// A host's resume once a player's in-game menu closed or a player left: the pause message goes out
// and, when no present player keeps the game paused, the host's own clock runs again.
void ResumeIfNoPlayerInMenu();

}  // namespace zq
