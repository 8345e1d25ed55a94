#pragma once
// Starting and stopping an object's type effects, emitters and particle emitters by their
// item-database column, as the replicated messages ask for them. Until effect objects and the
// emitter slots run, each call is written to the debug log as "(call) <name> ..." and changes
// nothing.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Effects of the object's type column; recordOnHost is false for replayed calls.
bool do_fx_start(_OBJECT* object, int32_t column, bool recordOnHost);
bool do_fx_stop(_OBJECT* object, int32_t column);
// The effect of (row, column) at a map point, with no owner.
void do_fx_startAt(float x, float y, int32_t row, int32_t column);
void do_emitter_start(int32_t column, _OBJECT* object, int32_t value);
bool do_emitter_stop(int32_t column, _OBJECT* object);
void do_pemitter_start(int32_t column, _OBJECT* object, int32_t value);
bool do_pemitter_stop(int32_t column, _OBJECT* object);

}  // namespace zq
