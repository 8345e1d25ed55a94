#pragma once
// The game tick: once per in-game frame with game time, it processes the object lists in a fixed
// order (objects some player may see every tick, the others one tick in 32), keeps those two lists
// up to date every fifth tick, spreads the objects' once-a-second phases once, and sweeps the
// deleted objects.

#include <cstdint>
#include <cstddef>
#include <vector>

namespace zq {

class CObjectWorld;
struct _OBJECT;

inline constexpr int32_t kNcvpModulus = 32;
inline constexpr int32_t kViewListsEvery = 5;
inline constexpr int32_t kPhaseSpreadMs = 20000;

// The tick and visibility counters (never reset).
struct GameTickCounters {
    int32_t ticks = 0;
    int32_t visibility = 0;
};
extern GameTickCounters g_tickCounters;
// The 40-ms periods the in-game frame's ticker ended in this frame (the pending command steps).
extern int32_t g_animTicks;

// What decides that an object must be processed every tick and that the object layer answers
// through its components and route requests; a query left empty answers "not busy".
struct ViewProcessQueries {
    // The state query of the type's first (second) component slot with argument 0.
    int32_t (*firstComponentState)(const _OBJECT* object) = nullptr;
    int32_t (*secondComponentState)(const _OBJECT* object) = nullptr;
    // Route requests of the object waiting in the route server.
    int32_t (*pendingRoutes)(const _OBJECT* object) = nullptr;
};
void SetViewProcessQueries(const ViewProcessQueries& queries);
// The running game's queries: the route server's pending requests of the object. No object type
// names a component in its two component slots (the game defines no component kinds), so both
// component states answer "not busy"; a component kind would install its query here. The level
// start steps install them (InstallLevelStartSteps), so a player's game, the dedicated server and
// the sample runs of the tests wait alike.
ViewProcessQueries GameViewProcessQueries();
void InstallGameViewProcessQueries();

void GameTick();
// Moves every object of the main pool to the every-tick list or to the one-in-32 list.
void UpdateViewProcessLists();
// The i-th of the party list's n objects gets the second phase i * 1000 / n.
void SpreadProcessPhases();

// Back to process start: every level starts (and every load restores) its ticks' counters from
// here, so a level runs alike in a fresh program and after another level.
void ResetGameTickState();
// The counters the ticks carry from one to the next (processed ticks, the visibility count, the
// phase timer), as a save keeps them, and given back by a load.
std::vector<int32_t> GameTickStateValues();
void RestoreGameTickState(const std::vector<int32_t>& values, std::size_t& at);

}  // namespace zq
