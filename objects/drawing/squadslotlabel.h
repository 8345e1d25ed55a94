#pragma once
// The debug label of an object's squad slot: its index in its squad's member list and its slot
// value, placed at its map point on the screen. The drawing is the caller's.

#include "objects/records/object.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zq {

struct SquadSlotLabel {
    std::string text;  // "%d;(ff:%d)"
    int32_t x = 0;
    int32_t y = 0;
};

// The object's index in its squad's member list (0 for the first and for an object without a
// squad) and its squad-slot value, at its map point minus the view origin.
SquadSlotLabel squadSlotLabel(const _OBJECT& object, int32_t viewX, int32_t viewY);

// Draws the label through the caller's text drawer (a debug overlay callback). Answers 0.
using SquadSlotTextDrawer = std::function<void(const char* text, int32_t x, int32_t y)>;
int32_t squadSlotDebugText(const _OBJECT* object, int32_t viewX, int32_t viewY, const SquadSlotTextDrawer& draw);

}  // namespace zq
