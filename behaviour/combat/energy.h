#pragma once
// Energy of objects: the maximum of types and objects, energy changes clamped to 0..maximum with
// their threshold events (400..405), and on the host the change as a game message (452, 453 for
// 1..255 points, 517 with the new energy otherwise).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kColEnergy = 1;
inline constexpr int32_t kColEnergyFactorBuildings = 412;  // settings row: classes 4 and 5
inline constexpr int32_t kColEnergyFactorUnits = 413;      // settings row: class 3

// Column 1 value 0 of the type, times the settings factor of classes 3, 4 and 5 (truncated).
int32_t do_type_getMaxEnergy(int32_t type);
// Class-1 objects: their own maximum word; all others: their type's.
int32_t do_obj_getMaxEnergy(const _OBJECT* object);
// Changes the energy by delta within 0..maximum (threshold events first).
void do_obj_addEnergy(_OBJECT* object, int32_t delta);
// do_obj_addEnergy with the integer part of delta, unless that is 0.
void do_obj_addEnergyF(_OBJECT* object, float delta);
// The threshold events of a change of `energy` by `delta`; nothing for delta 0 or a maximum of 0.
void do_obj_fireEnergyEvents(_OBJECT* object, int32_t delta, int32_t energy);

}  // namespace zq
