#pragma once
// The default Process and Draw handlers bound by object class when a type names none: units run
// the default unit update, buildings the building update (do_obj_tickBuilding), effects the effect
// update (do_obj_tickEffect, a client's position correction first). The drawing handlers return at
// once on a dedicated server and off screen.

#include "objects/records/object.h"

namespace zq {

void ProcessDefault(_OBJECT* object);        // classes 1, 4 and 5
void ProcessDefaultClass2(_OBJECT* object);  // shots
void ProcessDefaultClass3(_OBJECT* object);  // units
void ProcessDefaultClass6(_OBJECT* object);  // effects
void DrawDefault(_OBJECT* object);
void DrawDefaultClass2(_OBJECT* object);
void DrawDefaultClass3(_OBJECT* object);
void DrawDefaultClass6(_OBJECT* object);
// A building drawn by its own parts though it is no large object (no column 96): fully shown, like
// the default building drawing, then layer, parts and effects while on screen.
void DrawSmallBuilding(_OBJECT* object);
// The end of a destroyed object's life: the shared step accumulator is cleared; buildings
// (classes 4 and 5) enter state 110 and are marked destroyed, and the host tells the clients (69).
void destroyYourself(_OBJECT* object);

}  // namespace zq
