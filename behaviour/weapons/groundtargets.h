#pragma once
// A squad's ground target (the area its weapons fire into) and ground line. Until the squad's
// extension record holds them, every member of the squad keeps them; the client's request and the
// host's mirror follow with the targeting orders.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Stores x, y and the radius for the object's squad (the object alone without one).
void do_obj_setGroundTarget(int16_t radius, _OBJECT* object, int16_t x, int16_t y, bool force);
// Stores x, y and the third value of the ground line likewise.
void do_obj_setGroundLine(int16_t value, _OBJECT* object, int16_t x, int16_t y, bool force);

}  // namespace zq
