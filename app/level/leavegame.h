#pragma once
// Leaving a game and returning to the menu, as the game-control commands call them. Leaving tears
// the running level down (objects, parties, grids, triggers, resolved resources) and keeps the item
// database and the standard graphics. Each teardown step writes its "[leave]" line first, so the
// log records the order; a step whose service is not part of this build only writes its line.

namespace zq {

// False while a level's view is shown; the teardown centres the cursor once and sets it.
extern bool g_viewIsReset;

// Does nothing while no level runs.
void LeaveGame();
// The dedicated server's teardown of a running session (the caller has left the online session).
void StopDedicatedSession();
// The dedicated server's stop (Escape in its window, and the exit sequence that "quit", Ctrl+C and
// SIGTERM run): while it hosts a session, the session is left, which tells its clients, and the
// session is torn down. Does nothing otherwise, so it may run twice.
void EndDedicatedSession();
// Every party record back to its start (fog-of-war maps and object lists released); the per-type
// counters and bits keep their size, zeroed.
void ReleasePartyObjects();
// Every sector grid of the object world emptied.
void ClearSectorGrids();
// Game state 10 with the menu's entry actions; the view is reset first when it is not yet.
void ReturnToMenuState();

}  // namespace zq
