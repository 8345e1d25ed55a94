/*
 * Keeps each list as a doubly linked chain for ordered walks plus a table indexed by object
 * number, so that adding, finding and removing a member need no search of the chain. Adding and
 * removing update chain, table, back-links and count together, and these four must stay in step. A
 * list that frees itself when empty is gone after its last removal, so callers must not touch it
 * afterwards.
 */
#include "objects/objectptrs.h"

namespace zq {

namespace {

// The node-table slot of the object, or null when its number lies outside the table.
_OBJECTPTRITEM** slotOf(_OBJECTPTRS* list, const _OBJECT* object)
{
    if (!list || !list->nodes || !object)
        return nullptr;
    // Numbers outside 0 to 8191 have no slot, so such objects are treated by add and remove as if
    // there were nothing to do.
    if (object->sObjNr < 0 || object->sObjNr >= kObjectPtrsCapacity)
        return nullptr;
    return &list->nodes[object->sObjNr];
}

void releaseList(_OBJECTPTRS* list)
{
    delete[] list->nodes;
    delete list->head;
    delete list->tail;
    delete list;
}

}  // namespace

_OBJECTPTRS* createObjectPtrs(bool freeWhenEmpty, uint32_t extraFlags)
{
    auto* list = new _OBJECTPTRS;
    list->flags = (freeWhenEmpty ? kObjectPtrsFreeWhenEmpty : 0u) | extraFlags;
    list->head = new _OBJECTPTRITEM*(nullptr);
    list->tail = new _OBJECTPTRITEM*(nullptr);
    list->nodes = new _OBJECTPTRITEM*[kObjectPtrsCapacity]();
    return list;
}

_OBJECTPTRITEM* addToObjectPtrs(_OBJECT* object, _OBJECTPTRS* list)
{
    _OBJECTPTRITEM** slot = slotOf(list, object);
    // An occupied slot means the number is already a member, which keeps duplicates out of the
    // chain.
    if (!slot || *slot)
        return nullptr;

    auto* item = new _OBJECTPTRITEM;
    item->object = object;
    item->pPrev = *list->tail;
    if (*list->tail)
        (*list->tail)->next = item;
    else
        *list->head = item;
    *list->tail = item;
    *slot = item;

    if (!(list->flags & kObjectPtrsNoBackLinks))
        appendObjectPtrsBackLink(object, list);
    ++list->lObjectCnt;
    return item;
}

void removeFromObjectPtrs(_OBJECTPTRS* list, _OBJECT* object)
{
    _OBJECTPTRITEM** slot = slotOf(list, object);
    if (!slot || !*slot)
        return;

    _OBJECTPTRITEM* item = *slot;
    // Without a predecessor the item was the first, so the head cell moves on instead; the tail
    // cell is handled the same way below.
    if (item->pPrev)
        item->pPrev->next = item->next;
    else
        *list->head = item->next;
    if (item->next)
        item->next->pPrev = item->pPrev;
    else
        *list->tail = item->pPrev;
    delete item;
    *slot = nullptr;

    if (!(list->flags & kObjectPtrsNoBackLinks))
        removeObjectPtrsBackLink(object, list);
    --list->lObjectCnt;

    // This must stay the last step, because the list may not exist after it.
    if (!*list->head && (list->flags & kObjectPtrsFreeWhenEmpty))
        releaseList(list);
}

void freeObjectPtrs(_OBJECTPTRS* list)
{
    if (!list || (list->flags & kObjectPtrsTearingDown))
        return;
    // Set before the loop so that a nested call for the same list returns at once.
    list->flags |= kObjectPtrsTearingDown;

    const bool freesItself = list->flags & kObjectPtrsFreeWhenEmpty;
    while (*list->head) {
        // Read before the removal, since afterwards neither the item nor, for a self-freeing list,
        // the list can be read.
        const bool last = !(*list->head)->next;
        removeFromObjectPtrs(list, (*list->head)->object);
        if (last && freesItself)
            return;  // the last removal freed the list
    }
    // Reached by lists that do not free themselves, and by a self-freeing list that was already
    // empty.
    releaseList(list);
}

void clearObjectPtrsIndex(_OBJECTPTRS* list, int32_t n)
{
    if (!list)
        return;
    if (list->nodes) {
        // Clamped to the table: -5 clears nothing and 9000 clears 8192 entries.
        const int32_t count = n < 0 ? 0 : (n > kObjectPtrsCapacity ? kObjectPtrsCapacity : n);
        for (int32_t i = 0; i < count; ++i)
            list->nodes[i] = nullptr;
    }
    if (list->head)
        *list->head = nullptr;
    if (list->tail)
        *list->tail = nullptr;
    list->lObjectCnt = 0;
}

void appendObjectPtrsBackLink(_OBJECT* object, _OBJECTPTRS* list)
{
    auto* link = new _OBJECTPTRSLINK;
    link->list = list;
    _OBJECTPTRSLINK** end = &object->backLinks;
    while (*end)
        end = &(*end)->next;
    *end = link;
}

bool removeObjectPtrsBackLink(_OBJECT* object, _OBJECTPTRS* list)
{
    // Walking the address of each next pointer lets the first link be unhooked like any other.
    for (_OBJECTPTRSLINK** link = &object->backLinks; *link; link = &(*link)->next) {
        if ((*link)->list != list)
            continue;
        _OBJECTPTRSLINK* found = *link;
        *link = found->next;
        delete found;
        return true;
    }
    return false;
}

_OBJECT* getFirstObjectPtr(const _OBJECTPTRS* list)
{
    if (!list || !list->head || !*list->head)
        return nullptr;
    return (*list->head)->object;
}

}  // namespace zq
