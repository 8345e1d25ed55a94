#pragma once
// The developer's test of the map shapes: with developer variable 515 at 2, the shape under the
// mouse is drawn with its editing overlay highlighted.

#include <cstdint>

namespace zq {

class C3DShape;

inline constexpr int16_t kShapeTestOverlay = 2;

// Whether the shape test is on and the mouse's map position lies on the shape.
bool isShapeUnderTest(C3DShape& shape);

}  // namespace zq
