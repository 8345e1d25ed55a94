#pragma once
// Command groups (squads): members share one member list, command list, extension record and key
// while each keeps its own current command. Joining, leaving, the key join of placed objects, the
// operating-mode switch, and what deleting a member does to its group.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// lObjAttribs2 bits of the lock state that a joiner takes from its new group.
inline constexpr uint32_t kAttr2LockBits = (1u << 0) | (1u << 15);
inline constexpr int32_t kEventJoinedGroup = 538;
inline constexpr int32_t kEventLeftGroup = 456;

// The join-in-progress flag of the object store: set around each group of squad joins (squad
// forming and joining), never left set. A guard sets it and restores the previous value when it
// goes out of scope, on every path.
bool isJoinInProgress();
class CJoinInProgress {
public:
    CJoinInProgress();
    ~CJoinInProgress();
    CJoinInProgress(const CJoinInProgress&) = delete;
    CJoinInProgress& operator=(const CJoinInProgress&) = delete;

private:
    bool m_previous;
};

// Moves the joiner, with every member of its group, into the owner's group. With shareCommands
// the joiners take the owner's command list, at the group's current command (continueCurrent)
// or its first; with applyFormation the group keeps formation.
void appendToCmdGroup(_OBJECT* joiner, _OBJECT* owner, bool shareCommands, bool continueCurrent,
                      bool applyFormation);
// Takes the object out of its group: a new key, no selection, and its own empty command state.
void releaseFromCmdGroup(_OBJECT* object);
// A placed object with a key that another party-list object already carries joins that object's
// group (the group's last position becomes its members' mean); otherwise it takes the key.
void joinGroupByKey(_OBJECT* object, int32_t opsId);
// The operating-mode switch: set stops the group, clear queues the switch commands; a client
// asks the host (request 271).
void setOperatingMode(int32_t mode, _OBJECT* object);
// What deleting a member does to its group: the extension record uncounts it (and goes with its
// last user), and the group's key moves to a remaining member when the deleted one carried it.
void leaveGroupOnDeletion(_OBJECT* object);

}  // namespace zq
