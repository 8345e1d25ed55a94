#pragma once
// Object-pointer lists: ordered sets of game objects, a doubly linked chain of items for walks
// and a table indexed by object number for constant-time membership. Each member keeps a
// back-link to the list unless the list asks for none.

#include "objects/object.h"

#include <cstdint>

namespace zq {

struct _OBJECTPTRITEM {
    _OBJECTPTRITEM* next = nullptr;
    _OBJECTPTRITEM* pPrev = nullptr;
    _OBJECT* object = nullptr;
};

// Flag bits of a list.
inline constexpr uint32_t kObjectPtrsFreeWhenEmpty = 0x01;  // frees itself when its last member goes
inline constexpr uint32_t kObjectPtrsNoBackLinks = 0x02;    // members keep no back-link
inline constexpr uint32_t kObjectPtrsTearingDown = 0x04;    // freeObjectPtrs is at work

// Entries of the node table: one per object number of the main pool.
inline constexpr int32_t kObjectPtrsCapacity = 8192;

struct _OBJECTPTRS {
    uint32_t flags = 0;
    int32_t lObjectCnt = 0;
    _OBJECTPTRITEM** head = nullptr;   // cell holding the first item
    _OBJECTPTRITEM** tail = nullptr;   // cell holding the last item
    _OBJECTPTRITEM** nodes = nullptr;  // kObjectPtrsCapacity entries, by object number
};

// A new empty list with its own cells and node table; flags = (1 if freeWhenEmpty) | extraFlags.
_OBJECTPTRS* createObjectPtrs(bool freeWhenEmpty, uint32_t extraFlags);

// Appends the object unless it is null or already a member; the item, or null.
_OBJECTPTRITEM* addToObjectPtrs(_OBJECT* object, _OBJECTPTRS* list);
// Removes the object when it is a member. A list with kObjectPtrsFreeWhenEmpty frees itself
// when this removes its last member.
void removeFromObjectPtrs(_OBJECTPTRS* list, _OBJECT* object);
// Removes every member and frees the list.
void freeObjectPtrs(_OBJECTPTRS* list);
// Zeroes the first n node-table entries and empties the chain (items are not freed).
void clearObjectPtrsIndex(_OBJECTPTRS* list, int32_t n);

// Appends a back-link naming the list at the end of the object's chain.
void appendObjectPtrsBackLink(_OBJECT* object, _OBJECTPTRS* list);
// Removes the first back-link naming the list; true when there was one.
bool removeObjectPtrsBackLink(_OBJECT* object, _OBJECTPTRS* list);

// The first member, or null.
_OBJECT* getFirstObjectPtr(const _OBJECTPTRS* list);

}  // namespace zq
