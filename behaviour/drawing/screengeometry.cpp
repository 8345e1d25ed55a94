// Object screen geometry: on-screen tests, screen rectangles, height shift and distances.
#include "behaviour/drawing/screengeometry.h"

#include "commands/gameshell.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zq {

// Answers where an object lies on the map as it is seen: whether it is in view, what rectangle it
// covers and how far it is from another. The on-screen tests work in map pixels, with the object's
// height converted and taken off Y. The rectangle prefers the one stored in the object by the
// drawing and falls back to a square around its position, so the result depends on whether the
// object has been drawn.
int16_t g_debugDisplayVar = 0;

namespace {

constexpr int32_t kColHeightShiftMode = 435;
constexpr int32_t kColFixedHeight = 30;
constexpr int32_t kColRectMargins = 395;
constexpr int32_t kRectGrowth = 128;
constexpr int32_t kSmallestUnselectableSize = 10;

bool isRectSet(const _OBJECT& object)
{
    return std::none_of(std::begin(object.lScreenRect), std::end(object.lScreenRect),
                        [](int32_t coord) { return coord == kUnsetScreenCoord; });
}

ScreenRect rectAround(float x, float y, int32_t half)
{
    return {int32_t(x - float(half)), int32_t(y - float(half)), int32_t(x + float(half)), int32_t(y + float(half))};
}

}  // namespace

bool do_obj_isPointOnScreen(int32_t margin, int32_t x, int32_t y)
{
    // Both edges count as inside: with view.left 1000, a width of 800 and margin 50, x from 950 to
    // 1850 passes.
    const GameView view = gameShell().view();
    return view.left - margin <= x && x <= view.left + view.width + margin && view.top - margin <= y &&
           y <= view.top + view.height + margin;
}

bool do_obj_isOnScreen(const _OBJECT* object, int32_t margin)
{
    if (!object)
        return false;
    // Objects with this attribute count as off screen wherever they stand, unless the debug
    // variable is nonzero.
    if ((object->lObjAttribs4 & kAttr4InBuildingGrid) && g_debugDisplayVar == 0)
        return false;
    const auto sx = int32_t(objectMapX(*object));
    const auto sy = int32_t(objectMapY(*object) - object->fHeight / kHeightToScreen);
    return do_obj_isPointOnScreen(margin, sx, sy);
}

bool do_obj_isScreenPointInRect(const _OBJECT* object, const ScreenRect& rect)
{
    if (!object)
        return false;
    const auto sx = float(int32_t(objectMapX(*object)));
    const float sy = objectMapY(*object) - object->fHeight / kHeightToScreen;
    return !(sx < float(rect.left - kRectGrowth) || sy < float(rect.top - kRectGrowth) ||
             sx > float(rect.right + kRectGrowth) || sy > float(rect.bottom + kRectGrowth));
}

void do_obj_getScreenRect(const _OBJECT* object, ScreenRect& rect)
{
    // A null object leaves rect as the caller passed it.
    if (!object)
        return;
    const float x = objectMapX(*object);
    const float y = objectMapY(*object);
    // The fallback square of a selectable object is raised by its height, that of an unselectable
    // one is not. For the latter a width below 10 counts as 10, so its square reaches at least 5
    // pixels to each side before the type's margins are added.
    if (object->bSelectable && isRectSet(*object))
        rect = {object->lScreenRect[0], object->lScreenRect[1], object->lScreenRect[2], object->lScreenRect[3]};
    else if (object->bSelectable)
        rect = rectAround(x, y - object->fHeight / kHeightToScreen, object->sBoxWidth / 2);
    else
        rect = rectAround(x, y, std::max<int32_t>(object->sBoxWidth, kSmallestUnselectableSize) / 2);
    const int32_t growX = typeLong(object->sGroup, kColRectMargins, 0);
    const int32_t growY = typeLong(object->sGroup, kColRectMargins, 1);
    rect.left -= growX;
    rect.right += growX;
    rect.top -= growY;
    rect.bottom += growY;
}

float do_obj_getScreenTop(const _OBJECT* object)
{
    ScreenRect rect;
    do_obj_getScreenRect(object, rect);
    const bool unset = rect.top == kUnsetScreenCoord || rect.bottom == kUnsetScreenCoord;
    // Both edge rows count, so top 100 and bottom 149 give 50; the mouse at map row 125 then
    // yields 0.5.
    const int32_t h = unset ? 0 : rect.bottom - rect.top + 1;
    if (h == 0)
        return 0.0f;
    const IGameShell& shell = gameShell();
    return float(shell.view().top + shell.mouseScreenY() - rect.top) / float(h);
}

float do_obj_getHeightShift(const _OBJECT* object)
{
    if (!object)
        return 0.0f;
    // A positive height gives a negative shift, since up is toward smaller Y; modes other than 0
    // and 1 give none.
    switch (typeLong(object->sGroup, kColHeightShiftMode)) {
    case 0:
        return -float(object->sHeight) / kHeightToScreen;
    case 1:
        return -float(typeLong(object->sGroup, kColFixedHeight)) / kHeightToScreen;
    default:
        return 0.0f;
    }
}

void do_obj_getOffset(float out[2], const _OBJECT* object, const _OBJECT* other)
{
    // Both pointers must be non-null. The offset points from object to other and ignores height.
    out[0] = objectMapX(*other) - objectMapX(*object);
    out[1] = objectMapY(*other) - objectMapY(*object);
}

float do_obj_getDistance(const _OBJECT* object, const _OBJECT* other)
{
    float offset[2];
    do_obj_getOffset(offset, object, other);
    return std::sqrt(offset[0] * offset[0] + offset[1] * offset[1]);
}

}  // namespace zq
