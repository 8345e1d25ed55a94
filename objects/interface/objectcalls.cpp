// Object queries for the shell, answered from the object store, the item database and the
// game-event list.
#include "objects/interface/objectcalls.h"

#include "behaviour/combat/energy.h"
#include "objects/interface/gameevents.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {

namespace {

// Answers the shell's questions about single objects, squads and game events. Most queries take a
// possibly null object and return a neutral value for it, reading either the object's record or,
// through its sGroup, the type's database row. The hover calls go through the handler table, and
// the event queries read the shared game-event list by index.
constexpr int32_t kColHotkeyLetter = 224;

}  // namespace

int32_t objectUid(const _OBJECT* object)
{
    return object ? object->lUniqueId : -1;
}

int16_t objectParty(const _OBJECT* object)
{
    return object ? object->sParty : int16_t(0);
}

int32_t objectType(const _OBJECT* object)
{
    return object ? object->sGroup : 0;
}

uint32_t objectTypeFlags(const _OBJECT* object)
{
    return object ? getTypeObjectFlags(object->sGroup) : 0;
}

int32_t objectClass(const _OBJECT* object)
{
    return object ? getTypeClass(object->sGroup) : 0;
}

float objectEnergy(const _OBJECT* object)
{
    return object ? float(object->sEnergy) : 0.0f;
}

float objectMaxEnergy(const _OBJECT* object)
{
    return float(do_obj_getMaxEnergy(object));
}

ObjectAnchor objectAnchor(const _OBJECT* object)
{
    if (!object)
        return {};
    return {int32_t(objectMapX(*object)), int32_t(objectMapY(*object)), object->fHeight};
}

_OBJECT* objectByUid(int32_t uid)
{
    if (uid < 0)
        return nullptr;
    // This walks the main used list on every call. The callback returns 0 to go on and 1 to stop
    // at the match; objects marked deleted are still on the list and are skipped.
    _OBJECT* found = nullptr;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        if (object->lUniqueId != uid || object->bDeleted)
            return 0;
        found = object;
        return 1;
    });
    return found;
}

char objectHotkeyLetter(const _OBJECT* object)
{
    // A negative sGroup names no type row, so the database is not asked.
    if (!object || object->sGroup < 0)
        return 0;
    const char* text = g_itemDb.getString(object->sGroup, int16_t(kColHotkeyLetter), 0);
    return text ? text[0] : char(0);
}

int32_t objectTypeValue(const _OBJECT* object, int32_t column, int32_t index)
{
    return object ? typeLong(object->sGroup, column, index) : 0;
}

std::vector<_OBJECT*> squadMembers(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    // Only the first entry of the squad list counts as its leader; another member gets an empty
    // result, just like an object without a squad.
    if (!list || getFirstObjectPtr(list) != object)
        return {};
    return objectPtrsMembers(list);
}

void setOperatingMode(_OBJECT* object, int32_t mode)
{
    // The swapped arguments select the overload that takes the mode first, so this does not call
    // itself.
    setOperatingMode(mode, object);
}

namespace {

// The pointer-enter or pointer-leave handler of an object (a Draw-kind handler of the object).
bool callPointerHandler(_OBJECT* object, uint32_t handle)
{
    // The handle is looked up under the Draw kind, and a handle without a handler makes the call
    // report false.
    auto* handler = object ? handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(handle)), HandlerKind::Draw)
                           : nullptr;
    if (!handler)
        return false;
    handler(object);
    return true;
}

}  // namespace

bool callObjectHoverEnter(_OBJECT* object)
{
    // The null test has to come first because the handler word is read from the object before
    // callPointerHandler runs.
    return object && callPointerHandler(object, object->hPointerEnter);
}

bool callObjectHoverLeave(_OBJECT* object)
{
    return object && callPointerHandler(object, object->hPointerLeave);
}

int32_t gameEventCount()
{
    return gameEvents().count();
}

bool gameEventPosition(int32_t index, ObjectAnchor& at)
{
    const std::vector<_GAMEEVENT>& events = gameEvents().events();
    // Indices count from the oldest event and shift when events expire, so one must not be held
    // across an expire() call.
    if (index < 0 || index >= int32_t(events.size()))
        return false;
    // The reset leaves the height at 0, since only x and y are filled in, and leaves a zero anchor
    // when the event's object is gone.
    at = ObjectAnchor{};
    return getGameEventPos(events[size_t(index)], at.x, at.y);
}

}  // namespace zq
