#pragma once
// The choice a dragged rectangle makes: one party among the local player's own and his fully
// allied parties, then the most numerous kind of object (one type in one operating-mode state),
// limited by the type's columns, with the commander that leads that type.

#include "objects/world/objectptrs.h"

#include <cstdint>

namespace zq {

// A missing rectangle coordinate.
inline constexpr int32_t kRectCoordMissing = 0x7FFFFFFF;
// Types the tally counts; an item database with more rows raises an error instead.
inline constexpr int32_t kRectSelectMaxItems = 2048;
// The rectangle is widened by this much on every side for the area query.
inline constexpr int32_t kRectSelectMargin = 512;

// Evaluates the parties 1 to 8 that are the local player's party or that his party regards with
// relation 16 or 17 (party 0 when none qualifies); the party with the most objects wins, a later
// one winning ties, and is evaluated once more into the list. Answers the list's count.
int32_t SelectBestAlliedParty(_OBJECTPTRS* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// One party's evaluation into the list (the list's count). Above kRectSelectMaxItems item rows it
// raises "MAX_ITEMS <= g_idb.m_rows.size() ... increase that dirty constant crap..." and, where the
// raise returns, answers 0 with the list emptied.
int32_t evaluateRectSelection(int32_t party, _OBJECTPTRS* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace zq
