#pragma once
// The group orders the command builders use: stopping a unit or its squad at once, sending it to
// a point of its patrol and letting it patrol back and forth there, and a build that disappears
// after a minute.

#include "behaviour/squads/squads.h"
#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kEventSquadStopped = 354;
// The braking allowance of an immediate stop (ms).
inline constexpr int32_t kStopSquadBrakeMs = 250;
// lObjAttribs2 bit 23: the object does not wait for the other members of its group.
inline constexpr uint32_t kAttr2NoWaitForOthers = 1u << 23;
// The timed-effect key of a timed build and its lifetime.
inline constexpr uint8_t kGpeTimedBuild = 13;
inline constexpr int32_t kTimedBuildMs = 60000;

// The input flags word of the game frame: the interface sets kInputKeepFormation each frame while
// the key that keeps the formation is held, and clears it otherwise.
extern uint32_t g_inputFlags;
inline constexpr uint32_t kInputKeepFormation = 1u << 4;

// Stops the object at once: event 354 on every member of its squad, its special states ended, its
// (shared) command list freed, its squad braked within 250 ms, its activity code 1.
void do_obj_stopSquad(_OBJECT* object);
// Sends the object to (x, y) and lets it patrol between the nearest patrol point within 20 units
// and the point; false (nothing appended) without a list it takes orders from or without such a
// patrol point.
bool do_group_orderMoveTo(int32_t x, int32_t y, _OBJECT* object);
// Builds the type as a complex at (x, y) for the party and gives the new object of that type a
// one-minute life (timed-effect key 13); null when the build fails or made no such object.
_OBJECT* do_obj_createTimed(int16_t party, int32_t x, int32_t y, int32_t type, const char* text1,
                            const char* text2);
// The timed-build step: the first of the created objects whose type is the type gets key 13 for
// 60000 ms (the host tells the clients); null when none has the type.
_OBJECT* do_obj_markTimedBuild(const std::vector<_OBJECT*>& created, int32_t type);

}  // namespace zq
