#pragma once
// Where objects appear on screen: height is drawn as a shift up by height / 1.176 map units. The
// on-screen tests against the view, the picking rectangle, the height shift and distances.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr float kHeightToScreen = 1.176f;
// The margin of the on-screen tests of the processing lists and the info bars.
inline constexpr int32_t kOnScreenMargin = 128;
// lObjAttribs4 bit 23: a member of the placed-building grid, never on screen.
inline constexpr uint32_t kAttr4InBuildingGrid = 1u << 23;

// While non-zero, the on-screen test ignores lObjAttribs4 bit 23 (a developer aid).
extern int16_t g_debugDisplayVar;

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

bool do_obj_isOnScreen(const _OBJECT* object, int32_t margin);
bool do_obj_isPointOnScreen(int32_t margin, int32_t x, int32_t y);
// The object's screen point lies in the rectangle grown by 128 on every side.
bool do_obj_isScreenPointInRect(const _OBJECT* object, const ScreenRect& rect);
// The picking and selection rectangle of the object; the sprite size is the box width (offset 130).
void do_obj_getScreenRect(const _OBJECT* object, ScreenRect& rect);
// Where the mouse pointer lies within the object's screen rectangle, as a fraction of its height.
float do_obj_getScreenTop(const _OBJECT* object);
// The vertical screen offset of the object (0 or negative), by its type's column 435.
float do_obj_getHeightShift(const _OBJECT* object);
float do_obj_getDistance(const _OBJECT* object, const _OBJECT* other);
// out := the vector from the object's map point to the other's.
void do_obj_getOffset(float out[2], const _OBJECT* object, const _OBJECT* other);

}  // namespace zq
