#pragma once
// The object's sprite animation record (frame, step, range, period and mode), its mirrored
// setter and its per-tick step, and the draw layer of the object's next draw calls.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;

// Modes of the sprite animation record.
enum SpriteAnimMode : int16_t {
    kSpriteAnimOnce = 0,
    kSpriteAnimLoop = 1,
    kSpriteAnimPingPong = 2,
    kSpriteAnimFrozen = 3,
    kSpriteAnimFinished = 4,
    kSpriteAnimThereAndBack = 5,  // forward, back once, then stop
};

// Stores the six values; the host tells the clients (56: frame, mode, first, last, period, step).
void setObjectAnimation(_OBJECT& object, int16_t frame, int16_t mode, int16_t first, int16_t last,
                        int16_t period, int16_t step);
// Advances the record by elapsed ms: one frame per call however many periods passed; nothing in
// modes 3 and 4 or with a period of 0 or less.
void stepObjectAnimation(_OBJECT& object, int32_t elapsed);

// The draw layer: anchor y + position y + screen y offset + height, truncated.
int32_t objectDrawLayer(const _OBJECT& object);
// Passes the object's draw layer to the graphics engine.
void setObjectDrawLayer(const _OBJECT& object, CGfxEngine& gfx);

}  // namespace zq
