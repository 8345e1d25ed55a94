#pragma once
// The game-object record. So far it holds what the object-pointer lists and the references need: the
// object's number, its unique id, its deleted and hidden words, and the chain of back-links to the
// lists that hold it.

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
    int32_t lUniqueId = 0;                 // a reference (sObjNr, lUniqueId) is valid while it matches
    int32_t lDeleted = 0;                  // set when the object is flagged for deletion
    int32_t lHidden = 0;                   // set when the object is no longer drawn
    _OBJECTPTRSLINK* backLinks = nullptr;  // the lists that hold this record
};

}  // namespace zq
