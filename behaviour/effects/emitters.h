#pragma once
// What event lists ask of effects and emitters: the emitter and particle-emitter slots bound to
// item-database columns, and whether an effect runs on an object. First form: no effect runs.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The emitter slot 0..11 of a column (283..291, 282, 461, 462); -1 for any other column.
int32_t emitterSlotOf(int32_t column);
// The particle-emitter slot 0..4 of a column (511, 515, 519, 543, 544); -1 for any other column.
int32_t particleEmitterSlotOf(int32_t column);
// Whether the effect of the column runs on the object.
bool do_fx_isRunning(const _OBJECT* object, int32_t column);
// The per-tick steps of the object's emitters and particle emitters over ms (first form: no
// emitter runs, so they do nothing).
void do_obj_stepEmitters(_OBJECT* object, int32_t ms);
void do_obj_stepParticleEmitters(_OBJECT* object, int32_t ms);

}  // namespace zq
