#pragma once
// How one object stands to another for squad joining: the relation, with a count and a kind.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// -1: no relation (either missing, the same squad, or another party); 0: two squads of one
// party that may join (count: how many of the object's main type may go, kind: 0); the other
// values (-2, 1, 2, 3) belong to behaviour that gives them. The least form answers -1 and 0.
int32_t do_obj_relationTo(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& kind);

}  // namespace zq
