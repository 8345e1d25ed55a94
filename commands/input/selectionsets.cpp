// The selection state: selection sets and the host's mirrors of the players' selections.
#include "commands/input/selectionsets.h"

#include "commands/input/selectioncalls.h"
#include "hud/screenfader.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

CSelectionState g_ownState;
CSelectionState* g_state = &g_ownState;

// The dialogs' refresh bit of the interface-refresh word.
constexpr uint32_t kRefreshDialogs = 0x400;

std::vector<_REFOBJ> refsOf(const std::vector<_OBJECT*>& objects)
{
    std::vector<_REFOBJ> refs;
    refs.reserve(objects.size());
    for (const _OBJECT* object : objects) {
        _REFOBJ ref;
        setRefFromObject(ref, object);
        refs.push_back(ref);
    }
    return refs;
}

}  // namespace

void CSelectionState::reset()
{
    const bool enabled = inputEnabled;
    *this = CSelectionState{};
    inputEnabled = enabled;
}

CSelectionState& selectionState()
{
    return *g_state;
}

void setSelectionState(CSelectionState* state)
{
    g_state = state ? state : &g_ownState;
}

cui_selectionSet* cui_findSelectionSet(const _OBJECT* object)
{
    if (!object)
        return nullptr;
    std::vector<cui_selectionSet>& sets = selectionState().sets;
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        for (const _REFOBJ& ref : it->objects)
            if (ref.sObjNr == object->sObjNr && ref.lUniqueId == object->lUniqueId)
                return &*it;
    return nullptr;
}

void cui_dropSelectionSet(int32_t number)
{
    std::vector<cui_selectionSet>& sets = selectionState().sets;
    for (size_t i = sets.size(); i-- > 0;) {
        if (sets[i].number != number)
            continue;
        for (const _REFOBJ& ref : sets[i].objects)
            if (_OBJECT* member = cui_liveObject(getRefObject(ref)))
                member->lObjAttribs4 &= ~kAttr4InSelectionSet;
        sets.erase(sets.begin() + std::ptrdiff_t(i));
    }
    // An object another set still holds keeps its mark.
    cui_markSelectionSetObjects();
    g_interfaceRefresh |= kRefreshDialogs;
    const int16_t slot = cui_localSlot();
    _OBJECTPTRS* selection = &objectWorld().lockList;
    forEachObjectPtr(selection, [&](_OBJECT* object) {
        if (object->sLockParty != -1 && object->sLockParty != slot) {
            object->bSelected = 0;
            removeFromObjectPtrs(selection, object);
        }
        return 0;
    });
}

void cui_markSelectionSetObjects()
{
    for (const cui_selectionSet& set : selectionState().sets)
        for (const _REFOBJ& ref : set.objects)
            if (_OBJECT* object = ref.sObjNr != -1 ? getRefObject(ref) : nullptr)
                object->lObjAttribs4 |= kAttr4InSelectionSet;
}

_OBJECT* cui_getPreferredTargetObject()
{
    const _REFOBJ& ref = selectionState().markerRef;
    return ref.sObjNr == -1 ? nullptr : getRefObject(ref);
}

void cui_clearSelectionSets()
{
    selectionState().sets.clear();
    selectionState().counter = 0;
}

void cui_addSelectionSetFromList(const _OBJECTPTRS* list, int32_t number)
{
    cui_addSelectionSetFromVector(objectPtrsMembers(list), number);
}

void cui_addSelectionSetFromVector(const std::vector<_OBJECT*>& objects, int32_t number)
{
    selectionState().sets.push_back(cui_selectionSet{refsOf(objects), number});
}

void cui_resetPlayerSelections()
{
    CSelectionState& state = selectionState();
    for (CObjectVector& mirror : state.playerSelections)
        mirror.clear();
    for (CObjectVector& mirror : state.joinSelections)
        mirror.clear();
    state.requestOpsIds.clear();
}

void cui_setPlayerSelection(int32_t slot, const std::vector<_OBJECT*>& objects)
{
    if (slot < 0 || slot >= kMirroredPlayerSlots)
        return;
    CObjectVector& mirror = selectionState().playerSelections[size_t(slot)];
    mirror.clear();
    for (const _OBJECT* object : objects)
        mirror.add(object);
}

CObjectVector* cui_joinSelection(int32_t slot)
{
    if (slot < 0 || slot >= kMirroredPlayerSlots)
        return nullptr;
    return &selectionState().joinSelections[size_t(slot)];
}

void cui_loadPlayerSelection(int32_t slot)
{
    CSelectionState& state = selectionState();
    state.requestOpsIds.clear();
    if (slot < 0 || slot >= kMirroredPlayerSlots)
        return;
    for (const _REFOBJ& ref : state.playerSelections[size_t(slot)].entries())
        if (const _OBJECT* object = cui_liveObject(getRefObject(ref)))
            state.requestOpsIds.insert(object->sOpsId);
}

void cui_listRequestObjects(_OBJECTPTRS* list)
{
    for (_OBJECT* object : cui_collectRequestObjects())
        addToObjectPtrs(object, list);
}

std::vector<_OBJECT*> cui_collectRequestObjects()
{
    std::vector<_OBJECT*> objects;
    for (const int32_t opsId : selectionState().requestOpsIds)
        if (_OBJECT* object = cui_liveObject(findObjectByOpsId(opsId)))
            objects.push_back(object);
    return objects;
}

std::vector<_OBJECT*> cui_collectAllPlayerSelections()
{
    std::vector<_OBJECT*> objects;
    for (const CObjectVector& mirror : selectionState().playerSelections)
        for (const _REFOBJ& ref : mirror.entries())
            if (_OBJECT* object = cui_liveObject(getRefObject(ref)))
                objects.push_back(object);
    return objects;
}

}  // namespace zq
