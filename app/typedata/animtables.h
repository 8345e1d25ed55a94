#pragma once
// The game's animation tables (sprites, shadows and alpha pictures by animation number) and their
// compaction: after a graphics list has loaded, every table its entries reach moves into one
// block owned by the list.

#include "gfx/packs/gfxlist.h"

#include <cstdint>
#include <functional>

namespace zq {

extern AnimTables g_animTables;

// Sets all 3 x 25,600 entries to null (nothing is freed).
void ClearAnimTables();

// Calls visit(animation number) for every step of the entry: the number advances by 1, or by the
// first jump on steps that are a multiple of the first modulus; the frame likewise with the
// second rule. A modulus of 0 or less never jumps. Entries of number -255 visit nothing.
void ForEachAnimNumber(const GfxListEntry& entry, const std::function<void(int32_t)>& visit);

// Moves every table the list's entries reach into one block of the list (logged with
// "CompactAnimTab4GFXList needs: %d"). Numbers outside the tables are skipped with a log line; a
// sum over 2 GiB stops with a log line and the tables stay where they are.
void CompactAnimTab4GFXList(CGfxList& list, AnimTables& tables = g_animTables);

}  // namespace zq
