#pragma once
// Products and their holders: creating a producer's products, releasing them one by one, what a
// holder holds, its production work and the research start of labs. Least forms until production
// lands: nothing is created or released, nothing is held and no research starts.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The holder's rally target resolves to a live object whose removal flag is clear.
bool do_obj_isRallyTargetLive(const _OBJECT* holder);
// Creates one product of the type inside the holder; null when it cannot be created.
_OBJECT* do_obj_createProduct(int32_t type, _OBJECT* holder);
// Creates all products of the holder's product type; answers how many were made.
int32_t do_obj_createAllProducts(_OBJECT* holder);
// The exit step: releases the next held product; 1 when the holder held nothing, else 0.
int32_t do_obj_releaseNextProduct(_OBJECT* holder);
bool do_obj_holdsAny(const _OBJECT* holder);
// The object number of the first held product, -1 when none resolves.
int16_t do_obj_getFirstHeld(const _OBJECT* holder);
bool do_obj_hasProductionWork(const _OBJECT* holder);
// Starts the research the party asks for at a lab.
void do_obj_startResearch(_OBJECT* object);
// Drops the lab's attack target while it is off its party's main network.
void do_obj_checkResearchLink(_OBJECT* object);

}  // namespace zq
