// Object-pointer lists: the item arena, membership, back-links, the pool of five lists, sorting
// and the invariant check.
#include "objects/world/objectptrs.h"

#include "objects/records/slotstore.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/text/string.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace zq {

namespace {

using BackLinks = std::vector<_OBJECTPTRS*>;

// A range covers records up to, but not including, records + count. objectPoolOf compares
// addresses against it, so the array must stay where it is while it is registered.
struct PoolRange {
    _OBJECT* records = nullptr;
    int32_t count = 0;
    int32_t id = -1;
};

// The process-wide layer under every list: the item arena, the back-link registries, the pool
// ranges and the five short-lived lists.
struct ListLayer {
    std::vector<_OBJECTPTRITEM> items = std::vector<_OBJECTPTRITEM>(1);  // index 0 is "none"
    // Indices given back by freeItem; the one freed last is reused first.
    std::vector<uint32_t> freeItems;
    CSlotStore<BackLinks> backLinks{"back-link registry"};
    // Emptied back-link chains kept for the next object that joins a list: short-lived lists fill
    // and empty many times a tick, and their members mostly belong to no other list.
    std::vector<std::unique_ptr<BackLinks>> spareBackLinks;
    std::vector<PoolRange> pools;
    int32_t nextPoolId = 0;
    // Starts above 0, because 0 is the handle of a null list. Each initObjectPtrs takes the next
    // number, so a list set up again gets a new identity.
    uint32_t nextListId = 0x10000;
    std::array<_OBJECTPTRS, kObjectPtrsPoolSize> shortLived;
    std::unordered_map<uint32_t, _OBJECTPTRS*> created;  // lists of createObjectPtrs by identity
    bool shortLivedReady = false;

    uint32_t newItem(_OBJECT* object)
    {
        uint32_t index = 0;
        if (!freeItems.empty()) {
            index = freeItems.back();
            freeItems.pop_back();
        } else {
            index = uint32_t(items.size());
            // Growing the arena may move every item, so references from objectPtrItem end here.
            // addToObjectPtrs therefore fetches its reference only after this call.
            items.push_back({});
        }
        items[index] = {0, 0, object};
        return index;
    }
    void freeItem(uint32_t index)
    {
        items[index] = {};
        freeItems.push_back(index);
    }
};

// Built on the first call. The world's constructor reaches it while registering its pools, so the
// layer is finished before a static world is and is destroyed after it, when that world's
// destructor has cleared its lists.
ListLayer& layer()
{
    static ListLayer instance;
    return instance;
}

// The node-table slot of the object; null when the list cannot hold it.
uint32_t* slotOf(_OBJECTPTRS* list, const _OBJECT* object)
{
    // The object number is the table index, so a list of capacity 8192 takes the numbers 0 to 8191
    // and refuses 8192 as well as any negative one.
    if (!list || !object || object->sObjNr < 0 || object->sObjNr >= list->capacity)
        return nullptr;
    if (list->nodes.empty())
        list->nodes.assign(size_t(list->capacity), 0u);
    return &list->nodes[size_t(object->sObjNr)];
}

// Lookup without side effects: unlike slotOf it never allocates the table, and tests the number
// against the table's real size, so a list that never had a member answers 0.
uint32_t slotValue(const _OBJECTPTRS* list, const _OBJECT* object)
{
    if (!list || !object || object->sObjNr < 0 || size_t(object->sObjNr) >= list->nodes.size())
        return 0;
    return list->nodes[size_t(object->sObjNr)];
}

// A zero handle and a handle that no longer resolves are treated alike: the object gets an empty
// chain, a spare one if there is any, and the new handle is stored in the record.
void appendBackLink(_OBJECT* object, _OBJECTPTRS* list)
{
    CSlotStore<BackLinks>& store = layer().backLinks;
    BackLinks* links = object->hBackLinks ? store.get(object->hBackLinks) : nullptr;
    if (!links) {
        std::vector<std::unique_ptr<BackLinks>>& spare = layer().spareBackLinks;
        std::unique_ptr<BackLinks> fresh;
        if (spare.empty()) {
            fresh = std::make_unique<BackLinks>();
        } else {
            fresh = std::move(spare.back());
            spare.pop_back();
        }
        object->hBackLinks = store.add(std::move(fresh));
        links = store.get(object->hBackLinks);
        if (!links)
            return;
    }
    links->push_back(list);
}

void dropBackLink(_OBJECT* object, _OBJECTPTRS* list)
{
    if (!object->hBackLinks)
        return;
    CSlotStore<BackLinks>& store = layer().backLinks;
    BackLinks* links = store.get(object->hBackLinks);
    if (!links) {
        object->hBackLinks = 0;
        return;
    }
    // Erasing in place keeps the other lists in the order the object joined them, which
    // objectBackLinks promises.
    const auto found = std::find(links->begin(), links->end(), list);
    if (found != links->end())
        links->erase(found);
    // An empty chain leaves the registry and the handle becomes 0, so objectBackLinks answers null
    // from then on; that is what ends the loop of leaveAllObjectPtrs.
    if (links->empty()) {
        if (std::unique_ptr<BackLinks> emptied = store.take(object->hBackLinks))
            layer().spareBackLinks.push_back(std::move(emptied));
        object->hBackLinks = 0;
    }
}

// The list must come from createObjectPtrs, since it is deleted here; lists that are members of
// other records or of the short-lived pool must not get this far. Its handle resolves to null
// afterwards.
void destroyList(_OBJECTPTRS* list)
{
    layer().created.erase(list->id);
    delete list;
}

void setUpShortLived()
{
    ListLayer& l = layer();
    if (l.shortLivedReady)
        return;
    l.shortLivedReady = true;
    for (int32_t i = 0; i < kObjectPtrsPoolSize; ++i) {
        _OBJECTPTRS& list = l.shortLived[size_t(i)];
        initObjectPtrs(list, 0);
        std::snprintf(list.reservation, sizeof list.reservation, "opis[%d] @ 0x%08X", i, list.id);
    }
}

}  // namespace

_OBJECTPTRITEM& objectPtrItem(uint32_t index)
{
    return layer().items[index];
}

// Resets the head and the table without returning items to the arena or dropping back-links, so a
// list that may have members must go through clearObjectPtrs first, as setUpPools does.
void initObjectPtrs(_OBJECTPTRS& list, uint32_t flags, int32_t capacity)
{
    list.flags = flags;
    list.lObjectCnt = 0;
    list.capacity = capacity;
    list.head = 0;
    list.tail = 0;
    list.nodes.clear();
    list.pool = -1;
    list.id = layer().nextListId++;
}

_OBJECTPTRS* createObjectPtrs(bool freeWhenEmpty, uint32_t extraFlags)
{
    auto* list = new _OBJECTPTRS;
    initObjectPtrs(*list, (freeWhenEmpty ? kObjectPtrsFreeWhenEmpty : 0u) | extraFlags);
    layer().created[list->id] = list;
    return list;
}

uint32_t objectPtrsHandle(const _OBJECTPTRS* list)
{
    return list ? list->id : 0;
}

_OBJECTPTRS* objectPtrsFromHandle(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    const auto found = layer().created.find(handle);
    return found == layer().created.end() ? nullptr : found->second;
}

bool addToObjectPtrs(_OBJECT* object, _OBJECTPTRS* list)
{
    // An occupied slot refuses the object even when it belongs to another pool's record with the
    // same number; in that case no log line is written.
    uint32_t* slot = slotOf(list, object);
    if (!slot || *slot)
        return false;
    const int32_t pool = objectPoolOf(object);
    // An empty list binds itself to the pool of its first member, so it can serve another pool
    // after it was emptied. Numbers are unique only within a pool, which is why members of two
    // pools cannot share one node table.
    if (list->lObjectCnt == 0)
        list->pool = pool;
    else if (pool != list->pool) {
        logWarning(1, "objptrs 0x%08X: object %d of another pool refused", list->id, object->sObjNr);
        return false;
    }

    const uint32_t index = layer().newItem(object);
    slot = &list->nodes[size_t(object->sObjNr)];
    _OBJECTPTRITEM& item = objectPtrItem(index);
    // Adding A and then B to an empty list with items 1 and 2 gives head 1, tail 2, next of item 1
    // = 2 and pPrev of item 2 = 1.
    item.pPrev = list->tail;
    if (list->tail)
        objectPtrItem(list->tail).next = index;
    else
        list->head = index;
    list->tail = index;
    *slot = index;

    if (!(list->flags & kObjectPtrsNoBackLinks))
        appendBackLink(object, list);
    ++list->lObjectCnt;
    return true;
}

void removeFromObjectPtrs(_OBJECTPTRS* list, _OBJECT* object)
{
    const uint32_t index = slotValue(list, object);
    if (!index)
        return;
    // The slot was found by number alone; the pointer comparison keeps a record of another pool
    // with the same number from removing the real member.
    if (objectPtrItem(index).object != object) {
        logWarning(1, "objptrs 0x%08X: object %d of another pool refused", list->id, object->sObjNr);
        return;
    }

    // Taking item 2 out of the chain 1, 2, 3 sets next of item 1 to 3 and pPrev of item 3 to 1.
    // Taking out item 1 instead sets head to 2 and pPrev of item 2 to 0.
    const _OBJECTPTRITEM item = objectPtrItem(index);
    if (item.pPrev)
        objectPtrItem(item.pPrev).next = item.next;
    else
        list->head = item.next;
    if (item.next)
        objectPtrItem(item.next).pPrev = item.pPrev;
    else
        list->tail = item.pPrev;
    layer().freeItem(index);
    // The freed index may go to any list at the next add, so a slot left filled would name a
    // foreign item.
    list->nodes[size_t(object->sObjNr)] = 0;

    // The flag is read both on adding and on removing, so it must not change while the list has
    // members.
    if (!(list->flags & kObjectPtrsNoBackLinks))
        dropBackLink(object, list);
    --list->lObjectCnt;

    // This has to be the last step: the list may be gone afterwards, and callers must not touch a
    // free-when-empty list once its last member left.
    if (!list->head && (list->flags & kObjectPtrsFreeWhenEmpty))
        destroyList(list);
}

void clearObjectPtrs(_OBJECTPTRS* list)
{
    if (!list)
        return;
    // Read before the loop, because the flags cannot be read any more once the last removal has
    // deleted the list.
    const bool freesItself = list->flags & kObjectPtrsFreeWhenEmpty;
    while (list->head) {
        const bool last = !objectPtrItem(list->head).next;
        removeFromObjectPtrs(list, objectPtrItem(list->head).object);
        if (last && freesItself)
            return;  // the last removal freed the list
    }
    list->head = 0;
    list->tail = 0;
}

void freeObjectPtrs(_OBJECTPTRS* list)
{
    if (!list)
        return;
    // Clearing a filled list of this kind already deletes it, and a second delete must not follow.
    // An empty one has no last removal to trigger that, so it takes the path below.
    if (list->head && (list->flags & kObjectPtrsFreeWhenEmpty)) {
        clearObjectPtrs(list);
        return;
    }
    clearObjectPtrs(list);
    destroyList(list);
}

bool isInObjectPtrs(const _OBJECTPTRS* list, const _OBJECT* object)
{
    const uint32_t index = slotValue(list, object);
    return index && objectPtrItem(index).object == object;
}

_OBJECT* getFirstObjectPtr(const _OBJECTPTRS* list)
{
    if (!list || !list->head)
        return nullptr;
    return objectPtrItem(list->head).object;
}

_OBJECT* getObjectPtrAt(const _OBJECTPTRS* list, int32_t index)
{
    if (!list || index < 0)
        return nullptr;
    for (uint32_t item = list->head; item; item = objectPtrItem(item).next) {
        if (index-- == 0)
            return objectPtrItem(item).object;
    }
    return nullptr;
}

// A snapshot: the caller may add and remove members while going through it, as
// reserveEffectRecords does.
std::vector<_OBJECT*> objectPtrsMembers(const _OBJECTPTRS* list)
{
    std::vector<_OBJECT*> out;
    forEachObjectPtr(list, [&out](_OBJECT* object) {
        out.push_back(object);
        return 0;
    });
    return out;
}

// The result points into the registry and changes as the object joins or leaves lists; copy it
// before a loop that removes.
const std::vector<_OBJECTPTRS*>* objectBackLinks(const _OBJECT* object)
{
    if (!object || !object->hBackLinks)
        return nullptr;
    return layer().backLinks.get(object->hBackLinks);
}

void leaveKillLists(_OBJECT* object)
{
    const BackLinks* links = objectBackLinks(object);
    if (!links)
        return;
    // Each removal erases from the registered chain and may retire it, so the walk uses a copy.
    // The object is in a list at most once, so a list that frees itself is not visited again.
    const BackLinks copy = *links;
    for (_OBJECTPTRS* list : copy) {
        if (list->flags & kObjectPtrsLeaveOnKill)
            removeFromObjectPtrs(list, object);
    }
}

int32_t registerObjectPool(_OBJECT* records, int32_t count)
{
    ListLayer& l = layer();
    const int32_t id = l.nextPoolId++;
    l.pools.push_back({records, count, id});
    return id;
}

// Clear the lists that hold the pool's records first: afterwards objectPoolOf answers -1 for them.
// The id is not given out again.
void unregisterObjectPool(int32_t pool)
{
    std::vector<PoolRange>& pools = layer().pools;
    std::erase_if(pools, [pool](const PoolRange& range) { return range.id == pool; });
}

int32_t objectPoolOf(const _OBJECT* object)
{
    for (const PoolRange& range : layer().pools) {
        if (object >= range.records && object < range.records + range.count)
            return range.id;
    }
    return -1;
}

// Only finds an idle list and does not reserve it: two calls in a row without
// LockAndClearObjectPtrs between them answer the same list.
_OBJECTPTRS* GetNextFreeObjectPtrs()
{
    setUpShortLived();
    ListLayer& l = layer();
    for (_OBJECTPTRS& list : l.shortLived) {
        if (!(list.flags & kObjectPtrsInUse))
            return &list;
    }
    _string text;
    text.format("%s: no more free objptrlists available...\n\nreserved for:\n", "GetNextFreeObjectPtrs");
    for (const _OBJECTPTRS& list : l.shortLived)
        text.appendf("%s\n", list.reservation);
    _exception::raise(text);
    return nullptr;
}

void LockAndClearObjectPtrs(_OBJECTPTRS* list, std::source_location where)
{
    LockAndClearObjectPtrs(list, where.file_name(), int32_t(where.line()));
}

void LockAndClearObjectPtrs(_OBJECTPTRS* list, const char* source, int32_t line)
{
    if (!list)
        return;
    // A second lock is refused before anything is changed, so the present holder keeps its members
    // and its reservation text.
    if (list->flags & kObjectPtrsInUse) {
        _string text;
        text.format("LockAndClearObjectPtrs in %s(%d)\nObjectPtrs already locked by: %s", source, int(line),
                    list->reservation);
        _exception::raise(text);
        return;
    }
    list->flags |= kObjectPtrsInUse;
    // Members left from the previous use go here, since releasing does not remove them.
    clearObjectPtrs(list);
    std::snprintf(list->reservation, sizeof list->reservation, "%s(%d)", source, int(line));
}

// Callers empty a list before they release it: a member left behind keeps a back-link to the idle
// list, and a pool freed meanwhile leaves the next lock clearing records that are gone.
void releaseObjectPtrs(_OBJECTPTRS* list)
{
    if (!list)
        return;
    list->flags &= ~kObjectPtrsInUse;
    // A released short-lived list takes its idle name back: the pool looks the same whoever used it.
    ListLayer& l = layer();
    // Compared by address, so other lists that pass through here, such as partyList in
    // deleteAllObjects, keep the text of their last lock.
    for (size_t i = 0; i < l.shortLived.size(); ++i) {
        if (&l.shortLived[i] == list)
            std::snprintf(list->reservation, sizeof list->reservation, "opis[%d] @ 0x%08X", int(i), list->id);
    }
}

// The keys must name each member exactly once; only their number is checked. Items and links stay
// as they are and just the object in each item changes, so back-links need no update.
void sortObjectPtrsByKeys(_OBJECTPTRS* list, std::vector<std::pair<int64_t, _OBJECT*>>& keyed)
{
    if (!list || int32_t(keyed.size()) != list->lObjectCnt)
        return;
    // Members A, B, C with the keys 5, 2, 5 end up as B, A, C: equal keys keep the order they have
    // in keyed.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t n = 0;
    for (uint32_t index = list->head; index; index = objectPtrItem(index).next, ++n) {
        _OBJECT* object = keyed[n].second;
        objectPtrItem(index).object = object;
        list->nodes[size_t(object->sObjNr)] = index;
    }
}

// The root is cut to an integer: offsets (3, 4) give 5, while (1, 1) and (1, 0) both give 1 and
// count as equal, so those two members keep their present order.
void sortObjectPtrsByDistance(_OBJECTPTRS* list, int32_t x, int32_t y)
{
    sortObjectPtrs(list, [x, y](const _OBJECT* object) {
        const int16_t dx = int16_t(int32_t(objectMapX(*object)) - x);
        const int16_t dy = int16_t(int32_t(objectMapY(*object)) - y);
        return uint32_t(uint16_t(int16_t(std::sqrt(double(dx) * dx + double(dy) * dy))));
    });
}

// Walks the chain first, checking links, slots, count and tail, then counts the filled slots of
// the table, which finds slots that no item of the chain accounts for.
int32_t checkObjPtrs(const _OBJECTPTRS* list)
{
    if (!list)
        return 0;
    int32_t faults = 0;
    const auto report = [&faults](const _string& text) {
        ++faults;
        _exception::raise(text);
    };
    _string text;
    int32_t counted = 0;
    uint32_t last = 0;
    for (uint32_t index = list->head; index; index = objectPtrItem(index).next) {
        const _OBJECTPTRITEM& item = objectPtrItem(index);
        if (item.pPrev != last)
            report(text.format("checkObjPtrs (0x%08X): pPrev (0x%08X) != pLast (0x%08X), objectptritem no. %d "
                               "(reserved in '%s')",
                               list->id, item.pPrev, last, counted, list->reservation));
        const uint32_t slot = slotValue(list, item.object);
        if (slot != index) {
            const int32_t other = slot ? objectPtrItem(slot).object->sObjNr : -1;
            report(text.format("checkObjPtrs (0x%08X): sObjNr (%d) != sObjNr (%d), objectptritem no. %d "
                               "(reserved in '%s')",
                               list->id, item.object->sObjNr, other, counted, list->reservation));
        }
        last = index;
        ++counted;
        // A sound chain has at most one item per object number, so passing the capacity means that
        // the links run in a circle.
        if (counted > list->capacity)
            break;  // a cycle
    }
    if (counted != list->lObjectCnt)
        report(text.format("checkObjPtrs (0x%08X): lRunCounted != lObjectCnt", list->id));
    if (list->tail != last)
        report(text.format("checkObjPtrs (0x%08X): pPrev (0x%08X) != pLast (0x%08X), objectptritem no. %d "
                           "(reserved in '%s')",
                           list->id, list->tail, last, counted, list->reservation));

    int32_t real = 0;
    for (size_t i = 0; i < list->nodes.size(); ++i) {
        if (!list->nodes[i])
            continue;
        ++real;
        // In an empty list every filled slot is a fault of its own and is reported with its
        // number; otherwise only the totals are compared.
        if (list->lObjectCnt == 0)
            report(text.format("checkObjPtrs (0x%08X): uncleared objectptritem no. %d found (reserved in '%s')",
                               list->id, int32_t(i), list->reservation));
    }
    if (list->lObjectCnt != 0 && real != list->lObjectCnt)
        report(text.format("checkObjPtrs (0x%08X): lRealCount (%d) != lObjectCnt(%d) (reserved in '%s')", list->id,
                           real, list->lObjectCnt, list->reservation));
    return faults;
}

}  // namespace zq
