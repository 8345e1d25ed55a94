#pragma once
// The regeneration step of an object's energy. Until regeneration lands nothing regenerates.

#include "objects/records/object.h"

namespace zq {

void do_obj_regenerate(_OBJECT* object);

}  // namespace zq
