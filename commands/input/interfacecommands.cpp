// The interface commands and the interface state they share.
#include "commands/input/interfacecommands.h"

#include "behaviour/drawing/screengeometry.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/orders/orderpredicates.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/weapons.h"
#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/squadforming.h"
#include "commands/netmsg.h"
#include "commands/orders/buildrefusal.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "hud/hudlogs.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "map/search/bgridfreepos.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/locklist.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

// The destination command is overloaded by name; this picks the overload by its signature.
InterfaceCommand* const kNewDestination = &ITIF_NewDestination;

// The two refusal bits and the squad-only bit are tested on the flags word of an object's
// extension record, through extFlags. kAttr2ClickSelects belongs to another word, lObjAttribs2 of
// the object itself, so the two groups must not be mixed.
constexpr uint32_t kExtCannotMove = 0x4000000;
constexpr uint32_t kExtCannotRepair = 0x1000000;
constexpr uint32_t kExtOwnSquadOnly = 0x400000;
constexpr uint32_t kAttr2ClickSelects = 0x8000;
constexpr int32_t kEventAcknowledge = 306;
// Used twice in ITIF_SelectObject, as the event raised on the object and as the number of the
// voice played for it.
constexpr int16_t kEventSelected = 293;
constexpr int16_t kVoiceAttack = 536;
constexpr int32_t kColTypeCommand = 114;
// Column 338 is read from the row of a weapon type, while column 114 above it is read from the row
// of the selected object's own type.
constexpr int32_t kColWeaponKind = 338;
constexpr int32_t kWeaponKindMoves = 2;
constexpr int16_t kTypeFactoryBuilding = 856;
// The one building type whose cells ITIF_NewDestinationMulti accepts as a destination; a cell of
// another building refuses the order.
constexpr int16_t kTypeDestinationOpenBuilding = 343;
constexpr int16_t kTypeHumanTransporter = 4;
constexpr int16_t kTypeCultTransporter = 715;
constexpr int16_t kTypeGateship = 579;
constexpr int32_t kUnitClass = 3;
// A value of the lock word that is no player's slot. ITIF_SelectObject shows a cursor of its own
// for it and does not count it as a lock held by another player.
constexpr int16_t kScriptLocked = -32768;
constexpr int16_t kDestinationMarkerType = 0;
constexpr float kUpperHalf = 0.5f;

// With this bit set a command is only asked which cursor to show. The commands that test it return
// that cursor before they acknowledge, send or build an order.
bool querying(int32_t flags)
{
    return (flags & kItifQuery) != 0;
}

// The keys are read at the moment of the call. A client puts the word into its request, so the
// host can act on the keys that were held when the player clicked.
uint32_t modifiers()
{
    return gameShell().modifierKeys();
}

int16_t localSlot()
{
    return netmsgLayer().session().localSlot;
}

// The operation number is deduced from the message record, so a call site names it just once, in
// the type of the record it fills.
template <uint16_t Op>
void sendRequest(const NetMsg<Op>& msg)
{
    netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
}

// A request has to carry the number by which the host knows the object, because a client's own
// pool number may differ from it. No object goes out as -1.
int16_t hostNumber(const _OBJECT* object)
{
    return object ? object->sHostObjNr : int16_t(-1);
}

// Sent beside the host number, since a pool number alone cannot tell an object from a later one in
// the same place. No object is again -1.
int32_t uniqueIdOf(const _OBJECT* object)
{
    return object ? object->lUniqueId : -1;
}

// An object without an extension record reads as 0, so each flag test on it fails and nothing is
// forbidden to it.
uint32_t extFlags(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext ? ext->lFlags : 0;
}

// Compares squares, so no root is needed, and uses 64 bits so that the products cannot overflow.
// Offsets of 3 and 4 give 25, which is near enough from a repeat distance of 5 upwards. Without a
// remembered destination nothing counts as near.
bool withinRepeatDistance(int32_t x, int32_t y)
{
    const InterfaceState& s = interfaceState();
    if (!s.lastDestSet)
        return false;
    const int64_t dx = int64_t(x) - s.lastDestX;
    const int64_t dy = int64_t(y) - s.lastDestY;
    return dx * dx + dy * dy <= int64_t(kRepeatClickDistance) * kRepeatClickDistance;
}

// The key is the sOpsId of the object that got the order, or -1 after an order to a multiple
// selection. The point is kept in 16 bits, so coordinates must stay within that range.
void rememberDestination(int32_t x, int32_t y, int32_t key)
{
    InterfaceState& s = interfaceState();
    s.lastDestSet = true;
    s.lastDestX = int16_t(x);
    s.lastDestY = int16_t(y);
    s.lastDestKey = key;
}

// The acknowledgement of the selected squad: event 306 on the object or every member of its squad
// (the leader's voice comes with it), unless the order is appended.
void acknowledge(_OBJECT* first)
{
    if (!first || (modifiers() & kOrderAppend) != 0)
        return;
    for (_OBJECT* member : squadMembersOrSelf(first))
        raiseObjectEvent(member, kEventAcknowledge, 0);
}

// A destination marker at the point, drawn for a few seconds by its draw handler. Only the newest
// one stays, so that markers never fill the marker pool.
void placeDestinationMarker(int32_t x, int32_t y)
{
    CObjectWorld& world = objectWorld();
    // Destination markers are recognised among the other used markers by the handle of their draw
    // handler. When that handler has no handle, no marker can be drawn or found again, so none is
    // made.
    const int32_t draw = handlerTable().handleOf(reinterpret_cast<GenericHandler>(&DrawDestination));
    if (draw <= 0)
        return;
    // The old markers are only flagged here and not unlinked, so the list does not change while it
    // is being walked.
    for (_OBJECT* marker : objectPtrsMembers(&world.markerUsed)) {
        if (marker->hDraw == uint32_t(draw))
            marker->bDeleted = 1;
    }
    // Creation may fail and return null; the order itself does not depend on the marker, so the
    // click then simply goes without one.
    _OBJECT* marker = createObject(world, 0, kDestinationMarkerType, int16_t(x), int16_t(y), 0, draw, 0, 0, 0,
                                   &world.markerUsed, &world.markerFree);
    if (marker)
        marker->sHeight = 0;
}

// The armed member of a selected object: the object, or the first member of its squad with a
// weapon row; null when none has one.
_OBJECT* armedMember(_OBJECT* object)
{
    if (!object)
        return nullptr;
    if (object->sWeaponType != 0)
        return object;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member->sWeaponType != 0)
            return member;
    }
    return nullptr;
}

// A squad is judged by its armed member. If the leader has weapon type 0 and the second member has
// type 12, the target is checked against type 12. A squad without a weapon, or a null target,
// gives false.
bool canAttack(_OBJECT* object, const _OBJECT* target)
{
    const _OBJECT* armed = armedMember(object);
    return armed && target && do_type_getClassWeapon(armed->sWeaponType, target);
}

// Decides in ITIF_SelectObject whether an object can be part of a selection that is built up with
// the keep key.
bool isUnitType(int32_t type)
{
    return typeLong(type, kColClass) == kUnitClass;
}

// The result is a list of its own, so a caller can sort it or give orders while walking it without
// touching the selection.
std::vector<_OBJECT*> selectedObjects()
{
    return cui_collectSelected();
}

// One click area holds two orders: a screen top value up to and including 0.5 means repair, a
// greater one means the other command. A query is answered here with the cursor of that half,
// without asking the inner command, whose own refusals come only when the order is run.
int16_t repairOr(_OBJECT* target, int32_t x, int32_t y, int32_t flags, InterfaceCommand* other, int16_t upperCursor,
                 int16_t lowerCursor)
{
    const bool upper = do_obj_getScreenTop(target) <= kUpperHalf;
    if (querying(flags))
        return upper ? upperCursor : lowerCursor;
    return upper ? ITIF_RepairUnit(target, x, y, flags) : other(target, x, y, flags);
}

// The map point a click at (x, y) on a map view element shows: the element's screen rectangle
// stands for the whole map.
void mapPointOfElement(const _OBJECT* element, int32_t x, int32_t y, int32_t& mapX, int32_t& mapY)
{
    ScreenRect rect;
    do_obj_getScreenRect(element, rect);
    // Both edges belong to the rectangle, hence the + 1. The lower limit of 1 keeps the divisions
    // below from dividing by zero on an empty or inverted rectangle.
    const int32_t w = std::max(1, rect.right - rect.left + 1);
    const int32_t h = std::max(1, rect.bottom - rect.top + 1);
    // Clamping to the last pixel keeps the result inside the map even for a click beside the
    // element. With left 10, right 109 and a map 4000 wide, x = 60 gives 50 * 4000 / 100 = 2000,
    // and x = 500 is clamped to 99 and gives 3960. The 64-bit product cannot overflow.
    const int64_t rx = std::clamp<int64_t>(int64_t(x) - rect.left, 0, w - 1);
    const int64_t ry = std::clamp<int64_t>(int64_t(y) - rect.top, 0, h - 1);
    mapX = int32_t(rx * g_mapPixelSize.width / w);
    mapY = int32_t(ry * g_mapPixelSize.height / h);
}

}  // namespace

// The single instance is made at the first call and lives until the program ends, so callers may
// hold the reference across further calls.
InterfaceState& interfaceState()
{
    static InterfaceState state;
    return state;
}

// Assigns fresh values to the same instance, so references taken earlier stay valid and see the
// reset state.
void resetInterfaceState()
{
    interfaceState() = InterfaceState{};
}

// Zero and negative handles stand for no command. The null they give must be checked by the
// caller, as ITIF_TypeCommand does.
InterfaceCommand* interfaceCommandOfHandle(int32_t handle)
{
    if (handle <= 0)
        return nullptr;
    return handlerAs<InterfaceCommand>(handlerTable().find(handle), HandlerKind::InterfaceCommand);
}

// Handles a single selected object and passes a larger selection on to ITIF_NewDestinationMulti.
// The result is 0 when an order went out; a cursor number means a query, a refusal or a repeated
// click.
int16_t ITIF_NewDestination(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    if (selectedObjects().size() > 1)
        return ITIF_NewDestinationMulti(target, x, y, flags);
    _OBJECT* first = getFirstSelectedObject();
    // An object that cannot move has its own cursor for the query, while the click itself returns
    // the general refusal.
    if (first && (extFlags(first) & kExtCannotMove) != 0)
        return querying(flags) ? kCursorCannotMove : kCursorNotAllowed;
    // An airborne object may be sent over an occupied cell, so for it the building grid does not
    // matter.
    if (querying(flags))
        return do_bgrid_isFree(x, y) || (first && do_obj_isAirborne(first)) ? kCursorMove : kCursorNotAllowed;
    if (!first)
        return kCursorNotAllowed;
    InterfaceState& state = interfaceState();
    // A second click close to the last destination by the same squad gives no new order. After
    // squad 12 was sent to a point, another click beside it only moves the remembered point, while
    // squad 15 clicking there passes this test and gets its order.
    if (first->sOpsId == state.lastDestKey && withinRepeatDistance(x, y)) {
        rememberDestination(x, y, state.lastDestKey);
        return kCursorMove;
    }
    if (cui_isEnabled())
        state.pendingMouseCommand = kMouseCmdLineDrag;
    const uint32_t keys = modifiers();
    acknowledge(first);
    // A client only asks for the move; the order is built on the host. The commands below that
    // test css_isClient in this way split their work along the same line.
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_NEWDESTINATION>{localSlot(), int32_t(keys), int16_t(x), int16_t(y)});
    else
        CGroupCmdUtils::newDestination(first, keys, x, y, -1);
    if ((flags & kItifNoMarker) == 0)
        placeDestinationMarker(x, y);
    rememberDestination(x, y, first->sOpsId);
    return 0;
}

int16_t ITIF_NewDestinationMulti(_OBJECT*, int32_t x, int32_t y, int32_t flags)
{
    // The grid gives a negative number where no building stands. On a client the number is the
    // host's and has to be mapped to the local object first, otherwise the type of an unrelated
    // object would be checked.
    const int16_t cell = bgridGetAt(x, y);
    if (cell >= 0) {
        int16_t number = cell;
        if (css_isClient())
            number = netmsgLayer().dispatcher().mappedObject(cell);
        const _OBJECT* building = number >= 0 ? getMainPoolObject(number) : nullptr;
        if (building && building->sGroup != kTypeDestinationOpenBuilding)
            return kCursorNotAllowed;
    }
    if (querying(flags))
        return kCursorMove;
    InterfaceState& state = interfaceState();
    // Unlike the single order this does not compare the key, so any remembered destination nearby
    // makes the click a repeat.
    if (withinRepeatDistance(x, y)) {
        rememberDestination(x, y, state.lastDestKey);
        return kCursorMove;
    }
    state.pendingMouseCommand = kMouseCmdNone;
    // Sorted by distance to the point, so the nearest object acknowledges and is the first to get
    // its order. The stable sort keeps the selection order among objects equally far away, and
    // squares are enough for comparing.
    std::vector<_OBJECT*> sorted = selectedObjects();
    const auto distance = [x, y](const _OBJECT* o) {
        const double dx = double(o->fSubX) - x;
        const double dy = double(o->fSubY) - y;
        return dx * dx + dy * dy;
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&distance](const _OBJECT* a, const _OBJECT* b) { return distance(a) < distance(b); });
    const uint32_t keys = modifiers();
    if (!sorted.empty())
        acknowledge(sorted.front());
    if (css_isClient()) {
        sendRequest(NetMsg<NETMSG_ITIF_NEWDESTINATION>{localSlot(), int32_t(keys), int16_t(x), int16_t(y)});
    } else {
        // These timers are started in a pass of their own, before the first object of the group
        // gets its destination.
        for (_OBJECT* object : sorted) {
            if (do_squad_mainTypeHasCol31(object))
                object->timers[kGroupMoveTimer].start(kGroupMovePeriod, false);
        }
        // Offsets keep a group from being sent to one single point. A spread of 64 would give
        // offsets from -32 to 31; a lone object gets a spread of 1, where both the remainder and
        // the half are 0, so it goes to the exact point.
        const int32_t spread = sorted.size() > 1 ? kDestinationSpread : 1;
        for (_OBJECT* object : sorted) {
            const int32_t dx = rand() % spread - spread / 2;
            const int32_t dy = rand() % spread - spread / 2;
            CGroupCmdUtils::newDestination(object, 0, x + dx, y + dy, -1);
        }
    }
    if ((flags & kItifNoMarker) == 0)
        placeDestinationMarker(x, y);
    // The key -1 marks the destination as one of a whole group and not of one squad.
    rememberDestination(x, y, -1);
    return 0;
}

// Sends the current selection once more to the remembered destination, on the host with a new
// random offset for each object. It neither moves the remembered point nor places a marker, and
// does nothing without a destination or a selection.
void cui_scatterToLastDestination()
{
    const InterfaceState& state = interfaceState();
    const std::vector<_OBJECT*> selected = selectedObjects();
    if (!state.lastDestSet || selected.empty())
        return;
    const int32_t x = state.lastDestX;
    const int32_t y = state.lastDestY;
    const uint32_t keys = modifiers();
    acknowledge(selected.front());
    if (css_isClient()) {
        sendRequest(NetMsg<NETMSG_ITIF_NEWDESTINATION>{localSlot(), int32_t(keys), int16_t(x), int16_t(y)});
        return;
    }
    for (_OBJECT* object : selected) {
        const int32_t dx = rand() % kDestinationSpread - kDestinationSpread / 2;
        const int32_t dy = rand() % kDestinationSpread - kDestinationSpread / 2;
        CGroupCmdUtils::newDestination(object, 0, x + dx, y + dy, -1);
    }
}

// Ends a line drag: the given point is where the line starts, and its end is taken from the mouse
// position at this moment.
int16_t ITIF_NewDestinationLine(_OBJECT*, int32_t x1, int32_t y1, int32_t)
{
    InterfaceState& state = interfaceState();
    if (!state.lineDrag)
        return 0;
    // Cleared before the size of the selection is checked, so a drag is used up even when fewer
    // than two objects are selected.
    state.lineDrag = false;
    if (selectedObjects().size() < 2)
        return 0;
    _OBJECT* first = getFirstSelectedObject();
    acknowledge(first);
    const IGameShell& shell = gameShell();
    // The mouse position is relative to the screen, so the corner of the view is added to get a
    // map point.
    const int32_t x2 = shell.view().left + shell.mouseScreenX();
    const int32_t y2 = shell.view().top + shell.mouseScreenY();
    // The start is rounded down to a multiple of 16, so 437 becomes 432. The end point is passed
    // on unrounded.
    const int32_t rx = x1 & ~15;
    const int32_t ry = y1 & ~15;
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_NEWDESTINATION_LINE>{localSlot(), uint16_t(rx), uint16_t(ry), uint16_t(x2),
                                                              uint16_t(y2)});
    else
        CGroupCmdUtils::addNewDestinationLine(first, rx, ry, x2, y2);
    return 0;
}

// An attack order for a selection that may be mixed: one object able to hit the target is enough
// to allow it, and the objects that cannot are passed over. The first capable one supplies the
// cursor and the voice.
int16_t ITIF_NewDestinationSelection(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    const std::vector<_OBJECT*> selected = selectedObjects();
    _OBJECT* firstCapable = nullptr;
    for (_OBJECT* object : selected) {
        if (canAttack(object, target)) {
            firstCapable = object;
            break;
        }
    }
    if (!firstCapable)
        return kCursorNotAllowed;
    if (querying(flags))
        return kCursorAttack;
    playObjectVoice(firstCapable, kVoiceAttack);
    for (_OBJECT* object : selected) {
        if (!canAttack(object, target))
            continue;
        _OBJECT* armed = armedMember(object);
        // The target is set on the armed member, which need not be the selected object itself.
        CGroupCmdUtils::setNewTarget(armed, target);
        // Only a lone selected object with a weapon of kind 2 is also sent to the clicked point.
        // Its keys word is 0, so held modifier keys do not affect this move.
        if (typeLong(armed->sWeaponType, kColWeaponKind) != kWeaponKindMoves || selected.size() != 1)
            continue;
        if (css_isClient())
            sendRequest(NetMsg<NETMSG_ITIF_NEWDESTINATION>{localSlot(), 0, int16_t(x), int16_t(y)});
        else
            CGroupCmdUtils::addNewDestination(object, 0, x, y, 0, -1);
    }
    return 0;
}

int16_t ITIF_NewFactoryObjectsDestination(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    // Accepts either open ground or a factory building of the local party as the new delivery
    // point. Another target is ignored with 0 and no refusal cursor.
    if (target && !(target->sGroup == kTypeFactoryBuilding && isLocalParty(target->sParty)))
        return 0;
    // Without a target the point itself must be free; this holds for the query as well as for the
    // order.
    if (!target && !do_bgrid_isFree(x, y))
        return kCursorNotAllowed;
    if (querying(flags))
        return kCursorDelivery;
    _OBJECT* factory = getFirstSelectedObject();
    if (!factory)
        return kCursorNotAllowed;
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_NEWFACTORYDESTINATION>{factory->sHostObjNr, factory->lUniqueId, uint16_t(x),
                                                                uint16_t(y), hostNumber(target),
                                                                uniqueIdOf(target)});
    // Runs on a client too, after its request, so the local factory object is set as well. Mind
    // the argument order: y comes before x.
    CGroupCmdUtils::setObjectLong(y, x, factory, target);
    placeDestinationMarker(x, y);
    return 0;
}

// A placement the builder refused: the refusal sound and a line in the game log saying why; the
// placement goes on (another click may find a better place).
static void tellRefusedPlacement(BuildRefusal why)
{
    g_soundCalls.play(kRefusedSound);
    GameLogAddRow(buildRefusalText(why), false);
    dbgLog("(i) building placement refused: %s\n", buildRefusalText(why));
}

// The query does not check the place, so the build cursor shows everywhere; whether the building
// fits is found out when the order is given.
int16_t ITIF_BuildBuilding(_OBJECT*, int32_t x, int32_t y, int32_t flags)
{
    if (querying(flags))
        return kCursorBuild;
    _OBJECT* first = getFirstSelectedObject();
    if (!first)
        return kCursorNotAllowed;
    const uint32_t keys = modifiers();
    InterfaceState& state = interfaceState();
    acknowledge(first);
    // Only the branch that builds here knows the outcome at once: an accepted placement raises
    // buildingsOrdered, and a refused one reads its reason directly after the failed call. A
    // client returns 0 without knowing whether the host accepts.
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_BUILDBUILDING>{localSlot(), int32_t(keys), uint16_t(state.pendingBuildingType),
                                                        int16_t(x), int16_t(y)});
    else if (CGroupCmdUtils::addBuildBuilding(first, keys, state.pendingBuildingType, x, y, false))
        ++state.buildingsOrdered;
    else
        tellRefusedPlacement(lastBuildRefusal());
    return 0;
}

// An order on a target object: asked, the cursor; told, the first selected object acknowledges and the
// order goes out as the client's request (request(keys)) or the host's builder (build(first, keys)).
template <typename Request, typename Build>
int16_t orderOnTarget(_OBJECT* target, int32_t flags, int16_t cursor, Request request, Build build)
{
    // Answered before the selection and the target are looked at, so a query also works with a
    // null target.
    if (querying(flags))
        return cursor;
    _OBJECT* first = getFirstSelectedObject();
    if (!first || !target)
        return kCursorNotAllowed;
    const uint32_t keys = modifiers();
    acknowledge(first);
    // Exactly one of the two callbacks runs, and only after both objects were found non-null, so
    // the callers' lambdas may use the target without a check. The keys are read once and handed
    // to whichever runs.
    if (css_isClient())
        request(keys);
    else
        build(first, keys);
    return 0;
}

int16_t ITIF_ContinueBuilding(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    return orderOnTarget(
        target, flags, kCursorBuild,
        [&](uint32_t keys) {
            sendRequest(NetMsg<NETMSG_ITIF_CONTINUEBUILDING>{localSlot(), int32_t(keys), target->sHostObjNr,
                                                               target->lUniqueId});
        },
        [&](_OBJECT* first, uint32_t keys) { CGroupCmdUtils::addContinueBuilding(target, keys, first); });
}

// The refusal flag of the target is tested ahead of the common path, because it changes the cursor
// of the query as well as the result of the click.
int16_t ITIF_RepairUnit(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    if ((extFlags(target) & kExtCannotRepair) != 0)
        return querying(flags) ? kCursorCannotRepair : kCursorNotAllowed;
    return orderOnTarget(
        target, flags, kCursorRepair,
        [&](uint32_t keys) {
            sendRequest(NetMsg<NETMSG_ITIF_REPAIRUNIT>{localSlot(), int32_t(keys), target->sHostObjNr, target->lUniqueId});
        },
        [&](_OBJECT* first, uint32_t keys) { CGroupCmdUtils::addRepairUnit(target, keys, first); });
}

// The argument order of the builder calls differs: addDeconstruct takes the keys, the selected
// object and then the target, while addRepairUnit takes the target first. Both objects have the
// same pointer type, so the compiler would not notice a swap.
int16_t ITIF_DeconstructBuilding(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    return orderOnTarget(
        target, flags, kCursorDeconstruct,
        [&](uint32_t keys) {
            sendRequest(NetMsg<NETMSG_ITIF_DECONSTRUCT>{localSlot(), int32_t(keys), target->sHostObjNr, target->lUniqueId});
        },
        [&](_OBJECT* first, uint32_t keys) { CGroupCmdUtils::addDeconstruct(keys, first, target); });
}

int16_t ITIF_NewFountainToOccupy(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    return orderOnTarget(
        target, flags, kCursorHarvest,
        [&](uint32_t keys) {
            // The values follow the field order of this record, with the keys after the object
            // number and not before it as in the repair request.
            sendRequest(NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY>{localSlot(), target->sHostObjNr, int32_t(keys)});
        },
        [&](_OBJECT* first, uint32_t keys) { CGroupCmdUtils::addHarvest(first, target, int32_t(keys)); });
}

int16_t ITIF_ExtractorToStation(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    return orderOnTarget(
        target, flags, kCursorToStation,
        [&](uint32_t keys) {
            sendRequest(NetMsg<NETMSG_ITIF_EXTRACTORTOSTATION>{localSlot(), target->sHostObjNr, target->lUniqueId,
                                                                 int32_t(keys)});
        },
        [&](_OBJECT* first, uint32_t keys) { CGroupCmdUtils::addExtractorToStation(first, target, int32_t(keys)); });
}

// The query falls back to the select cursor wherever entering is not possible. An order given this
// way is not acknowledged by event 306.
int16_t ITIF_EnterTransporter(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    _OBJECT* first = getFirstSelectedObject();
    if (querying(flags)) {
        if (!target)
            return kCursorSelect;
        const int16_t type = target->sGroup;
        // Types 4 and 715 can be entered only at height 0, while type 579 is accepted at any
        // height. At height 20 a type 4 object shows the select cursor, and one of type 579 of the
        // same party shows the enter cursor.
        if ((type == kTypeHumanTransporter || type == kTypeCultTransporter) && target->sHeight != 0)
            return kCursorSelect;
        const bool carrier = type == kTypeHumanTransporter || type == kTypeCultTransporter || type == kTypeGateship;
        return carrier && first && target->sParty == first->sParty ? kCursorEnter : kCursorSelect;
    }
    if (!first || !target)
        return kCursorNotAllowed;
    const uint32_t keys = modifiers();
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_ENTERTRANSPORTER>{localSlot(), int32_t(keys), target->sHostObjNr,
                                                           target->lUniqueId});
    else
        CGroupCmdUtils::addEnterTransporter(first, target, keys);
    return 0;
}

// The query wants a target at height 0 that belongs to the party of the first selected object; it
// does not look at the target's type.
int16_t ITIF_EnterHub(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    _OBJECT* first = getFirstSelectedObject();
    if (querying(flags)) {
        if (!target || !first || target->sHeight != 0 || target->sParty != first->sParty)
            return kCursorSelect;
        return kCursorEnter;
    }
    if (!first || !target)
        return kCursorNotAllowed;
    const uint32_t keys = modifiers();
    acknowledge(first);
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_ENTERHUB>{localSlot(), int32_t(keys), target->sHostObjNr, target->lUniqueId});
    else
        CGroupCmdUtils::addEnterHub(first, target, keys);
    return 0;
}

int16_t ITIF_TransporterToUnits(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    if (querying(flags))
        return kCursorEnter;
    _OBJECT* first = getFirstSelectedObject();
    if (!first || !target)
        return kCursorNotAllowed;
    const uint32_t keys = modifiers();
    // Both objects are named in the request, the target before the selected one, since the order
    // ties the two together with the clicked point.
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_TRANSPORTERTOUNITS>{localSlot(), target->sHostObjNr, first->sHostObjNr,
                                                             uint16_t(x), uint16_t(y), int32_t(keys)});
    else
        CGroupCmdUtils::addTransporterToUnits(x, y, keys, target, first);
    return 0;
}

int16_t ITIF_TransporterUnloading(_OBJECT*, int32_t x, int32_t y, int32_t flags)
{
    if (querying(flags))
        return kCursorUnload;
    _OBJECT* first = getFirstSelectedObject();
    if (!first)
        return kCursorNotAllowed;
    // The request carries the clicked point, but the local builder takes only the selected object.
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_TRANSPORTERUNLOADING>{localSlot(), int16_t(x), int16_t(y)});
    else
        CGroupCmdUtils::addUnitsUnload(first);
    return 0;
}

int16_t ITIF_WaitForOthers(_OBJECT*, int32_t, int32_t, int32_t flags)
{
    if (querying(flags))
        return kCursorWait;
    _OBJECT* first = getFirstSelectedObject();
    if (!first)
        return kCursorNotAllowed;
    // The slot is the whole request, so the host has to find the objects concerned from its own
    // record of that player's selection.
    if (css_isClient())
        sendRequest(NetMsg<NETMSG_ITIF_WAITFOROTHERS>{localSlot()});
    else
        CGroupCmdUtils::addWaitForOthers(first);
    return 0;
}

int16_t ITIF_RepairOrEnterTransporter(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    return repairOr(target, x, y, flags, ITIF_EnterTransporter, kCursorRepairUpper, kCursorEnterLower);
}

// Has a cursor pair of its own, whereas the transporter and hub variants share theirs.
int16_t ITIF_RepairOrExtractorToStation(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    return repairOr(target, x, y, flags, ITIF_ExtractorToStation, kCursorRepairUpperStation, kCursorToStationLower);
}

int16_t ITIF_RepairOrEnterHub(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    return repairOr(target, x, y, flags, ITIF_EnterHub, kCursorRepairUpper, kCursorEnterLower);
}

// Clicking another object with something selected either selects it or joins squads. The tests run
// from the special flags to the general relation, and the first one that applies decides.
int16_t ITIF_ActOnObject(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    _OBJECT* first = getFirstSelectedObject();
    if (!first || !target)
        return kCursorNotAllowed;
    // The flag on either of the two objects is enough to forbid dealings between different squads;
    // within one squad the click goes on.
    if (((extFlags(first) | extFlags(target)) & kExtOwnSquadOnly) != 0 && first->sOpsId != target->sOpsId)
        return kCursorOtherSquad;
    // The attribute on either object turns the click into a plain selection, so the joining rules
    // below are not reached.
    if (((first->lObjAttribs2 | target->lObjAttribs2) & kAttr2ClickSelects) != 0)
        return ITIF_SelectObject(target, x, y, flags);
    if (target->bSelected)
        return kCursorNotAllowed;
    int32_t count = 0;
    int32_t kind = 0;
    int16_t cursor = 0;
    // The relation alone picks the cursor; count and kind are filled by the call but not used
    // here. The two refusals return at once, for a click too, and only the three joining relations
    // go on to the order.
    switch (do_obj_relationTo(first, target, count, kind)) {
    case kRelationNone: return kCursorNotAllowed;
    case kRelationFull: return kCursorNoJoin;
    case kRelationJoins: cursor = kCursorJoin; break;
    case kRelationSplits: cursor = kCursorSplitJoin; break;
    case kRelationCommander: cursor = kCursorCommanderJoin; break;
    default: return 0;
    }
    if (querying(flags))
        return cursor;
    acknowledge(first);
    if (css_isClient()) {
        cui_groupObjects(target);
    } else {
        // The join needs the old selection, so it comes first. The reset must precede the lock,
        // which then leaves the target as the new selection.
        cui_joinSelectedSquad(target);
        cui_resetSelection();
        lockObject(target);
    }
    return 0;
}

int16_t ITIF_SelectObject(_OBJECT* target, int32_t, int32_t, int32_t flags)
{
    if (!target)
        return kCursorNotAllowed;
    const int16_t slot = localSlot();
    // The lock word holds the slot of the player who selected the object; the lock list of this
    // machine writes the local party there.
    const int16_t lock = target->sLockParty;
    // A lock of -1 is free, and the player's own slot or a local party is no obstacle. For slot 2,
    // a lock of 5 counts as taken unless 5 is a local party, while a lock of 2 does not.
    const bool takenByOther = lock != -1 && lock != kScriptLocked && lock != slot && !isLocalParty(lock);
    if (querying(flags)) {
        if (target->sLockParty == kScriptLocked)
            return kCursorScriptLocked;
        return takenByOther ? kCursorTakenByOther : kCursorSelect;
    }
    if (takenByOther)
        return kCursorTakenByOther;
    // Only objects in relation 1 or 2 to the local player can be selected; for others the click
    // ends here, before a sound or event.
    const int16_t relation = getRelationToLocalPlayer(target, false);
    if (relation != 1 && relation != 2)
        return kCursorNotAllowed;
    raiseObjectEvent(target, kEventSelected, 0);
    playObjectVoice(target, kEventSelected);
    interfaceState().lastSelectionTick = gameShell().gameTick();
    // Client and host change the selection through different calls. The choice is made once here,
    // so the rules below read the same for both.
    const bool client = css_isClient();
    const auto clear = [client] {
        if (client)
            cui_deselectAll();
        else
            cui_resetSelection();
    };
    const auto select = [client](_OBJECT* object) {
        if (client)
            cui_selectObject(object);
        else
            lockObject(object);
    };
    // Without the keep key the target replaces the whole selection, whatever its type.
    if (!gameShell().isKeyBindingPressed(kKeepUnitsBinding)) {
        clear();
        select(target);
        return 0;
    }
    _OBJECT* first = getFirstSelectedObject();
    // With the key held, only types of the unit class add up. A selected building is dropped when
    // a unit is clicked, and clicking a building while units are selected leaves the selection as
    // it is.
    if (first && !isUnitType(first->sGroup))
        clear();
    if (isUnitType(target->sGroup))
        select(target);
    return 0;
}

// A click on the map element stands for a click on the ground it shows. The command that the
// current selection would use on open ground is looked up with a null target, and then run for the
// matching map point.
int16_t ITIF_MapObject(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    InterfaceCommand* inner = selectItif(getFirstSelectedObject(), nullptr);
    if (querying(flags)) {
        if (inner == &ITIF_NewFactoryObjectsDestination)
            return kCursorMapDelivery;
        return inner == kNewDestination ? kCursorMapMove : kCursorCentreView;
    }
    if (!target)
        return kCursorNotAllowed;
    int32_t mapX = 0;
    int32_t mapY = 0;
    mapPointOfElement(target, x, y, mapX, mapY);
    // The target is passed as null because the clicked object is the map element and not something
    // standing at that point.
    if (inner == kNewDestination)
        return ITIF_NewDestination(nullptr, mapX, mapY, flags);
    if (inner == &ITIF_NewFactoryObjectsDestination)
        return ITIF_NewFactoryObjectsDestination(nullptr, mapX, mapY, flags);
    // When the selection has neither a move nor a delivery order to give, the click just moves the
    // view.
    gameShell().centreViewOn(mapX, mapY);
    return 0;
}

int16_t ITIF_TypeCommand(_OBJECT* target, int32_t x, int32_t y, int32_t flags)
{
    const _OBJECT* first = getFirstSelectedObject();
    InterfaceCommand* command = first ? interfaceCommandOfHandle(typeLong(first->sGroup, kColTypeCommand)) : nullptr;
    // A type row naming this very command would make it call itself without end, so that case is
    // treated like a missing command.
    if (!command || command == &ITIF_TypeCommand)
        return 0;
    return command(target, x, y, flags);
}

// Writes the delivery point straight into the selected objects, without a request or an
// acknowledgement. The point is rounded down to a multiple of 16, so 100 becomes 96.
int16_t ITIF_SetMoveTarget(_OBJECT*, int32_t x, int32_t y, int32_t flags)
{
    if (querying(flags))
        return kCursorMove;
    for (_OBJECT* object : selectedObjects()) {
        object->sDestMode = kDestModeDelivery;
        object->sRallyX = int16_t(x & ~15);
        object->sRallyY = int16_t(y & ~15);
        // Clears an earlier target object, so that the rally point is left as the only goal.
        setRefFromObject(object->rallyTarget, nullptr);
    }
    return 0;
}

// Refuses in both modes. A real click also leaves the wait-for-click command pending, but only
// while the cui is not enabled.
int16_t ITIF_None(_OBJECT*, int32_t, int32_t, int32_t flags)
{
    if (!querying(flags) && !cui_isEnabled())
        interfaceState().pendingMouseCommand = kMouseCmdWaitClick;
    return kCursorNotAllowed;
}

// First half of a two-step order: it only raises the flag, which ITIF_PlacePointOrder lowers again
// when it records the point.
int16_t ITIF_BeginPointOrder(_OBJECT*, int32_t, int32_t, int32_t flags)
{
    if (querying(flags))
        return kCursorNotAllowed;
    interfaceState().pointOrder = true;
    return 0;
}

int16_t ITIF_PlacePointOrder(_OBJECT*, int32_t x, int32_t y, int32_t flags)
{
    if (querying(flags))
        return kCursorNotAllowed;
    InterfaceState& state = interfaceState();
    state.pointOrder = false;
    const int32_t cornerX = x & ~15;
    const int32_t cornerY = y & ~15;
    // The order keeps the corner of the 16 by 16 square, but the marker goes to its middle: x =
    // 437 gives corner 432 and marker 440.
    placeDestinationMarker(cornerX + 8, cornerY + 8);
    const _OBJECT* first = getFirstSelectedObject();
    // The first selected object and its position at this moment are recorded with the order.
    // Without a selection the reference is set from null and the start is 0, 0.
    setRefFromObject(state.pointOrderObject, first);
    state.pointOrderX = int16_t(cornerX);
    state.pointOrderY = int16_t(cornerY);
    state.pointOrderStartX = first ? int16_t(first->fSubX) : int16_t(0);
    state.pointOrderStartY = first ? int16_t(first->fSubY) : int16_t(0);
    return 0;
}

// Returns 0 both when asked and when told, so it can stand wherever a command is required but
// nothing should happen.
int16_t ITIF_Nothing(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

// Takes the formation kind where the other commands take a point. The flags must equal
// kItifExecute exactly, so a call with a further bit set does nothing.
int16_t ITIF_SetFormationKind(_OBJECT* object, int32_t kind, int32_t flags)
{
    if (flags != kItifExecute)
        return 0;
    interfaceState().pendingMouseCommand = kMouseCmdNone;
    // The pending mouse command is dropped on every machine, but the formation is set only where
    // the objects are not a client's copies.
    if (!objectsOnClient())
        CGroupCmdUtils::setFormationKind(object, kind);
    return 0;
}

}  // namespace zq
