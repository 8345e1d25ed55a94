#pragma once
// The reference vectors of an object (holders and the three vectors). The three vectors hold their
// entries on the object's CObjectVector records and send nothing to peers; the holder set stays
// empty until holding lands.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Frees the object's three reference vectors (its deletion).
void clearReferenceVectors(_OBJECT* object);
// Number of entries of the holder set (offset 1792).
int32_t holderCount(const _OBJECT* object);
// The reference vectors of an object: 0 to 2.
inline constexpr int32_t kReferenceVectors = 3;

// Adds an object to a reference vector of the container.
void do_col_add(_OBJECT* container, int32_t vector, _OBJECT* object);
// Removes an object from a vector of the container.
void do_col_remove(_OBJECT* container, int32_t vector, const _OBJECT* object);
// Empties a vector of the container.
void do_col_clear(_OBJECT* container, int32_t vector);
// Removes the entry at a position (inside the vector).
void do_col_removeAt(_OBJECT* container, int32_t vector, int32_t position);
// Drops the entries that name deleted objects.
void do_col_collapse(_OBJECT* container, int32_t vector);
// Number of entries of a vector.
int32_t do_col_count(const _OBJECT* container, int32_t vector);
// The reference at a position of a vector; an empty reference outside the vector.
_REFOBJ do_col_get(const _OBJECT* container, int32_t vector, int32_t position);
// The first entry of a vector that resolves; null when none.
_OBJECT* do_col_first(const _OBJECT* container, int32_t vector);

}  // namespace zq
