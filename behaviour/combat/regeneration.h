#pragma once
// The regeneration step of an object's energy and the building's completion ratio. Until
// regeneration lands nothing regenerates.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

void do_obj_regenerate(_OBJECT* object);
// The state-41 display step of each tick (events 320 and 321 on entering and leaving state 41);
// nothing until it lands.
void do_obj_stepState41(_OBJECT* object);
// How far the building is built, 0 to 1: 1 unless it is built by another object (lObjAttribs3
// bit 22), else its received build points over its scaled build time (1 without a build time).
float do_obj_getBuildRatio(const _OBJECT* object);

}  // namespace zq
