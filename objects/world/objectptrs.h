#pragma once
// Object-pointer lists: ordered sets of game objects of one pool, a doubly linked chain of items
// for walks and a node table indexed by object number for constant-time membership. Items live
// in one arena and are named by 32-bit indices; each member keeps a back-link to the list unless
// the list asks for none. Five short-lived lists are reserved and released around each use.

#include "objects/records/object.h"

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

namespace zq {

// One membership: the next and previous item (arena indices, 0 none) and the member.
struct _OBJECTPTRITEM {
    uint32_t next = 0;
    uint32_t pPrev = 0;
    _OBJECT* object = nullptr;
};

// Flag bits of a list.
inline constexpr uint32_t kObjectPtrsFreeWhenEmpty = 0x01;  // frees itself when its last member goes
inline constexpr uint32_t kObjectPtrsNoBackLinks = 0x02;    // members keep no back-link
inline constexpr uint32_t kObjectPtrsLeaveOnKill = 0x10;    // a killed member leaves the list
inline constexpr uint32_t kObjectPtrsInUse = 0x20;          // reserved from the pool

// Entries of the node table: one per object number of the main pool.
inline constexpr int32_t kObjectPtrsCapacity = 8192;
inline constexpr int32_t kObjectPtrsReservationBytes = 256;
// Bytes of a list header in its saved image: flags, count, capacity, reservation text, head, tail,
// node table.
inline constexpr int32_t kObjectPtrsHeaderBytes = 280;
inline constexpr int32_t kObjectPtrsPoolSize = 5;

struct _OBJECTPTRS {
    uint32_t flags = 0;
    int32_t lObjectCnt = 0;
    int32_t capacity = kObjectPtrsCapacity;
    char reservation[kObjectPtrsReservationBytes] = {};
    uint32_t head = 0;            // first item, 0 when empty
    uint32_t tail = 0;            // last item, 0 when empty
    std::vector<uint32_t> nodes;  // item by object number; allocated on first use
    uint32_t id = 0;              // 32-bit identity shown in the texts
    int32_t pool = -1;            // pool of the members (-1: not yet bound)
};

// The item of an arena index (valid until the next add).
_OBJECTPTRITEM& objectPtrItem(uint32_t index);

// A new empty list; flags = (1 if freeWhenEmpty) | extraFlags.
_OBJECTPTRS* createObjectPtrs(bool freeWhenEmpty, uint32_t extraFlags);
// Removes every member and frees the list.
void freeObjectPtrs(_OBJECTPTRS* list);
// The 32-bit handle of a list made by createObjectPtrs (its identity; 0 for null), and the list
// of a handle: null once the list was freed.
uint32_t objectPtrsHandle(const _OBJECTPTRS* list);
_OBJECTPTRS* objectPtrsFromHandle(uint32_t handle);
// Gives a list its identity and an empty chain (for lists that are members of other records).
void initObjectPtrs(_OBJECTPTRS& list, uint32_t flags, int32_t capacity = kObjectPtrsCapacity);

// Appends the object unless it is null, already a member or of another pool than the list's
// members (refused with a log line); true when added.
bool addToObjectPtrs(_OBJECT* object, _OBJECTPTRS* list);
// Removes the object when it is a member. A list with kObjectPtrsFreeWhenEmpty frees itself
// when this removes its last member.
void removeFromObjectPtrs(_OBJECTPTRS* list, _OBJECT* object);
// Removes every member front to back (a free-when-empty list frees itself on the last).
void clearObjectPtrs(_OBJECTPTRS* list);
// Whether the object is a member.
bool isInObjectPtrs(const _OBJECTPTRS* list, const _OBJECT* object);

// The first member, or null.
_OBJECT* getFirstObjectPtr(const _OBJECTPTRS* list);
// The member at a position of the chain, or null.
_OBJECT* getObjectPtrAt(const _OBJECTPTRS* list, int32_t index);
// The members in chain order.
std::vector<_OBJECT*> objectPtrsMembers(const _OBJECTPTRS* list);

// The lists that hold the object (its back-link chain), in the order it joined them.
const std::vector<_OBJECTPTRS*>* objectBackLinks(const _OBJECT* object);
// Removes the object from every list of its back-link chain that has kObjectPtrsLeaveOnKill.
void leaveKillLists(_OBJECT* object);
// Removes the object from every list of its back-link chain; calls note(list) for each first.
template <typename Note>
void leaveAllObjectPtrs(_OBJECT* object, Note&& note);

// Registers the records of a pool so that lists can tell pools apart; answers the pool's id.
int32_t registerObjectPool(_OBJECT* records, int32_t count);
void unregisterObjectPool(int32_t pool);
// The id of the pool that holds the record; -1 for records outside every registered pool.
int32_t objectPoolOf(const _OBJECT* object);

// The short-lived lists.
_OBJECTPTRS* GetNextFreeObjectPtrs();
void LockAndClearObjectPtrs(_OBJECTPTRS* list, std::source_location where = std::source_location::current());
// The same with the reservation tagged by a source name and line of the caller's choosing.
void LockAndClearObjectPtrs(_OBJECTPTRS* list, const char* source, int32_t line);
// Releases a reserved list; its members stay until it is locked again.
void releaseObjectPtrs(_OBJECTPTRS* list);

// Calls fn(member) for every member in chain order (the successor is read first, so fn may remove
// its own member) and answers the sum of the results.
template <typename Fn>
int32_t forEachObjectPtr(const _OBJECTPTRS* list, Fn&& fn)
{
    if (!list)
        return 0;
    int32_t sum = 0;
    for (uint32_t index = list->head; index;) {
        const _OBJECTPTRITEM& item = objectPtrItem(index);
        _OBJECT* object = item.object;
        index = item.next;
        sum += fn(object);
    }
    return sum;
}

// Orders the members by an unsigned key, ascending (or descending); linear on an ordered list.
template <typename KeyFn>
void sortObjectPtrs(_OBJECTPTRS* list, KeyFn&& keyFn, bool descending = false);
// Rewrites the chain in the order of the keys (a stable sort; one entry per member).
void sortObjectPtrsByKeys(_OBJECTPTRS* list, std::vector<std::pair<int64_t, _OBJECT*>>& keyed);
// Orders the members ascending by the integer distance of their map points to (x, y).
void sortObjectPtrsByDistance(_OBJECTPTRS* list, int32_t x, int32_t y);

// Checks every invariant; reports each fault through the error mechanism and answers their count.
int32_t checkObjPtrs(const _OBJECTPTRS* list);

// ---- templates ----

template <typename Note>
void leaveAllObjectPtrs(_OBJECT* object, Note&& note)
{
    while (const std::vector<_OBJECTPTRS*>* lists = objectBackLinks(object)) {
        if (lists->empty())
            break;
        _OBJECTPTRS* list = lists->front();
        note(list);
        removeFromObjectPtrs(list, object);
    }
}

// Insertion sort on the chain, relinking items only: an item out of order goes right after the
// last earlier item whose key is strictly smaller (greater when descending), or to the head.
template <typename KeyFn>
void sortObjectPtrs(_OBJECTPTRS* list, KeyFn&& keyFn, bool descending)
{
    if (!list || !list->head)
        return;
    const auto inOrder = [descending](uint32_t a, uint32_t b) { return descending ? b <= a : b >= a; };
    const auto before = [descending](uint32_t other, uint32_t key) { return descending ? other > key : other < key; };
    uint32_t current = list->head;
    while (objectPtrItem(current).next) {
        const uint32_t moved = objectPtrItem(current).next;
        const uint32_t movedKey = uint32_t(keyFn(objectPtrItem(moved).object));
        if (inOrder(uint32_t(keyFn(objectPtrItem(current).object)), movedKey)) {
            current = moved;
            continue;
        }
        // Unlink the successor.
        const uint32_t after = objectPtrItem(moved).next;
        objectPtrItem(current).next = after;
        if (after)
            objectPtrItem(after).pPrev = current;
        else
            list->tail = current;
        // Find its place walking back.
        uint32_t place = current;
        while (place && !before(uint32_t(keyFn(objectPtrItem(place).object)), movedKey))
            place = objectPtrItem(place).pPrev;
        _OBJECTPTRITEM& item = objectPtrItem(moved);
        if (place) {
            item.pPrev = place;
            item.next = objectPtrItem(place).next;
            objectPtrItem(place).next = moved;
        } else {
            item.pPrev = 0;
            item.next = list->head;
            list->head = moved;
        }
        objectPtrItem(item.next).pPrev = moved;  // item.next is never 0: current follows
    }
}

}  // namespace zq
