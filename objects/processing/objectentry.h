#pragma once
// The state steps that the unit update runs by state word: the entry step of an object entering
// the map (states 1 and 40), the countdown of a wait command (state 2) and the rebuild (state 41).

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

}  // namespace zq
