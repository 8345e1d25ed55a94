#pragma once
// Products and their holders: creating a producer's products inside it, releasing them one by one
// towards the rally point, what a holder holds, its production work, the research start of labs
// and the vector-2 queue of the native holders.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

// The research period of an upgrade: column 4 value 0 (seconds for all 100 periods) x 1000 / 100,
// in integers; 0 without the column.
int32_t do_type_getResearchPeriodMs(int32_t item);

// The holder's rally target resolves to a live object whose removal flag is clear.
bool do_obj_isRallyTargetLive(const _OBJECT* holder);
// Creates one product of the type inside the holder; null when it cannot be created.
_OBJECT* do_obj_createProduct(int32_t type, _OBJECT* holder);
// The type the holder creates its products of (special counter word 8), mirrored; a factory sets
// it to the type of the build-list entry it has started.
void do_obj_setProductType(_OBJECT* holder, int16_t type);
// Clears vectors 0 and 1 and creates the products of the holder's product type (special counter
// word 8) in bulk (column 27); stops at the first failed creation. Answers how many were made.
int32_t do_obj_createAllProducts(_OBJECT* holder);
// The exit step: releases the next held product; 1 when the holder held nothing, else 0.
int32_t do_obj_releaseNextProduct(_OBJECT* holder);
bool do_obj_holdsAny(const _OBJECT* holder);
// The object number of the first held product, -1 when it does not resolve.
int16_t do_obj_getFirstHeld(const _OBJECT* holder);
// A production building (column 104) with something held or a queued build entry.
bool do_obj_hasProductionWork(const _OBJECT* holder);
// Starts the next upgrade of the party's research queue at a lab on its party's main network.
void do_obj_startResearch(_OBJECT* object);
// Drops the lab's target link while it is off its party's main network.
void do_obj_checkResearchLink(_OBJECT* object);

// Vector 2 of the native holders (no messages): drop stale references and add the object; remove
// it; whether it is among the first N live entries (N: settings column 534).
void do_col2_refresh(_OBJECT* holder, _OBJECT* object);
void do_col2_removeQuiet(_OBJECT* holder, const _OBJECT* object);
bool do_col2_isInFront(const _OBJECT* holder, const _OBJECT* object);

// Value 0 of column 399 of the object's type.
int32_t do_type_getCol399(const _OBJECT* object);

}  // namespace zq
