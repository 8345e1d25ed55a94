// Reference vectors and the holder set: each is a CObjectVector of the world's store, named by its
// handle in the record (offsets 1792 to 1808) and made on the first entry.
#include "behaviour/state/referencevectors.h"

#include "behaviour/handlers/objectrequests.h"
#include "objects/messages/groupmessages.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "objects/records/typeprops.h"

#include <memory>
#include <vector>

namespace zq {

namespace {

// hRefSets[0] is the holder set and [1] the second set; the vectors follow.
constexpr int32_t kHolderSetHandle = 0;
// Vector n has its handle at index 2 + n, so vectors 0 to 2 use hRefSets[2] to [4]; vector 0 lies
// at offset 1792 + 2 * 4 = 1800.
constexpr int32_t kFirstVectorHandle = 2;
constexpr int32_t kInside = 0;
constexpr int32_t kLeaving = 2;
constexpr int32_t kColHolderGroups = 346;
constexpr int32_t kGroupSizeValue = 2;

// Gives the address of the slot rather than the handle, so that do_col_add can store a new handle
// in the record.
uint32_t* handleOf(_OBJECT* object, int32_t vector)
{
    if (!object || vector < 0 || vector >= kReferenceVectors)
        return nullptr;
    return &object->hRefSets[kFirstVectorHandle + vector];
}

CObjectVector* setOf(uint32_t handle)
{
    return objectWorld().refSets.peek(handle);
}

CObjectVector* vectorOf(const _OBJECT* object, int32_t vector)
{
    uint32_t* handle = handleOf(const_cast<_OBJECT*>(object), vector);
    return handle ? setOf(*handle) : nullptr;
}

// The handle is a reference into the record: a new set's handle is written there, and later calls
// find the same set. A handle that names no set is replaced the same way.
CObjectVector* madeOnFirstUse(uint32_t& handle)
{
    if (CObjectVector* held = setOf(handle))
        return held;
    handle = objectWorld().refSets.add(std::make_unique<CObjectVector>());
    return setOf(handle);
}

void freeSet(uint32_t& handle)
{
    if (setOf(handle))
        objectWorld().refSets.remove(handle);
    // Cleared in either case, so the record keeps no handle to a removed set.
    handle = 0;
}

// An entry leaving the holder's vector 0 is no longer held by it.
void leftHolder(const _OBJECT* holder, int32_t vector, _OBJECT* entry)
{
    // Only vector 0 is paired with the holder set; leaving vector 1 or 2 changes nothing there.
    // The entry is null when its reference no longer resolves.
    if (vector == kInside && entry)
        do_obj_removeHolder(entry, holder);
}

// Moves the first entry of vector 0 that resolves to vector 2; false when none resolves.
bool moveFirstHeld(_OBJECT* holder)
{
    const CObjectVector* inside = vectorOf(holder, kInside);
    if (!inside)
        return false;
    for (const _REFOBJ& ref : inside->entries()) {
        if (_OBJECT* held = getRefObject(ref)) {
            // Removal comes first and also takes the holder out of the object's holder set. The
            // add to vector 2 does not put it back, so a leaving object no longer counts this
            // holder.
            do_col_remove(holder, kInside, held, true);
            do_col_add(holder, kLeaving, held, true);
            // The loop has to end here, because the removal changed the entries it walks over.
            // Each further move starts again from the front.
            return true;
        }
    }
    return false;
}

void moveHeld(_OBJECT* holder, int32_t count)
{
    // A count of zero or less moves nothing, and a count above what resolves ends early at the
    // first failed move.
    for (int32_t i = 0; i < count; ++i) {
        if (!moveFirstHeld(holder))
            return;
    }
}

int32_t heldByRequest(_OBJECT* holder)
{
    return int16_t(do_obj_request(holder, nullptr, kReqHeldCount, 0).asInteger());
}

}  // namespace

// The entries are not visited: objects this one held keep it in their holder sets, where
// holderCount passes over it once it is no longer live. Nothing is sent.
void clearReferenceVectors(_OBJECT* object)
{
    if (!object)
        return;
    freeSet(object->hRefSets[kHolderSetHandle]);
    for (int32_t vector = 0; vector < kReferenceVectors; ++vector)
        freeSet(object->hRefSets[kFirstVectorHandle + vector]);
}

void do_obj_addHolder(_OBJECT* object, const _OBJECT* holder)
{
    // An object never becomes its own holder.
    if (object && holder && holder != object)
        madeOnFirstUse(object->hRefSets[kHolderSetHandle])->add(holder);
}

void do_obj_removeHolder(_OBJECT* object, const _OBJECT* holder)
{
    if (!object || !holder)
        return;
    if (CObjectVector* holders = setOf(object->hRefSets[kHolderSetHandle]))
        holders->remove(holder);
}

int32_t holderCount(const _OBJECT* object)
{
    const CObjectVector* holders = object ? setOf(object->hRefSets[kHolderSetHandle]) : nullptr;
    if (!holders)
        return 0;
    int32_t live = 0;
    // The set's size would be too high, since references to holders that are gone stay in it until
    // removed.
    for (const _REFOBJ& ref : holders->entries())
        live += getRefObjectLive(ref) ? 1 : 0;
    return live;
}

CObjectVector* do_obj_getCol(const _OBJECT* holder, int32_t vector)
{
    return vectorOf(holder, vector);
}

int32_t do_obj_getColCount(const _OBJECT* holder, int32_t vector)
{
    const CObjectVector* held = vectorOf(holder, vector);
    return held ? held->size() : 0;
}

bool do_col_contains(const _OBJECT* holder, int32_t vector, const _OBJECT* object)
{
    const CObjectVector* held = vectorOf(holder, vector);
    return held && object && held->contains(object);
}

void do_col_add(_OBJECT* holder, int32_t vector, _OBJECT* object, bool mirror)
{
    uint32_t* handle = handleOf(holder, vector);
    if (!handle || !object)
        return;
    // The add runs first and reports whether it appended, so a duplicate sends nothing. The
    // object's holder set is untouched; whoever loads the object calls do_obj_addHolder as well.
    if (madeOnFirstUse(*handle)->add(object) && mirror)
        writeHostObjectMessage(*holder, NetMsg<NETMSG_COL_ADD>{uint8_t(vector), object->sHostObjNr});
}

void do_col_remove(_OBJECT* holder, int32_t vector, const _OBJECT* object, bool mirror)
{
    CObjectVector* held = vectorOf(holder, vector);
    // Without the membership test, removing a stranger from vector 0 would still drop the holder
    // from its holder set and send a message.
    if (!held || !object || !held->contains(object))
        return;
    held->remove(object);
    leftHolder(holder, vector, const_cast<_OBJECT*>(object));
    if (mirror)
        writeHostObjectMessage(*holder, NetMsg<NETMSG_COL_REMOVE>{uint8_t(vector), object->sHostObjNr});
}

void do_col_removeAt(_OBJECT* holder, int32_t vector, int32_t position)
{
    CObjectVector* held = vectorOf(holder, vector);
    if (!held || position < 0 || position >= held->size())
        return;
    // Copied before the removal, because the entry is needed afterwards to update the holder set.
    const _REFOBJ ref = held->entries()[size_t(position)];
    if (!held->removeAt(position))
        return;
    leftHolder(holder, vector, getRefObject(ref));
    // The message carries the position and not the object, so it names the same entry at a client
    // only while both vectors have the same order.
    writeHostObjectMessage(*holder, NetMsg<NETMSG_COL_REMOVEAT>{uint8_t(vector), uint8_t(position)});
}

void do_col_clear(_OBJECT* holder, int32_t vector, bool mirror)
{
    CObjectVector* held = vectorOf(holder, vector);
    if (!held)
        return;
    // A copy, since clear() empties the vector before the entries are told that they left.
    const std::vector<_REFOBJ> entries = held->entries();
    held->clear();
    for (const _REFOBJ& ref : entries)
        leftHolder(holder, vector, getRefObject(ref));
    if (mirror)
        writeHostObjectMessage(*holder, NetMsg<NETMSG_COL_CLEAR>{uint8_t(vector)});
}

void do_col_collapse(_OBJECT* holder, int32_t vector, bool mirror)
{
    CObjectVector* held = vectorOf(holder, vector);
    if (!held)
        return;
    // The dropped entries resolve to no object, so there is no holder set to update.
    held->removeInvalid();
    if (mirror)
        writeHostObjectMessage(*holder, NetMsg<NETMSG_COL_COLLAPSE>{uint8_t(vector)});
}

_REFOBJ do_col_get(const _OBJECT* holder, int32_t vector, int32_t position)
{
    const CObjectVector* held = vectorOf(holder, vector);
    if (!held || position < 0 || position >= held->size())
        return _REFOBJ();
    return held->entries()[size_t(position)];
}

_OBJECT* do_col_first(const _OBJECT* holder, int32_t vector)
{
    const CObjectVector* held = vectorOf(holder, vector);
    if (!held)
        return nullptr;
    // Entries that do not resolve are skipped but kept; do_col_collapse is what drops them.
    for (const _REFOBJ& ref : held->entries()) {
        if (_OBJECT* object = getRefObject(ref))
            return object;
    }
    return nullptr;
}

void do_col_moveByRequest(_OBJECT* holder)
{
    // The count is asked once, before the first move, as the moves themselves shrink vector 0.
    if (holder)
        moveHeld(holder, heldByRequest(holder));
}

void do_col_releaseGroup(_OBJECT* holder, int32_t group)
{
    if (!holder)
        return;
    const int32_t size = int16_t(typeLong(holder->sGroup, kColHolderGroups, kGroupSizeValue));
    const int32_t held = heldByRequest(holder);
    // Also keeps the division below from dividing by zero.
    if (size <= 0) {
        // Without a group size everything held is one group.
        if (group == 0)
            moveHeld(holder, held);
        return;
    }
    // With 8 held and a size of 3, full is 2 and rest is 2: group 0 or 1 moves 3, group 2 moves 2,
    // group 3 none. The count is asked anew in each call, so objects released by an earlier call
    // are no longer part of it.
    const int32_t full = held / size;
    const int32_t rest = held % size;
    if (group < full)
        moveHeld(holder, size);
    else if (group == full && rest > 0)
        moveHeld(holder, rest);
}

}  // namespace zq
