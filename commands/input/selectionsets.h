#pragma once
// The selection state of the local player: the counter of selection actions, the selection sets
// (objects selected together, selected together again), the selected opsids and marker values of
// the frame, the pending building type, and on a host the per-player mirrors of the clients'
// selections. One object holds it all; the level set-up resets it, a test installs its own.

#include "objects/records/object.h"
#include "objects/world/objectvector.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace zq {

struct _OBJECTPTRS;

// Objects that were selected together, by the number of the action that made them.
struct cui_selectionSet {
    std::vector<_REFOBJ> objects;
    int32_t number = 0;
};

// Player slots the host mirrors (0 to 7 are players; 8 is kept for the party table's width).
inline constexpr int32_t kSelectionMirrors = 9;
inline constexpr int32_t kMirroredPlayerSlots = 8;

struct CSelectionState {
    // Raised by each selection action; the new value numbers the sets it makes.
    int32_t counter = 0;
    std::vector<cui_selectionSet> sets;
    // The opsids of the selection list as the frame found them, and the marker values.
    std::set<int32_t> selectedOpsIds;
    int16_t markerValue = 0;
    _REFOBJ markerRef;
    // Game time (ms) the selected opsids last changed; long past before the first change.
    int32_t lastChangeTime = INT32_MIN / 2;
    // The type of the building whose placement is in progress.
    int16_t pendingBuildingType = 0;
    // Host: what each player slot has selected, the squad-join mirror, and the request set.
    std::array<CObjectVector, kSelectionMirrors> playerSelections;
    std::array<CObjectVector, kSelectionMirrors> joinSelections;
    std::set<int32_t> requestOpsIds;
    // Player input enabled by the scripts.
    bool inputEnabled = true;

    // Everything but the input switch back to its start.
    void reset();
};

// The installed state (the program's own unless a test installed one; null restores it).
CSelectionState& selectionState();
void setSelectionState(CSelectionState* state);

// The newest set holding the object; null when none does.
cui_selectionSet* cui_findSelectionSet(const _OBJECT* object);
// Removes the sets of that number, newest first, clearing bit 0 of lObjAttribs4 on their live
// members, marks again what the remaining sets hold, refreshes the dialogs, and drops from the
// selection what another player holds.
void cui_dropSelectionSet(int32_t number);
// Sets bit 0 of lObjAttribs4 on every object a set still holds (references to objects that are
// gone, or whose slot holds another object now, mark nothing); clears nothing.
void cui_markSelectionSetObjects();
// The selection's preferred target (as the frame last found it); null without one or when its
// slot holds another object now.
_OBJECT* cui_getPreferredTargetObject();
// Every set gone and the counter back to 0.
void cui_clearSelectionSets();
void cui_addSelectionSetFromList(const _OBJECTPTRS* list, int32_t number);
void cui_addSelectionSetFromVector(const std::vector<_OBJECT*>& objects, int32_t number);

// Host: both mirror tables emptied, 9 entries each.
void cui_resetPlayerSelections();
// Host: a player's mirror replaced by the objects a client preselected; slots outside 0..7 touch
// nothing.
void cui_setPlayerSelection(int32_t slot, const std::vector<_OBJECT*>& objects);
// Host: the squad-join mirror of a slot; null outside 0..7.
CObjectVector* cui_joinSelection(int32_t slot);
// Host: the request set := the opsids of the live objects in that player's mirror.
void cui_loadPlayerSelection(int32_t slot);
// Host: the objects of the request set's opsids, into a list / as a vector.
void cui_listRequestObjects(_OBJECTPTRS* list);
std::vector<_OBJECT*> cui_collectRequestObjects();
// Host: every live object of every player's mirror.
std::vector<_OBJECT*> cui_collectAllPlayerSelections();

}  // namespace zq
