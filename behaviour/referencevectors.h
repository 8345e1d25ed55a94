#pragma once
// The reference vectors of an object (holders and the three vectors). Until they land an object
// has none: clearing does nothing and every vector is empty.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Empties the object's three reference vectors.
void clearReferenceVectors(_OBJECT* object);
// Number of entries of the holder set (offset 1792).
int32_t holderCount(const _OBJECT* object);
// Adds an object to a reference vector of the container.
void do_col_add(_OBJECT* container, int32_t vector, _OBJECT* object);

}  // namespace zq
