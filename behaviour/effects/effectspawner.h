#pragma once
// The effect layer's entry point: a short-lived effect object for an effect code at a map point.
// Each call is written to the debug log as "(call) addOtao 0x%04X %d %d %d\n" (code, x, y,
// parameter). The built-in codes 0x8001-0x800D and 0x810F make effect objects with plain defaults
// (half a second, white fading to clear; floating texts two seconds, climbing) bound to the effect
// handlers (objects/effects/effecthandlers.h); other codes make nothing yet. A dedicated server
// makes none. Effects draw from the presentation generator, never the game's.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kOtaoNoParam = -1;

// Debug marker codes.
inline constexpr uint16_t kOtaoDebugCross = 0x8002;
inline constexpr uint16_t kOtaoDebugMark = 0x8004;

// True when the effect was made (or no record was free); false when it was suppressed.
bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param = kOtaoNoParam);
// A floating text (code 0x8005) at the map point, logged as "(call) addOtao 0x8005 x y text".
bool addOtaoText(int16_t x, int16_t y, const char* text);
// The owner's live effects of the tag (0: of every tag): its effect list.
int32_t countOwnedEffects(const _OBJECT& owner, uint32_t tag);
// The object the next effects belong to (null: none).
void setOtaoParent(_OBJECT* parent);
_OBJECT* otaoParent();
// The tag of the next effects (the starting column in the high 16 bits, the entry's index in the
// low 16 bits; 0: none), which puts them in their owner's effect list.
void setOtaoTag(uint32_t tag);
uint32_t otaoTag();
// Whether the next effects are mirrored to peers (on by default; callers that want a local
// effect clear it first and set it again afterwards).
void setOtaoBroadcast(bool on);
bool otaoBroadcast();
// The laser-impact visual: a spark on the object at its map point, lifted by the jitter.
void do_obj_showLaserImpact(int32_t value, _OBJECT* object, int32_t jitter);

}  // namespace zq
