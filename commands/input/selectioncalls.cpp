// The local player's selection: select, group, rectangle, deselect, the input switch, the
// per-frame opsids and the quick-select groups.
#include "commands/input/selectioncalls.h"

#include "behaviour/input/markers.h"
#include "behaviour/input/rectselection.h"
#include "behaviour/squads/squads.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectionsets.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "objects/interface/commandmenu.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/locklist.h"
#include "objects/placed/opsobjects.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <map>
#include <set>

namespace zq {

// Keeps the local player's selection as a shared object list together with flags on the objects in
// it, and announces changes to the session. Selecting an object takes in its whole selection set
// or squad, registers the resulting list under a new number and sends that number. A client first
// sends the list of objects, so that it precedes the message referring to it. Each update
// condenses the list into a set of opsids, which the command menu and the target marker work from.
// The quick-select groups hold their own object references and are rebuilt from opsids.
cui_selectionState g_selection;
int16_t g_lockState = 0;
cui_qs g_quickSelect;

namespace {

// The add-to-selection binding (Shift by default).
constexpr int32_t kAddToSelectionBinding = 661;
constexpr int32_t kColClassOfUnits = 3;
// Either of these two bits in the extension record keeps a unit out of the own-unit rectangle.
constexpr uint32_t kExtNotOwnSelectable = 0x400000u | 0x4000000u;
// A quick-select member's rank bonus for a squad leader.
constexpr int32_t kLeaderRank = 1000;

bool onClient()
{
    // The installed message interface decides; the session state is asked only when none is
    // installed.
    const IObjectMessages* messages = objectMessages();
    return messages ? messages->isClient() : css_isClient();
}

// The selection messages go into the immediate package of a session (host or client); a game
// without session tells nobody.
template <uint16_t Op>
void tellSession(const NetMsg<Op>& msg)
{
    const IObjectMessages* messages = objectMessages();
    if (messages && (messages->isHost() || messages->isClient()))
        writeClientRequest(msg);
}

_OBJECTPTRS* selectionList()
{
    return &objectWorld().lockList;
}

// The three changes of a selected object.
void markSelected(_OBJECT* object)
{
    object->bSelected = 1;
    addToObjectPtrs(object, selectionList());
    // cui_deselectAll takes back the selected flag and the list entry but not this bit.
    // cui_rectSelect later uses it to decide whether to look for the object's set.
    object->lObjAttribs4 |= kAttr4InSelectionSet;
}

// References that no longer resolve to a live object are passed over; the set itself stays as it
// is.
std::vector<_OBJECT*> liveMembers(const cui_selectionSet& set)
{
    std::vector<_OBJECT*> members;
    for (const _REFOBJ& ref : set.objects)
        if (_OBJECT* member = cui_liveObject(getRefObject(ref)))
            members.push_back(member);
    return members;
}

std::vector<_OBJECT*> liveSquadOrSelf(_OBJECT* object)
{
    std::vector<_OBJECT*> members;
    for (_OBJECT* member : squadMembersOrSelf(object))
        if (cui_liveObject(member))
            members.push_back(member);
    return members;
}

// A lock party of -1 means no holder. The local slot's own hold does not count against the object.
bool heldByNobodyElse(const _OBJECT* object)
{
    return object->sLockParty == -1 || object->sLockParty == cui_localSlot();
}

// The counter is raised before it is read, so it holds the number given out last: from 7 the next
// set gets 8.
int32_t newSelectionNumber()
{
    return ++selectionState().counter;
}

// Accepts live units of the given party that are not bound supply and not held by another player.
// An object without an extension record passes the flag test. The cast only satisfies the
// signature of cui_liveObject; nothing is changed.
bool isOwnSelectable(const _OBJECT* object, int16_t party)
{
    if (!cui_liveObject(const_cast<_OBJECT*>(object)) || object->sParty != party)
        return false;
    if (getTypeClass(object->sGroup) != kColClassOfUnits || (object->sOpsId & kOpsIdBoundSupply))
        return false;
    const _OBJEXT* ext = objExtOf(object);
    if (ext && (ext->lFlags & kExtNotOwnSelectable))
        return false;
    return heldByNobodyElse(object);
}

}  // namespace

// Null passes through as null, so a lookup result can be handed in directly. An object whose
// unique id is -1, or that is marked deleted or destroyed, counts as gone even though its record
// can still be reached.
_OBJECT* cui_liveObject(_OBJECT* object)
{
    if (!object || object->lUniqueId == -1 || object->bDeleted || object->bDestroyed)
        return nullptr;
    return object;
}

// The layer of the installed message interface takes precedence; the global layer serves when
// there is no interface or it has no layer.
int16_t cui_localSlot()
{
    if (IObjectMessages* messages = objectMessages())
        if (CNetMsgLayer* layer = messages->messageLayer())
            return layer->session().localSlot;
    return netmsgLayer().session().localSlot;
}

_OBJECT* getFirstSelectedObject()
{
    return getFirstObjectPtr(selectionList());
}

// The members come back in a vector of their own, so the selection list may change while a caller
// goes through them.
std::vector<_OBJECT*> cui_collectSelected()
{
    return objectPtrsMembers(selectionList());
}

// Adds to whatever the given list already holds and does not clear it first.
void cui_listSelectedObjects(_OBJECTPTRS* list)
{
    for (_OBJECT* object : cui_collectSelectedOpsIds())
        addToObjectPtrs(object, list);
}

// Works from the opsids stored by the last cui_updateSelectedOpsIds, not from the selection list,
// so later changes show only after the next update. The objects come in ascending opsid order, and
// ids without a live object are left out.
std::vector<_OBJECT*> cui_collectSelectedOpsIds()
{
    std::vector<_OBJECT*> objects;
    for (const int32_t opsId : selectionState().selectedOpsIds)
        if (_OBJECT* object = cui_liveObject(findObjectByOpsId(opsId)))
            objects.push_back(object);
    return objects;
}

// Adds to the selection without clearing it; a caller that wants a fresh one deselects first. The
// new set covers the whole list: with three objects selected and a squad of four added, seven
// objects go under one number.
void cui_selectObject(_OBJECT* object)
{
    if (!cui_liveObject(object))
        return;
    if (const cui_selectionSet* set = cui_findSelectionSet(object)) {
        for (_OBJECT* member : liveMembers(*set))
            markSelected(member);
    } else {
        for (_OBJECT* member : liveSquadOrSelf(object))
            markSelected(member);
    }
    // A client's object list has to be written before the select message, which carries only the
    // slot and the set number.
    cui_preselect();
    const int32_t number = newSelectionNumber();
    cui_addSelectionSetFromList(selectionList(), number);
    tellSession(NetMsg<NETMSG_SELECTOBJECT>{cui_localSlot(), number});
}

// Unlike cui_selectObject this leaves out members held by another player. The members are copied
// into a vector first, so the found set is no longer needed once the new one is registered.
void cui_groupObjects(_OBJECT* object)
{
    if (!cui_liveObject(object))
        return;
    const cui_selectionSet* set = cui_findSelectionSet(object);
    std::vector<_OBJECT*> collected;
    for (_OBJECT* member : set ? liveMembers(*set) : liveSquadOrSelf(object))
        if (heldByNobodyElse(member))
            collected.push_back(member);
    for (_OBJECT* member : collected) {
        member->bSelected = 1;
        addToObjectPtrs(member, selectionList());
    }
    const int32_t number = newSelectionNumber();
    cui_addSelectionSetFromList(selectionList(), number);
    forEachObjectPtr(selectionList(), [](_OBJECT* selected) {
        selected->lObjAttribs4 |= kAttr4InSelectionSet;
        return 0;
    });
    // Only the members just collected are sent, whereas cui_selectObject sends the complete
    // selection.
    cui_preselectVector(collected);
    tellSession(NetMsg<NETMSG_GROUPOBJECTS>{cui_localSlot(), number});
}

// Sorts the objects of a rectangle into existing sets, squads and loose ones, and registers each
// group as a set. Then it selects the first object. For A, B, C and D, with A and B a squad and C
// in a set with E, the groups are A B and C E, and D is left as the rest.
void cui_rectSelect(const std::vector<_OBJECT*>& objects)
{
    // 1. The sets and squads the objects belong to, each noted once.
    std::vector<const cui_selectionSet*> notedSets;
    std::vector<const _OBJECTPTRS*> notedSquads;
    std::vector<_OBJECT*> squadHeads;
    for (_OBJECT* object : objects) {
        if (!cui_liveObject(object))
            continue;
        const cui_selectionSet* set =
            (object->lObjAttribs4 & kAttr4InSelectionSet) ? cui_findSelectionSet(object) : nullptr;
        if (set) {
            if (std::find(notedSets.begin(), notedSets.end(), set) == notedSets.end())
                notedSets.push_back(set);
            // Membership in a set takes precedence: such an object is not looked at for its squad.
            continue;
        }
        const _OBJECTPTRS* squad = squadListOf(object);
        // A squad of one is not noted, so its object stays in the rest.
        if (squad && squadBlockGetSize(object) >= 2 &&
            std::find(notedSquads.begin(), notedSquads.end(), squad) == notedSquads.end()) {
            notedSquads.push_back(squad);
            squadHeads.push_back(object);
        }
    }
    // 2. Each becomes a group of its objects; what they hold leaves the rest.
    std::vector<std::vector<_OBJECT*>> groups;
    for (_OBJECT* head : squadHeads)
        groups.push_back(squadMembersOrSelf(head));
    // The sets are copied before step 3 registers new ones, so the groups do not depend on the
    // noted pointers any more.
    for (const cui_selectionSet* set : notedSets) {
        std::vector<_OBJECT*> copy;
        for (const _REFOBJ& ref : set->objects)
            if (_OBJECT* member = getRefObject(ref))
                copy.push_back(member);
        groups.push_back(std::move(copy));
    }
    std::vector<_OBJECT*> rest = objects;
    for (const std::vector<_OBJECT*>& group : groups) {
        // A group may hold members that lay outside the rectangle. They are flagged too, and
        // removing them from the rest does nothing.
        for (_OBJECT* member : group) {
            if (cui_liveObject(member))
                member->lObjAttribs4 |= kAttr4InSelectionSet;
            rest.erase(std::remove(rest.begin(), rest.end(), member), rest.end());
        }
    }
    // 3. One number for every set this action makes.
    const int32_t number = newSelectionNumber();
    for (const std::vector<_OBJECT*>& group : groups)
        cui_addSelectionSetFromVector(group, number);
    if (!rest.empty())
        cui_addSelectionSetFromVector(rest, number);
    // 4. A client asks the host to make what is left one squad.
    if (onClient()) {
        // The rest is written even when it is empty, so the message after it always follows a list
        // made by this action.
        cui_preselectVector(rest);
        tellSession(NetMsg<NETMSG_ITIF_RECTSELECT>{cui_localSlot(), number});
    }
    // 5. The first object found, with its set.
    cui_deselectAll();
    // The old selection is gone by now, so the list holds just the first object's set, which
    // cui_selectObject registers under a further number.
    if (!objects.empty() && cui_liveObject(objects.front()))
        cui_selectObject(objects.front());
}

// Borrows an object list for the search and does nothing when none is free. The result is copied
// out before the list is cleared and released, because cui_rectSelect runs after the list has been
// given back.
void cui_onSelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return;
    LockAndClearObjectPtrs(list, "op_newUnits", __LINE__);
    const int32_t count = SelectBestAlliedParty(list, x1, y1, x2, y2);
    const std::vector<_OBJECT*> chosen = objectPtrsMembers(list);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    dbgLog("[sel] rectangle %d %d %d %d: %d\n", int(x1), int(y1), int(x2), int(y2), int(count));
    if (count > 0)
        cui_rectSelect(chosen);
}

void cui_deselectAll()
{
    // The flags must be cleared while the list still names the objects; once the list is empty
    // they could not be found from here.
    forEachObjectPtr(selectionList(), [](_OBJECT* object) {
        object->bSelected = 0;
        return 0;
    });
    clearObjectPtrs(selectionList());
    g_selection = cui_selectionState{};
    tellSession(NetMsg<NETMSG_ITIF_DESELECT>{cui_localSlot()});
}

// Drops a building placement in progress along with the selection. Only a client goes through
// cui_deselectAll and its message; unlocking and freeing the markers happen on every machine.
void cui_resetSelection()
{
    selectionState().pendingBuildingType = 0;
    if (onClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
}

void cui_lockObject(_OBJECT* object)
{
    lockObject(object);
}

void cui_preselect()
{
    cui_preselectVector(cui_collectSelected());
}

// Does nothing except on a client. Objects beyond the limit are left out of the message but stay
// in the local selection.
void cui_preselectVector(const std::vector<_OBJECT*>& objects)
{
    if (!onClient())
        return;
    NetMsg<NETMSG_CLIENTPRESELECT> msg;
    msg.player = cui_localSlot();
    for (const _OBJECT* object : objects) {
        if (int32_t(msg.refs.items.size()) == kMaxPreselectObjects) {
            // The message length must stay below 8,192 bytes: the rest stays unmirrored.
            dbgLog("cui_preselectVector: %d objects, the first %d sent\n", int(objects.size()),
                   int(kMaxPreselectObjects));
            break;
        }
        msg.refs.items.push_back(NetObjRef{object->sHostObjNr, object->lUniqueId});
    }
    writeClientRequest(msg);
}

// Answers true only when the opsids or the marker target differ from the stored state, and only
// then moves the time of the last change.
bool cui_updateSelectedOpsIds()
{
    CSelectionState& state = selectionState();
    std::map<int32_t, _OBJECT*> byOpsId;
    forEachObjectPtr(selectionList(), [&byOpsId](_OBJECT* object) {
        // The first object with an opsid is kept and later ones are ignored: objects with the ids
        // 12, 12 and 30 give two entries.
        byOpsId.emplace(object->sOpsId, object);
        return 0;
    });
    // The marker values: the preferred target the first selected squad (in opsid order) has
    // been given, as its type and the object.
    int16_t markerValue = 0;
    _REFOBJ markerRef;
    for (const auto& [opsId, object] : byOpsId) {
        const _OBJEXT* ext = objExtOf(object);
        if (!ext || ext->sPreferredTargetType == 0)
            continue;
        markerValue = ext->sPreferredTargetType;
        // When the target object is gone its type is still kept, with the reference left unset.
        // The search ends at this object either way.
        if (getRefObjectLive(ext->preferredTarget))
            markerRef = ext->preferredTarget;
        break;
    }
    std::set<int32_t> opsIds;
    for (const auto& entry : byOpsId)
        opsIds.insert(entry.first);
    // Unique ids are compared only when the new reference is set, since an unset one names no
    // object. With a set reference the id tells apart two objects that used the same number.
    const bool markerSame = markerValue == state.markerValue && markerRef.sObjNr == state.markerRef.sObjNr &&
                            (!markerRef.isSet() || markerRef.lUniqueId == state.markerRef.lUniqueId);
    if (opsIds == state.selectedOpsIds && markerSame)
        return false;
    state.selectedOpsIds = std::move(opsIds);
    state.lastChangeTime = getGameTime();
    state.markerValue = markerValue;
    state.markerRef = markerRef;
    return true;
}

void cui_updateSelectionInfo()
{
    // Counts distinct opsids, not objects. With none or one the menu is built for the first
    // selected object, which is null when nothing is selected; with two or more the markers are
    // removed.
    if (selectionState().selectedOpsIds.size() < 2)
        buildObjectCommandMenu(getFirstSelectedObject());
    else
        freeMarkerObjects();
}

// The stored type decides what is shown. If it is 0, the type of the referenced object is used,
// and without a live object there is no marker.
_OBJECT* cui_updateSelectionMarker()
{
    const CSelectionState& state = selectionState();
    int16_t shown = state.markerValue;
    if (shown == 0) {
        const _OBJECT* target = getRefObjectLive(state.markerRef);
        if (!target)
            return nullptr;
        shown = target->sGroup;
    }
    return createPreferredTargetItem(shown, gameShell().view().width);
}

bool cui_isEnabled()
{
    return selectionState().inputEnabled;
}

void cui_enable(bool enable)
{
    CSelectionState& state = selectionState();
    // Repeating the current setting has no effect, so the mouse is not released again and the
    // selection survives.
    if (state.inputEnabled == enable)
        return;
    if (enable) {
        gameShell().releaseMouseInput(true);
        state.inputEnabled = true;
        return;
    }
    gameShell().releaseMouseInput(false);
    // Switching off also ends a building placement and drops the selection; the switch itself
    // changes last. Switching on restores none of this.
    state.pendingBuildingType = 0;
    if (onClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
    state.inputEnabled = false;
}

// Answers an empty vector when no object list is free. The search collects by party alone, so each
// hit is filtered through isOwnSelectable before the borrowed list is cleared and released.
std::vector<_OBJECT*> cui_collectOwnUnitsInRect(const _rect& rect)
{
    std::vector<_OBJECT*> objects;
    const int16_t party = getLocalParty();
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return objects;
    LockAndClearObjectPtrs(list, "op_newUnits", __LINE__);
    const int32_t corners[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
    collectPartyObjectsInRect(corners, list, party);
    for (_OBJECT* object : objectPtrsMembers(list))
        if (isOwnSelectable(object, party))
            objects.push_back(object);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    return objects;
}

std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect)
{
    std::vector<_OBJECT*> objects = cui_collectOwnUnitsInRect(rect);
    // The stable sort keeps the order of the search among objects that share an opsid.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const _OBJECT* a, const _OBJECT* b) { return a->sOpsId < b->sOpsId; });
    return objects;
}

void cui_onCommandClick(const _rect& rect)
{
    dbgLog("cui_onCommandClick %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1), int(rect.y1));
}

// ---- quick-select groups ----

void cui_qs::assign(int32_t group, int32_t opsId)
{
    if (group < 0 || group >= kGroups)
        return;
    CObjectVector& members = m_groups[size_t(group)];
    // The group is emptied before the object is looked up, so an opsid without a live object
    // leaves it empty.
    members.clear();
    _OBJECT* object = cui_liveObject(findObjectByOpsId(opsId));
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object))
        members.add(member);
}

// Applies loaded opsids first, then rebuilds each group from the squad of its best live member.
// When the members have split into several squads, the group follows the one with the highest
// rank.
void cui_qs::update()
{
    if (!m_pending.empty()) {
        const std::vector<int32_t> pending = std::move(m_pending);
        m_pending.clear();
        for (size_t i = 0; i < pending.size() && i < size_t(kGroups); ++i)
            assign(int32_t(i), pending[i]);
    }
    std::vector<int32_t> firsts;
    for (int32_t i = 0; i < kGroups; ++i) {
        CObjectVector& members = m_groups[size_t(i)];
        if (members.size() == 0) {
            firsts.push_back(-1);
            continue;
        }
        _OBJECT* best = nullptr;
        int32_t bestRank = -1;
        for (const _REFOBJ& ref : members.entries()) {
            _OBJECT* member = cui_liveObject(getRefObject(ref));
            // A member whose opsid already leads an earlier group is passed over, so lower group
            // numbers keep their claim and two groups do not settle on the same leading opsid.
            if (!member || std::find(firsts.begin(), firsts.end(), member->sOpsId) != firsts.end())
                continue;
            // The rank is the squad size plus the leader bonus: a plain squad of six gives 6, a
            // leader's squad of two gives 1002. On a tie the earlier entry stays.
            const int32_t rank = squadBlockGetSize(member) + (do_obj_isCol102OrFlag(member) ? kLeaderRank : 0);
            if (rank > bestRank) {
                bestRank = rank;
                best = member;
            }
        }
        // best is found before the call because assign clears the members just searched. Without a
        // candidate, -1 is passed on.
        assign(i, best ? best->sOpsId : -1);
        firsts.push_back(cui_getQsFirstOpsId(i));
    }
}

// Writes one opsid for each group in order, -1 for an empty one; load must read the same count in
// the same order.
void cui_qs::save(_datastream& stream) const
{
    for (int32_t i = 0; i < kGroups; ++i)
        stream.writeLong(cui_getQsFirstOpsId(i));
}

bool cui_qs::load(_datastream& stream)
{
    // Everything is read into a local vector first, so a failed stream leaves the pending opsids
    // as they were. The objects are looked up only in the next update.
    std::vector<int32_t> pending(static_cast<size_t>(kGroups));
    for (int32_t& opsId : pending)
        opsId = stream.readLong();
    if (stream.hasFailed())
        return false;
    m_pending = std::move(pending);
    return true;
}

void cui_qs::clear()
{
    for (CObjectVector& members : m_groups)
        members.clear();
    // Loaded opsids still waiting must go as well, or the next update would fill the groups again.
    m_pending.clear();
}

int32_t cui_getQsFirstOpsId(int32_t group)
{
    if (group < 0 || group >= cui_qs::kGroups)
        return -1;
    const CObjectVector& members = g_quickSelect.group(group);
    if (members.size() == 0)
        return -1;
    // Looks at the front entry alone: if that object is gone the answer is -1, even when later
    // members are alive. getQsFirstLiveMember searches on past dead entries.
    const _OBJECT* first = cui_liveObject(getRefObject(members.entries().front()));
    return first ? first->sOpsId : -1;
}

int32_t cui_findObjectQs(int32_t opsId)
{
    // Empty groups answer -1, so without the second test a search for -1 would find the first
    // empty group.
    for (int32_t i = 0; i < cui_qs::kGroups; ++i)
        if (cui_getQsFirstOpsId(i) == opsId && opsId != -1)
            return i;
    return -1;
}

void cui_clearQs()
{
    g_quickSelect.clear();
}

_OBJECT* getQsFirstLiveMember(int32_t group)
{
    if (group < 0 || group >= cui_qs::kGroups)
        return nullptr;
    for (const _REFOBJ& ref : g_quickSelect.group(group).entries())
        if (_OBJECT* object = cui_liveObject(getRefObject(ref)))
            return object;
    return nullptr;
}

// ---- interface-command selection side ----

int16_t ITIF_SelectObject(_OBJECT* object, int32_t, int32_t)
{
    if (!cui_liveObject(object))
        return 0;
    const bool adding = gameShell().isKeyBindingPressed(kAddToSelectionBinding);
    const bool unitTarget = getTypeClass(object->sGroup) == kColClassOfUnits;
    const _OBJECT* first = getFirstSelectedObject();
    // With the binding held, the selection is kept only if it starts with a unit. A selected
    // building is dropped before a unit is added, so the two do not mix.
    const bool clearFirst = !adding || (first && getTypeClass(first->sGroup) != kColClassOfUnits);
    if (onClient()) {
        if (clearFirst)
            cui_deselectAll();
        // With the binding held, a target that is not a unit is not added: with units selected,
        // clicking a building leaves them selected and still answers 1.
        if (!adding || unitTarget)
            cui_selectObject(object);
    } else {
        if (clearFirst)
            cui_resetSelection();
        // Off a client the selection goes through the lock calls, not through cui_selectObject, so
        // no set is registered and no select message written at this point.
        if (!adding || unitTarget)
            lockObject(object);
    }
    return 1;
}

}  // namespace zq
