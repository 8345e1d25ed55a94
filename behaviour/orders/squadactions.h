#pragma once
// Stopping a squad where it stands and carrying out or deferring a squad action (a mode switch or
// a special ability), for scripts, the local player's keys and the host's answer to client requests.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kEventSquadHalted = 306;
inline constexpr int32_t kEventSquadHaltedAfter = 578;
// The braking allowance of a squad stop (ms).
inline constexpr int32_t kSquadStopBrakeMs = 200;
// Extension flags that block squad action 1 and every other action.
inline constexpr uint32_t kObjExtBlocksAction1 = 1u << 27;
inline constexpr uint32_t kObjExtBlocksActions = 1u << 25;

// The item-database column of squad action n (539, 542, 541, 540 for 1..4); 0 for another n.
int32_t squadActionColumn(int32_t n);

// Appends the seven-command program that waits until action n is possible, carries it out and
// waits until it is finished.
void do_squad_queueAction(_OBJECT* object, int32_t n);

// Stops the object's squad half a second of travel ahead of its centre: route requests cancelled,
// paths cut with 200 ms of braking, waits for distance turned into stops, the extension record
// settled at the stop point, then event 306 and event 578 on every member. A client sends
// NETMSG_SQUADSTOP and changes nothing.
void do_squad_stop(_OBJECT* object);

// Carries out squad action n (1..4 name their columns; another n takes the argument as the
// column) with the argument a (nonzero: reverse the mode switch, or defer the action when the type
// asks for it). A client sends NETMSG_SQUADACTION and changes nothing. For a client's request
// (clientRequest set) an n outside 1..4 is refused.
void do_squad_action(_OBJECT* object, int32_t n, int32_t a, bool clientRequest = false);

}  // namespace zq
