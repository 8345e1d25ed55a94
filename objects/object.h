#pragma once
// The game-object record. So far it holds what the object-pointer lists need: the object's
// number and the chain of back-links to the lists that hold it.

#include <cstdint>

namespace zq {

struct _OBJECTPTRS;

// One back-link: a list that holds the object.
struct _OBJECTPTRSLINK {
    _OBJECTPTRS* list = nullptr;
    _OBJECTPTRSLINK* next = nullptr;
};

struct _OBJECT {
    int16_t sObjNr = 0;                    // the record's number within its pool
    _OBJECTPTRSLINK* backLinks = nullptr;  // the lists that hold this record
};

}  // namespace zq
