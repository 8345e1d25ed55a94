// Choosing the interface command for the selection and the object under the cursor.
#include "commands/input/itifchoice.h"

#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/orderpredicates.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/weapons/weapons.h"
#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/localparty.h"
#include "objects/orders/commandlists.h"
#include "objects/queries/objectpicking.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

namespace {

// The two commands that are overloaded by name, told apart by their signature.
InterfaceCommand* const kNewDestination = &ITIF_NewDestination;
InterfaceCommand* const kSelectObject = &ITIF_SelectObject;

// Selected types are compared with this value of the class column. The class is read by
// isUnitType, which gates moving, attacking and building.
constexpr int32_t kUnitClass = 3;
constexpr int32_t kColFactory = 101;
constexpr int32_t kColJoinsSquads = 102;
constexpr int32_t kColMapElement = 115;
constexpr int32_t kMapElementKind = 5;
constexpr int32_t kColJoinableTypes = 125;
constexpr int32_t kColTargetCommands = 126;
constexpr int32_t kColBuildList = 132;
constexpr int32_t kColJudgeByOwner = 434;
constexpr int32_t kColCommandable = 480;
// Holds all bits of kAttr3Busy plus bit 29, so an object that counts as busy is also not free,
// while one with only bit 29 set is not free yet not busy.
constexpr uint32_t kAttr3NotFree = 0x2000001c;
constexpr uint32_t kAttr3Busy = 0x1c;
constexpr uint32_t kExtNoOrders = 0x100000;
constexpr uint32_t kExtCommanded = 0x1;
constexpr uint32_t kTypeFlagSelectInNumbers = 0x800;
constexpr int32_t kRequestCommandForTarget = 4;
constexpr int32_t kRequestCommandForSelected = 10;
constexpr uint8_t kRelationSelf = 16;
constexpr uint8_t kRelationAllied = 17;

// Player input is held by the application's input lock (the in-game menu over the level).
bool inputBlocked()
{
    return gameShell().isInputLocked();
}

int32_t selectionCount()
{
    return int32_t(cui_collectSelected().size());
}

// Main types are 0 when there is no object, so 0 and negative types answer false before the
// database is asked.
bool hasType(int32_t type, int32_t column)
{
    return type > 0 && typeHas(type, column);
}

// The database takes 16-bit type numbers. Without the range test a larger value would be narrowed
// and read another type's column: 0x10005 would become 5.
int32_t countOf(int32_t type, int32_t column)
{
    if (type < 0 || type >= 0x8000)
        return 0;
    return g_itemDb.getCount(int16_t(type), int16_t(column));
}

bool listHas(int32_t type, int32_t column, int32_t value)
{
    const int32_t n = countOf(type, column);
    for (int32_t i = 0; i < n; ++i) {
        if (typeLong(type, column, i) == value)
            return true;
    }
    return false;
}

bool isUnitType(int32_t type)
{
    return type > 0 && typeLong(type, kColClass) == kUnitClass;
}

bool canBuild(int32_t type)
{
    return countOf(type, kColBuildList) >= 1;
}

// A missing object gives -1, which isHostile treats as hostile to nobody.
int32_t partyOf(const _OBJECT* object, bool useOwner)
{
    if (!object)
        return -1;
    return useOwner ? object->sCreatingParty : object->sParty;
}

// In a squad whose extension record has a commander.
bool inCommandedSquad(const _OBJECT* object)
{
    if (!squadListOf(object))
        return false;
    const _OBJEXT* ext = objExtOf(object);
    return ext && (ext->lFlags & kExtCommanded) != 0;
}

// One busy member is enough to hold the whole squad back from an attack, whereas selectItif looks
// at the first selected object alone.
bool anyMemberBusy(_OBJECT* object)
{
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if ((member->lObjAttribs3 & kAttr3Busy) != 0)
            return true;
    }
    return false;
}

// Marked as a target for the local party: bit 31 of lObjAttribs4 with the local party in the top
// four bits of the marked entry (the squad's key-128 entry).
bool markedForLocalParty(const _OBJECT* object)
{
    const int16_t local = getLocalParty();
    return object && local != kNoLocalParty && do_obj_isCapturedKind(object, local);
}

bool isHostile(int32_t partyA, int32_t partyB)
{
    return partyA >= 0 && partyB >= 0 && isPartyHostile(partyA, partyB);
}

// Puts the request to the handler of object, with other as the counterpart. Null means the handler
// named no command, and the caller goes on to its next rule.
InterfaceCommand* commandAnswer(_OBJECT* object, _OBJECT* other, int32_t code)
{
    return do_obj_request(object, other, code, 0).asCommand();
}

// The interface command column 126 of the type names for the target type; found is set when a pair
// names the target type (an entry that names no interface command then counts as none).
InterfaceCommand* commandForTargetType(int32_t type, int32_t targetType, bool& found)
{
    found = false;
    const int32_t n = countOf(type, kColTargetCommands);
    // The column is a flat list of pairs, target type and then handle. With the five entries 40,
    // h1, 55, h2, 60 the loop visits 0 and 2; the unpaired 60 is never read.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        if (typeLong(type, kColTargetCommands, i) == targetType) {
            found = true;
            return interfaceCommandOfHandle(typeLong(type, kColTargetCommands, i + 1));
        }
    }
    return nullptr;
}

// Runs for a selected object that relates to the local player as 1, so r is not null here, while q
// may be. The order of the tests is the priority: attack, transporter, handler answers, type
// pairs, joining, and only then the commands for free ground. final tells selectItif whether its
// rule for busy objects may still replace the result.
InterfaceCommand* chooseForOwnObject(_OBJECT* r, _OBJECT* q, bool hostile, int32_t partyR, int32_t partyT,
                                     int32_t relT, int32_t mR, int32_t mT, bool& final)
{
    final = true;
    if (hostile || q) {
        // An attack needs a hostile or marked target, no busy squad member, a weapon class that
        // applies to the target, and a unit type. If one of these is missing, the later rules
        // still get their turn, even for a hostile target.
        if ((hostile || markedForLocalParty(q)) && !anyMemberBusy(r) && q &&
            do_type_getClassWeapon(r->sWeaponType, q) && isUnitType(r->sGroup))
            return &ITIF_NewDestinationSelection;
        if (q) {
            const _OBJEXT* ext = objExtOf(q);
            // A target without an extension record counts as one that does not refuse orders.
            if ((!ext || (ext->lFlags & kExtNoOrders) == 0) && do_obj_isPlayerOrderable(q) &&
                do_type_matchesKindCode(r, 0, q->sGroup)) {
                // Clearing final lets a busy object keep this command; selectItif would otherwise
                // turn it into ITIF_None.
                final = false;
                return &ITIF_EnterTransporter;
            }
            // The selected object's handler is asked before the target's, each with its own
            // request code, so its answer wins when both have one.
            if (InterfaceCommand* answer = commandAnswer(r, q, kRequestCommandForTarget))
                return answer;
            if (InterfaceCommand* answer = commandAnswer(q, r, kRequestCommandForSelected))
                return answer;
        }
    }
    bool found = false;
    InterfaceCommand* paired = commandForTargetType(mR, mT, found);
    // A pair that names the target type ends the choice even when its handle gives null. That is
    // why found is kept apart from the returned pointer.
    if (found)
        return paired;
    if (q) {
        // Joining works in both directions: here the selected type lists the target's type, below
        // the target's type lists the selected one. In each case the squad on the listed side must
        // not be commanded already.
        if (partyT == partyR && hasType(mR, kColJoinsSquads) && listHas(mR, kColJoinableTypes, mT) &&
            !inCommandedSquad(q))
            return &ITIF_ActOnObject;
        if (hasType(mT, kColJoinsSquads) && listHas(mT, kColJoinableTypes, mR)) {
            const _OBJECT* leader = squadListFirst(squadListOf(q));
            // A target squad of two or more whose first member differs from the selected object in
            // state or type is selected instead of joined.
            if (do_squad_getSize(q) >= 2 && leader &&
                (leader->sState != r->sState || leader->sGroup != r->sGroup))
                return kSelectObject;
            if (partyT == partyR && !inCommandedSquad(r))
                return &ITIF_ActOnObject;
        }
        int32_t count = 0;
        int32_t kind = 0;
        // Both objects are tested with the wider mask, so bit 29 alone already rules out this kind
        // of joining.
        const bool free = (r->lObjAttribs3 & kAttr3NotFree) == 0 && (q->lObjAttribs3 & kAttr3NotFree) == 0;
        if (!hostile && partyT == partyR && (getTypeObjectFlags(mR) & kTypeFlagSelectInNumbers) != 0 && free &&
            do_obj_relationTo(r, q, count, kind) != kRelationNone &&
            !(inCommandedSquad(r) && inCommandedSquad(q)))
            return &ITIF_ActOnObject;
    }
    // The relation is 0 only when there is no target. An object that matched no rule above
    // therefore ends here, and everything below deals with free ground.
    if (relT != 0)
        return &ITIF_None;
    if (hasType(mR, kColFactory))
        return &ITIF_NewFactoryObjectsDestination;
    if (isUnitType(mR) && canBuild(mR) && interfaceState().pendingBuildingType != 0)
        return &ITIF_BuildBuilding;
    if (isUnitType(mR))
        return kNewDestination;
    return &ITIF_None;
}

// Turns the mouse's screen position into level coordinates by adding the view's corner: with the
// view's left edge at 400 and the mouse at 120, x is 520.
void mousePosition(int32_t& x, int32_t& y)
{
    const IGameShell& shell = gameShell();
    const GameView view = shell.view();
    x = view.left + shell.mouseScreenX();
    y = view.top + shell.mouseScreenY();
}

}  // namespace

int16_t getRelationToLocalPlayer(const _OBJECT* object, bool useOwner)
{
    if (!object)
        return 0;
    const int32_t party = partyOf(object, useOwner);
    const int32_t local = getLocalParty();
    // Hostility is tested first, so a hostile party answers 3 whatever its relation code or the
    // type's columns say.
    if (isPartyHostile(local, party))
        return 3;
    const uint8_t relation = getPartyRelation(local, party);
    if (relation == kRelationSelf || relation == kRelationAllied || party == local)
        return typeHas(object->sGroup, kColCommandable) ? 1 : 2;
    return 2;
}

InterfaceCommand* selectItif(_OBJECT* r, _OBJECT* q)
{
    if (selectionCount() >= 2)
        return selectItifMulti(r, q);
    if (inputBlocked())
        return nullptr;
    const bool useOwner = r && typeHas(r->sWeaponType, kColJudgeByOwner);
    const bool busy = r && (r->lObjAttribs3 & kAttr3Busy) != 0;
    int32_t relR = getRelationToLocalPlayer(r, false);
    const int32_t relT = getRelationToLocalPlayer(q, useOwner);
    // When both sides are commandable but belong to different parties, the selected object is
    // treated as absent. With party 1 selected and an allied, commandable target of party 2, relR
    // drops to 0 and relT stays 1, so the click selects the target.
    if (r && q && relR == 1 && relT == 1 && r->sParty != q->sParty)
        relR = 0;
    const int32_t mR = r ? do_squad_getMainType(r) : 0;
    const int32_t mT = q ? do_squad_getMainType(q) : 0;
    const int32_t partyR = partyOf(r, false);
    const int32_t partyT = partyOf(q, useOwner);
    const bool hostile = isHostile(partyR, partyT);

    InterfaceCommand* h = nullptr;
    bool final = true;
    // Map elements come first and need no selection. A building placement in progress comes next,
    // so it wins over whatever object lies under the cursor.
    if (q && typeLong(mT, kColMapElement) == kMapElementKind)
        h = &ITIF_MapObject;
    else if (r && interfaceState().pendingBuildingType != 0 && isUnitType(mR) && canBuild(mR))
        h = &ITIF_BuildBuilding;
    else if (relR == 0)
        h = relT == 1 || relT == 2 ? kSelectObject : &ITIF_None;
    else if (relR != 1)
        h = &ITIF_None;
    else
        h = chooseForOwnObject(r, q, hostile, partyR, partyT, relT, mR, mT, final);

    // A busy object may still move, attack or change the selection; any other final choice becomes
    // ITIF_None.
    if (final && busy && h != kNewDestination && h != kSelectObject && h != &ITIF_NewDestinationSelection)
        h = &ITIF_None;
    return h;
}

// Several selected objects get a shorter set of rules: no handler requests, type pairs, joining or
// busy test. A target that is not hostile gives ITIF_None here, which runItif turns into a
// selection if the clicked flag is set.
InterfaceCommand* selectItifMulti(_OBJECT* r, _OBJECT* q)
{
    if (inputBlocked())
        return nullptr;
    const bool useOwner = r && typeHas(r->sWeaponType, kColJudgeByOwner);
    const int32_t relR = getRelationToLocalPlayer(r, false);
    const int32_t relT = getRelationToLocalPlayer(q, useOwner);
    const bool hostile = isHostile(partyOf(r, false), partyOf(q, useOwner));
    if (q && typeLong(do_squad_getMainType(q), kColMapElement) == kMapElementKind)
        return &ITIF_MapObject;
    if (relR == 0)
        return relT == 1 || relT == 2 ? kSelectObject : &ITIF_None;
    if (relR == 1 && hostile)
        return &ITIF_NewDestinationSelection;
    if (relR == 1 && relT == 0)
        return kNewDestination;
    return &ITIF_None;
}

int16_t runItif(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    // The first selected object alone stands for the selection when the command is chosen.
    _OBJECT* first = getFirstSelectedObject();
    InterfaceCommand* h = selectItif(first, target);
    if ((flags & kItifClicked) != 0 && target && h == &ITIF_None)
        h = kSelectObject;
    // With the append modifier held, a point that already carries an order of the first object
    // overrides the choice made above, even a null one.
    if (first && (gameShell().modifierKeys() & kOrderAppend) != 0) {
        if (findCmdAtPoint(first, x, y))
            h = kNewDestination;
        else if (CGroupCmdUtils::isQueuedDestination(first, x, y))
            h = &ITIF_TypeCommand;
    }
    if (h) {
        const int16_t answer = h(target, x, y, flags);
        if (answer != 0)
            return answer;
    }
    return kCursorNotAllowed;
}

int16_t queryItifCursor(_OBJECT* target)
{
    int32_t x = 0;
    int32_t y = 0;
    mousePosition(x, y);
    // The marker test precedes the input test, so a marker under the mouse answers 4 even while
    // input is off.
    if (findPoolObjectInBox(x, y, 0, 0))
        return kCursorNotAllowed;
    if (!cui_isEnabled() || inputBlocked())
        return kCursorInputOff;
    return runItif(target, x, y, kItifQuery);
}

int16_t executeItifAtMouse(_OBJECT* target)
{
    const int32_t flags = gameShell().mouseButtonScheme() == 1 ? kItifClicked | kItifExecute : kItifExecute;
    // A forced mouse command passes this gate, but selectItif tests the input lock again on its
    // own.
    if ((!cui_isEnabled() || inputBlocked()) && !gameShell().isMouseCommandForced())
        return int16_t(flags);
    int32_t x = 0;
    int32_t y = 0;
    mousePosition(x, y);
    return runItif(target, x, y, flags);
}

void beginLineDrag()
{
    InterfaceState& state = interfaceState();
    // Both conditions count at press time: a move must have left the line drag pending, and the
    // first selected object's squad must have a main type with column 31.
    if (state.pendingMouseCommand == kMouseCmdLineDrag && do_squad_mainTypeHasCol31(getFirstSelectedObject()))
        state.lineDrag = true;
}

void armClickWait()
{
    InterfaceState& state = interfaceState();
    if (state.pendingMouseCommand == kMouseCmdWaitClick)
        state.clickWait = true;
}

}  // namespace zq
