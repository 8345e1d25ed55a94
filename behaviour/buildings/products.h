#pragma once
// Products and their holders: whether a producing building's rally target is still there. Until
// production lands the test only resolves the reference.

#include "objects/records/object.h"

namespace zq {

// The holder's rally target resolves to a live object whose removal flag is clear.
bool do_obj_isRallyTargetLive(const _OBJECT* holder);

}  // namespace zq
