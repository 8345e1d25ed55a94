#pragma once
// Leaving a game and returning to the menu, as the game-control commands call them. Leaving tears
// the running level down (objects, parties, grids, triggers, resolved resources) and keeps the item
// database and the standard graphics.

namespace zq {

// Does nothing while no level runs.
void LeaveGame();
// Every party record back to its start (fog-of-war maps and object lists released).
void ReleasePartyObjects();
// Every sector grid of the object world emptied.
void ClearSectorGrids();
// Game state 10 with the menu's entry actions.
void ReturnToMenuState();

}  // namespace zq
