#pragma once
// Command lists: chains of GROUPCMD_* records shared by the members of a command group, each
// member keeping its own current command; creating, appending, stepping, finding and freeing
// them, and the hooks that deleting an object runs.

#include "objects/orders/buildlist.h"
#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

struct _OBJECTPTRS;

inline constexpr int32_t kPatrolPointTolerance = 20;
// lObjAttribs2 bits the lists set.
inline constexpr uint32_t kAttr2ListFinished = 1u << 5;
inline constexpr uint32_t kAttr2Patrolling = 1u << 8;
inline constexpr uint32_t kAttr2ListChanged = 1u << 17;
inline constexpr uint32_t kAttr2JoinedList = 1u << 20;

// Records by handle; null for 0 or a stale handle.
_GROUPCMD* groupCmdOf(uint32_t handle);
_CMDLISTHEADER* cmdListOf(const _OBJECT* object);
_GROUPCMD* currentCmdOf(const _OBJECT* object);
// A new command record: destination and patrol point -1, parameters 0, 0, 0, 90, reference -1.
// Answers its handle (0 when the store is full).
uint32_t newGroupCmd(int16_t code, int32_t x, int32_t y);
// Frees a command with its object list and texts.
void deleteGroupCmd(uint32_t handle);
// Appends a command as the last of the object's (group's) list, creating the list for the whole
// group when it has none.
void appendCmdToList(_OBJECT* object, uint32_t handle);

// The command a group is at: over all members the furthest one reached, back to the nearest main
// command; the first command when none; the object's own current command outside a group.
_GROUPCMD* getCurrentCmd(_OBJECT* object);
uint32_t getCurrentCmdHandle(_OBJECT* object);
// Advances the object's current command; at the end a finished list gets one GROUPCMD_NOP.
void nextCmd(_OBJECT* object);
// Marks the list changed (lObjAttribs2 bit 17) and clears the command state word.
void markCmdListChanged(_OBJECT* object);
// Frees the object's (group's) list: prices of unbuilt GROUPCMD_SETBUILDING entries go back to
// the party, waiting GROUPCMD_WAITFORTRIGGER entries uncount themselves, fire triggers go; the
// host tells the clients (406) when tellPeers is set.
void freeCmdList(_OBJECT* object, bool tellPeers = true);

// The first command whose patrol point lies within 20 units of (x, y) in both axes; x = -1 takes
// the mouse's map position.
_GROUPCMD* findCmdAtPoint(_OBJECT* object, int32_t x, int32_t y);
// Where the mouse points on the map: installed by the interface; none answers false.
using MouseMapPositionFn = bool (*)(int32_t& x, int32_t& y);
void setMouseMapPositionSource(MouseMapPositionFn source);
_GROUPCMD* findPatrolStartCmd(_OBJECT* object);
bool isPatrolling(_OBJECT* object);

// Hooks of object deletion.
// The member list of the object's squad; null without one.
const _OBJECTPTRS* squadMemberList(const _OBJECT* object);
// Whether the object's group list holds members other than the object.
bool groupHasOtherMembers(const _OBJECT* object);
// Frees the object's command list.
void freeCommandList(_OBJECT* object);
// Clears bit 0 of the flag word of the object's extension record.
void clearExtensionFlag(_OBJECT* object);
// Deletes the second reference set (offset 1796).
void deleteSecondRefSet(_OBJECT* object);

}  // namespace zq
