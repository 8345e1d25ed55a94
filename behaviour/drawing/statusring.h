#pragma once
// The status ring of objects whose type has column 107: rings of the "tmline" sprites above the
// object in its party's colour, pulsing, turning and, by the type's style (column 355), with
// further rings. Drawing keeps the ring height for the info overlays beside the record, not in it:
// the record's special counter kind 8 is the world's (a carrier's product), and what a window draws
// must not change what a dedicated server computes.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kRingRadius = 125;
inline constexpr int16_t kRingStyleHidden = 3;

// The system clock of the style-2 rings (ms); tests install a fixed one (null: the monotonic clock).
using RingClock = uint32_t (*)();
void setStatusRingClock(RingClock clock);

// Forgets the resolution of the "tmline" sprites, a failed one too (tests).
void forgetStatusRingSprites();

void do_obj_drawStatusRing(_OBJECT* object);
// The ring height the last drawing of the object's ring gave (0: not drawn).
int16_t statusRingHeight(const _OBJECT& object);

}  // namespace zq
