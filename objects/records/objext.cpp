// The extension record: creation and detachment for a group, the squad and list queries and the
// record's operations (heading, last position, preferred target, last member, time stamp).
#include "objects/records/objext.h"

#include "commands/session/localparty.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zq {

namespace {

// Keeps one extension record per command group, or per lone object, in the object world's store;
// members share it through the handle in hObjExt. getObjExt creates the record on demand and
// points the whole group at it, and freeObjExt undoes that and destroys it. The record also has an
// entry in a last-position grid, filed under its last member and stored coordinates, so both must
// change in step with that grid. The remaining functions are queries on squads, lists and single
// objects, mostly answering null input with a neutral value.
constexpr int16_t kColFormation = 31;
constexpr int16_t kColRecentTime = 414;
constexpr uint32_t kAttr4RangeReduced = 1u << 24;

bool hasCol102(const _OBJECT* object)
{
    return object && typeHas(object->sGroup, kColThreeFloats);
}

bool isActive(const _OBJECT* object)
{
    return !object->bDestroyed && !object->bDeleted && !(object->lObjAttribs3 & kAttr3Inactive);
}

void leaveOpsIdGrid(CObjectWorld& world, _OBJECT* object)
{
    if (object->lObjAttribs3 & kAttr3InOpsIdGrid)
        opsIdSectorsRemoveObject(world.osectors, object);
}

// Counterpart of leaveOpsIdGrid that tests the same flag bit, but inactive objects are not put
// back.
void reenterOpsIdGrid(CObjectWorld& world, _OBJECT* object)
{
    if ((object->lObjAttribs3 & kAttr3InOpsIdGrid) && !(object->lObjAttribs3 & kAttr3Inactive))
        opsIdSectorsInsertObject(world.osectors, object);
}

std::unique_ptr<_OBJEXT> newRecord(const _OBJECT* object)
{
    auto ext = std::make_unique<_OBJEXT>();
    // Zeroing gives every field not set below a defined start, including sMemberCount, which
    // getObjExt then counts up from 0.
    std::memset(static_cast<void*>(ext.get()), 0, sizeof(_OBJEXT));
    setRefFromObject(ext->lastMember, object);
    ext->lWord124 = -1;
    ext->lWord152 = -1;
    ext->lLastPosX = int32_t(objectMapX(*object));
    ext->lLastPosY = int32_t(objectMapY(*object));
    ext->sFormationKind = int16_t(typeLong(object->sGroup, kColFormation, 1));
    ext->lWord112 = -1;
    ext->sq_iPriority = kObjExtStartPriority;
    return ext;
}

}  // namespace

_OBJEXT* objExtOf(const _OBJECT* object)
{
    return object ? objectWorld().objExts.get(object->hObjExt) : nullptr;
}

_OBJECTPTRS* squadListOf(const _OBJECT* object)
{
    return object ? objectPtrsFromHandle(object->hSquad) : nullptr;
}

std::vector<_OBJECT*> squadMembersOrSelf(_OBJECT* object)
{
    if (const _OBJECTPTRS* list = squadListOf(object))
        return objectPtrsMembers(list);
    // A null object yields a vector holding one null pointer, not an empty one, so callers check
    // for null first.
    return {object};
}

_OBJEXT* getObjExt(_OBJECT* object)
{
    if (!object)
        return nullptr;
    if (_OBJEXT* ext = objExtOf(object)) {
        if (!getRefObject(ext->lastMember))
            setRefFromObject(ext->lastMember, object);
        return ext;
    }
    CObjectWorld& world = objectWorld();
    const uint32_t handle = world.objExts.add(newRecord(object));
    // The store owns the record after add, so the pointer has to be fetched back through the
    // handle.
    _OBJEXT* ext = world.objExts.get(handle);
    if (!ext)
        return nullptr;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    int32_t latest = -1;
    for (_OBJECT* member : members) {
        member->hObjExt = handle;
        leaveOpsIdGrid(world, member);
        ++ext->sMemberCount;
        // Each pass overwrites the reference, so a new record ends up naming the last member in
        // list order, not necessarily the object passed in.
        setRefFromObject(ext->lastMember, member);
        latest = std::max(latest, member->lLastDamageTick);
    }
    // The newest damage tick in the group becomes the record's time: ticks -1, 500 and 300 give
    // 500. If all are -1, the current game time is used.
    ext->lTime = latest == -1 ? getGameTime() : latest;
    // Reinsertion waits for a second loop, when all members carry the handle and the record's
    // count and time are final.
    for (_OBJECT* member : members)
        reenterOpsIdGrid(world, member);
    return ext;
}

void freeObjExt(_OBJECT* object)
{
    _OBJEXT* ext = objExtOf(object);
    if (!ext) {
        if (object)
            object->hObjExt = 0;
        return;
    }
    CObjectWorld& world = objectWorld();
    const uint32_t handle = object->hObjExt;
    // Must run before the handles are cleared, because objExtOf(last) needs the handle and the
    // removal needs the record's stored coordinates.
    if (_OBJECT* last = getRefObject(ext->lastMember); last && objExtOf(last))
        opsIdLastPosRemove(world.osectorsLastPos, last, ext->lLastPosX, ext->lLastPosY);
    ext->sMemberCount = kObjExtDetached;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        leaveOpsIdGrid(world, member);
        // A member that already names a different record keeps it.
        if (member->hObjExt == handle)
            member->hObjExt = 0;
        reenterOpsIdGrid(world, member);
    }
    object->hObjExt = 0;
    // Comes last, since the record is read and written above; pointers to it obtained earlier are
    // invalid from here on.
    world.objExts.remove(handle);
}

int32_t squadBlockGetSize(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    return list ? list->lObjectCnt : 1;
}

_OBJECT* getSquadMember(_OBJECT* object, int32_t n)
{
    if (const _OBJECTPTRS* list = squadListOf(object))
        return getObjectPtrAt(list, n);
    return n == 0 ? object : nullptr;
}

_OBJECT* findSquadMemberWithCol102(_OBJECT* object)
{
    if (!object)
        return nullptr;
    if (hasCol102(object))
        return object;
    const _OBJEXT* ext = objExtOf(object);
    // The flag bit in the record spares the member scan, so a group whose record lacks the bit
    // reports null without being searched.
    if (squadBlockGetSize(object) < 2 || !ext || !(ext->lFlags & kObjExtHasCol102Member))
        return nullptr;
    for (_OBJECT* member : objectPtrsMembers(squadListOf(object))) {
        if (hasCol102(member))
            return member;
    }
    return nullptr;
}

int16_t getSquadSinkLimit(const _OBJECT* object)
{
    if (!object)
        return 0;
    // An object with that column, in a group of two or more, takes the limit of the first member
    // without it; if there is no such member, its own limit applies.
    if (hasCol102(object) && squadBlockGetSize(object) >= 2) {
        if (const _OBJECT* plain = squadListFirstWithoutCol102(squadListOf(object)))
            return plain->sSinkLimit;
    }
    return object->sSinkLimit;
}

_OBJECT* squadListFirst(const _OBJECTPTRS* list)
{
    return getFirstObjectPtr(list);
}

_OBJECT* squadListAt(const _OBJECTPTRS* list, int32_t n)
{
    return getObjectPtrAt(list, n);
}

_OBJECT* squadListFirstWithoutCol102(const _OBJECTPTRS* list)
{
    for (_OBJECT* member : objectPtrsMembers(list)) {
        if (!hasCol102(member))
            return member;
    }
    return nullptr;
}

_OBJECT* squadListFirstActive(const _OBJECTPTRS* list)
{
    for (_OBJECT* member : objectPtrsMembers(list)) {
        if (isActive(member))
            return member;
    }
    return nullptr;
}

bool isVisibleForLocalParty(const _OBJECT* object)
{
    const int16_t party = getLocalParty();
    // The range checks must precede the array access, as the party number is used directly as the
    // index.
    return object && party != kNoLocalParty && party < kPartyCount && object->partyVisibility[party];
}

bool isSeenByParty(const _OBJECT* object, int32_t party)
{
    if (!object || party < 0 || party >= kPartyCount)
        return false;
    return object->partyVisibility[party] || object->sAlert[party];
}

float effectiveWantedSpeed(const _OBJECT* object)
{
    return object ? object->fWantedSpeed * object->fGpeSpeedFactor : 0.0f;
}

int32_t energyThird(const _OBJECT* object)
{
    if (!object)
        return 0;
    const int32_t third = object->sMaxEnergy / 3;
    if (third == 0)  // a maximum below 3 has no thirds: anything left counts as the top third
        return object->sEnergy > 0 ? 2 : 0;
    // With a maximum of 100 a third is 33: energy 32 gives 0, 33 gives 1 and 66 gives 2. The cap
    // is needed because 100 / 33 is 3.
    return std::min(object->sEnergy / third, 2);
}

int32_t objectWeaponRange(const _OBJECT* object)
{
    if (!object || object->sWeaponType == 0)
        return 0;
    const int32_t range = typeLong(object->sWeaponType, kColWeaponValues, 1);
    if (!(object->lObjAttribs4 & kAttr4RangeReduced))
        return range;
    // The setting acts as a fraction to take off: range 200 with 0.25 gives 150, and any remainder
    // is cut off by the cast.
    return int32_t(float(range) * (1.0f - settingsFloat(kColReloadShortening, 0)));
}

int16_t objExtGetAngle(const _OBJEXT* ext)
{
    return ext ? ext->sAngle : kObjExtNoRecordAngle;
}

void objExtSetAngle(_OBJEXT* ext, int32_t angle)
{
    if (!ext)
        return;
    // The C++ remainder keeps the sign, hence the added 360: -90 becomes 270, and -450 first
    // becomes -90, then 270. Non-negative angles are stored without reduction.
    ext->sAngle = int16_t(angle < 0 ? angle % 360 + 360 : angle);
}

void objExtSetLastPos(_OBJEXT* ext, int32_t x, int32_t y)
{
    if (!ext)
        return;
    CObjectWorld& world = objectWorld();
    _OBJECT* last = getRefObject(ext->lastMember);
    // The old grid entry is removed using the old coordinates, so this has to happen before they
    // are overwritten.
    if (last && objExtOf(last))
        opsIdLastPosRemove(world.osectorsLastPos, last, ext->lLastPosX, ext->lLastPosY);
    ext->lLastPosX = x;
    ext->lLastPosY = y;
    if (last)
        opsIdLastPosInsert(world.osectorsLastPos, last, x, y);
}

void objExtSetPreferredTarget(_OBJEXT* ext, const _OBJECT* target)
{
    if (!ext)
        return;
    if (!target) {
        // Only the object number is reset; sPreferredTargetType keeps the type of the previous
        // target.
        ext->preferredTarget.sObjNr = -1;
        return;
    }
    ext->sPreferredTargetType = target->sGroup;
    setRefFromObjNr(ext->preferredTarget, target->sHostObjNr);
}

_OBJECT* objExtGetPreferredTarget(const _OBJEXT* ext)
{
    return ext ? getRefObject(ext->preferredTarget) : nullptr;
}

void objExtReleaseMember(_OBJEXT* ext, _OBJECT* leaving)
{
    if (!ext)
        return;
    if (leaving && getRefObject(ext->lastMember) == leaving) {
        // The successor is looked up through the leaving object's own squad handle, so call this
        // while that handle still leads to the group's list. With no other member found, the
        // reference stays as it is.
        for (_OBJECT* member : objectPtrsMembers(squadListOf(leaving))) {
            if (member != leaving) {
                setRefFromObject(ext->lastMember, member);
                break;
            }
        }
    }
    --ext->sMemberCount;
}

bool objExtIsRecent(const _OBJEXT* ext)
{
    // The limit is inclusive: with a setting of 5000 and lTime 10000, the record is recent up to
    // and including game time 15000.
    return ext && getGameTime() - ext->lTime <= settingsLong(kColRecentTime, 0);
}

}  // namespace zq
