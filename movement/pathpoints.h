#pragma once
// Operations on lists of path points: sub-cell blending, simplification by tolerance and by
// heading, curve smoothing, copying into a ring and prepending.

#include "movement/curvepoint.h"

#include <cstdint>

namespace zq {

// The 32-step heading of a step (64 sectors of 5.625 degrees, sector 63 joining direction 0); 0
// for a step of zero length.
int32_t stepHeading32(float dx, float dy);

// Point i of n (0 = goal end) moves by g + (s - g) i / (n - 1), s and g the start's and target's
// positions modulo 16 (with their signs). Nothing for fewer than two points.
void blendSubCell(_curvepoint* points, int32_t n, int32_t startX, int32_t startY, int32_t targetX, int32_t targetY);

// One pass: a kept point within the tolerance of the segment from the point before it to the next
// point is dropped. Answers whether anything was dropped; n is updated.
bool simplifyByTolerance(_curvepoint* points, int16_t& n, float tolerance);

// Drops points of runs of short segments (shorter than length) while the heading keeps.
// Answers the output count.
int32_t simplifyByHeading(const _curvepoint* in, int32_t n, _curvepoint* out, float length);

// Curve smoothing in place: steps evaluations per segment, emitted where the heading changes,
// then the points within 10 map units of the first one are trimmed. A heading of -1 leaves that
// end's tangent as the curve makes it. capacity bounds the output.
void smoothPathBSpline(_curvepoint* points, int16_t& n, int32_t capacity, int32_t steps, float startHeading,
                       float endHeading, float handleFactor, float maxHandle);

// Copies x and y of n points into a ring of capacity m from index start on, wrapping.
void copyPathPointsToRing(const _curvepoint* points, int32_t n, _curvepoint* ring, int32_t m, int32_t start);

// Moves the count existing points up by n and copies x and y of the found points in front.
// False (nothing changed) when count + n exceeds capacity.
bool prependPathPoints(_curvepoint* list, int16_t& count, int32_t capacity, const _curvepoint* found, int32_t n);

}  // namespace zq
