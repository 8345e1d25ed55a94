#pragma once
// The command interpreter: what starting one GROUPCMD_* command of a unit's list does at once (a
// move target, a target, a waiting time, a formation, a condition into the command state word,
// a jump within the list), the choice of a target from a command's object list and the staggered
// route start times of a squad.

#include "commands/orders/groupcmdutils.h"
#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

struct _OBJECTPTRS;

// Command flag bits the interpreter and the stepping read, as the builders name them.
inline constexpr uint32_t kCmdLasting = kCmdWaiting;  // ends by a completion check
inline constexpr uint32_t kCmdRunOnce = kCmdRoute;    // run once and mark
inline constexpr uint32_t kCmdHasRun = 1u << 12;      // marked: already run
inline constexpr uint32_t kCmdLabel = kCmdBlockEnd;   // the jumps count labels over it

// lObjAttribs2 bits of the stepping.
inline constexpr uint32_t kAttr2AbortCmd = 1u << 2;
inline constexpr uint32_t kAttr2CmdDone = 1u << 17;
inline constexpr uint32_t kAttr2StartCmd = 1u << 20;
// lObjAttribs3 bit 8: an operating-mode switch is under way.
inline constexpr uint32_t kAttr3ModeSwitching = 1u << 8;
// lObjAttribs4 bit 17: the route start time of a route ticket is a full second step.
inline constexpr uint32_t kAttr4SlowTickets = 1u << 17;

// Command state words.
inline constexpr int16_t kCmdStateFalse = 0;
inline constexpr int16_t kCmdStateTrue = 1;
inline constexpr int16_t kCmdStateFailed = -1;

// Distances (map units) of the work commands.
inline constexpr int32_t kWorkReach = 512;
inline constexpr int32_t kExtractReach = 160;
inline constexpr int32_t kDeconstructReach = 256;
inline constexpr int32_t kLoadReach = 128;
inline constexpr int32_t kContainerCapacity = 12;
inline constexpr int32_t kImmediateBrakeMs = 4000;
inline constexpr int32_t kEventUnitsLoaded = 312;

// Performs the immediate effect of the command for the object. True when the command made another
// command current that must start at once (the jumps that answer true), else false.
bool executeGroupCmd(_OBJECT* object, _GROUPCMD* cmd);

// The start of a movement command (GO, GO_LAND, GO_IMMEDIATE, GO_TORESOURCE,
// GO_TOEXTRACTORSTATION, GO_ATTACKPOS): the move target with its flags and objects; state word 2
// when the move is ordered. Nothing when parameters 3 or 4 are given and the referenced object
// lies between them from the squad's centre. A command with an approach distance (offset 40) goes
// to the point that distance short of its destination, seen from the squad's centre.
void startMovementCmd(_OBJECT& object, const _GROUPCMD& cmd);
// The object's order target lies within the range band of its weapon and no farther than nine
// tenths of the longest range, so that an attack drive stops where the target stays in range
// while it shifts a little.
bool isTargetInAttackReach(const _OBJECT& object);
// The movement flags of a movement command for the object, with the goal and second object.
uint32_t movementCmdFlags(const _OBJECT& object, const _GROUPCMD& cmd, const _OBJECT*& goal,
                          const _OBJECT*& second);

// The ground-target mode p3 clamped into the range of column 136 (elements 0 and 1) of the
// object's weapon type.
int32_t groundTargetMode(const _OBJECT& object, int32_t mode);

// GROUPCMD_CHECKMAPTHERE: state -1 when an attribute cell with bit 25 or 31 lies at the first
// eight spiral cells around a member's formation position at the destination or 64 units to
// either side across its way there, else 0; always advances. False.
bool checkMapAtDestination(_OBJECT& object, const _GROUPCMD& cmd);

// Picks the object's order target from a command's object list: the nearest outside a group; in a
// group the nearest one aimed at by one member, else by two, else by none, else the nearest.
void chooseTargetFromList(_OBJECTPTRS* list, _OBJECT* object);

// Route start times of the squad members for a destination: mode 0 500 ms per member index, mode 1
// 5 ms and mode 2 1000 ms per place in the order of distance (bit 17 of lObjAttribs4 set for 2).
void setRouteTickets(_OBJECT* object, int32_t mode, int32_t destX, int32_t destY);

}  // namespace zq
