#pragma once
// The state steps that the unit update runs by state word: the entry step of an object entering
// the map (states 1 and 40), the countdown of a wait command (state 2), the rebuild (state 41) and
// the construction of a building.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kStateEntering = 1;
inline constexpr int16_t kStateActiveUnit = 2;
inline constexpr int16_t kStateReentering = 40;
inline constexpr int16_t kStateActiveAgain = 41;
inline constexpr int16_t kStateProducing = 42;
inline constexpr int32_t kEventEntered = 299;
inline constexpr int32_t kEventReentered = 360;
// The record's check tickers.
inline constexpr int32_t kFirstCheckTimer = 9;
inline constexpr int32_t kSecondCheckTimer = 10;
inline constexpr int32_t kFirstCheckPeriod = 4000;
inline constexpr int32_t kSecondCheckPeriod = 1000;
// The group-move ticker: started (one-shot, a second) for the formation units of a selection sent
// to one destination together; while it runs the route server plans past the unit. The checks
// step advances it.
inline constexpr int32_t kGroupMoveTicker = 11;

// State 1 becomes 2 (event 299), state 40 becomes 41 (event 360), both starting the check
// tickers; in every state the ground tint event (503 or 504) fires and the animation steps +1.
void runEntryStep(_OBJECT& object);
// Starts the two check tickers (4000 ms and 1000 ms, repeating).
void startCheckTickers(_OBJECT& object);
// A current GROUPCMD_WAIT counts its waiting time down by elapsed ms; at 0 the list moves on.
void stepWaitCommand(_OBJECT& object, int32_t elapsed);
// State 41: a building rebuilt in place grows while its source (the guard reference) is connected
// to its party's network, 255 steps over the type's build time; the source shows the progress.
// At 255 the building is active again (state 2, event 307).
void stepRebuild(_OBJECT& object, int32_t elapsed);
inline constexpr int32_t kEventBuilt = 307;
inline constexpr uint32_t kDisplayRebuilding = 1u << 2;

class CResString;

// Construction of a building in 32 steps. Once a second the builders' pending work (sBuildWork,
// in hundreds) becomes build points: each further builder's share adds half as much as the one
// before (1000, 500, 250, ...). Build points beyond the applied ones raise the energy by the
// weighted steps they pass (mirrored); on the host path each step fires event 361 and the 32nd
// completes the building: its next state, selectable, its opsid entries again, the grid control
// sequences "c_buildgrid_insert" and "c_delete_bc" of the resource (when given), event 307. A
// build time of 0 or less completes it at its first build points.
void stepConstruction(_OBJECT& object, CResString* resource, int32_t elapsed);
inline constexpr int32_t kEventBuildStep = 361;
inline constexpr int32_t kWorkTimer = 8;
inline constexpr int32_t kConstructionSteps = 32;
// The share of a construction step i (0..31) in the energy it adds: i^1.2 over the sum of all.
float constructionWeight(int32_t step);

}  // namespace zq
