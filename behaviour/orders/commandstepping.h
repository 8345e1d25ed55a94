#pragma once
// Stepping through an object's command list each tick: the pending 40-ms command steps are spent
// on starting entries (the interpreter), advancing and the completion checks of the lasting
// entries; a squad leader that asks to merge looks for a partner squad instead.

#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Game milliseconds per command step.
inline constexpr int32_t kCmdStepMs = 40;
// Steps a call may give back to the conditional jumps; beyond, the list continues next tick.
inline constexpr int32_t kMaxReturnedSteps = 64;
inline constexpr int32_t kMergeReach = 256;
inline constexpr int32_t kColMergeAllowed = 105;
inline constexpr int32_t kColMergeSpecial = 102;

// Extension record flags of merging.
inline constexpr uint32_t kObjExtMergeOpen = 1u << 10;
inline constexpr uint32_t kObjExtMergeWanted = 1u << 11;
inline constexpr uint32_t kObjExtNoMergePartner = 3u << 30;

// Request the type's handler gets when a transport reached its unload point with units aboard.
inline constexpr int32_t kReqUnloadCarried = 21;

// Spends the object's pending command steps (host and single play).
void do_obj_stepCommands(_OBJECT* object);

// Forgets which objects had their jump cycle reported (a new level, tests).
void clearJumpCycleReports();

// The completion check of the entry's code; true when it ends the entry.
bool checkCmdCompleted(_OBJECT* object, _GROUPCMD* cmd);

}  // namespace zq
