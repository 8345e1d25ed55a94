#pragma once
// The fog reveal of an object for a party, called by the fog ring: an object that shows its sight
// (attribute 3 bit 27) opens the circle of its current sight radius on the map of every party that
// is itself or allied to it, centred ahead of it when it stands still with a sight offset.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr uint32_t kAttr3ShowsSight = 1u << 27;
inline constexpr int32_t kSightHoldCount = 10;
// The relation byte of an allied party.
inline constexpr uint8_t kRelationAllied = 2;

// False when the object is flagged for removal or inactive; true otherwise.
bool revealObjectSight(int32_t party, _OBJECT* object);
// The centre of the object's sight circle in map units.
void objectSightCentre(const _OBJECT& object, int32_t& x, int32_t& y);

}  // namespace zq
