// The view position, the screen size, group anchors and hover tracking.
#include "app/view/viewposition.h"

#include "app/input/mouse.h"

#include <cmath>

namespace zq {

// Holds the view position and screen size that the map drawing and mouse code share, and tracks
// the marker under the mouse. Whatever moves the view ends in the same clamp, which needs the
// screen size to be set already. Hover tracking adds the view position to the mouse position, so
// it depends on the view being current.
int32_t g_viewX = 0;
int32_t g_viewY = 0;
int32_t g_screenWidth = 0;
int32_t g_screenHeight = 0;

namespace {

// The height that lifts a y anchor is foreshortened by this.
constexpr float kHeightDivisor = 1.176f;

HoverServices g_hover;
_OBJECT* g_hovered = nullptr;

// The far edge first, then 0: a map narrower than the screen ends at 0, never left of it.
int32_t clampAxis(int32_t position, int32_t mapSize, int32_t screenSize)
{
    // With a map of 4096 and a screen of 1024, position 3500 becomes 3072. With a map of 640 and a
    // screen of 800 the limit is -160, which the next step raises to 0.
    if (position > mapSize - screenSize)
        position = mapSize - screenSize;
    return position < 0 ? 0 : position;
}

int32_t average(const std::vector<ObjectAnchor>& anchors, float (*value)(const ObjectAnchor&))
{
    if (anchors.empty())
        return 0;
    int64_t sum = 0;
    for (const ObjectAnchor& anchor : anchors)
        sum += int64_t(std::lround(value(anchor)));
    // The division drops the fraction: values 10 and 11 give 21 / 2 = 10. The 64-bit sum keeps
    // large groups from overflowing.
    return int32_t(sum / int64_t(anchors.size()));
}

}  // namespace

void ClampViewPos(int32_t mapWidth, int32_t mapHeight)
{
    g_viewX = clampAxis(g_viewX, mapWidth, g_screenWidth);
    g_viewY = clampAxis(g_viewY, mapHeight, g_screenHeight);
}

void CenterViewOn(int32_t x, int32_t y, int32_t mapWidth, int32_t mapHeight)
{
    g_viewX = x - g_screenWidth / 2;
    g_viewY = y - g_screenHeight / 2;
    ClampViewPos(mapWidth, mapHeight);
}

void ScrollViewBy(int32_t dx, int32_t dy, int32_t mapWidth, int32_t mapHeight)
{
    g_viewX += dx;
    g_viewY += dy;
    ClampViewPos(mapWidth, mapHeight);
}

int32_t GroupAverageX(const std::vector<ObjectAnchor>& anchors)
{
    return average(anchors, [](const ObjectAnchor& a) { return float(a.x); });
}

int32_t GroupAverageY(const std::vector<ObjectAnchor>& anchors)
{
    // For y = 100 and height 50 the anchor is 100 - 42.5 = 57.5 less a trace, which rounds to 57.
    return average(anchors, [](const ObjectAnchor& a) { return float(a.y) - a.height / kHeightDivisor; });
}

void SetHoverServices(const HoverServices& services)
{
    g_hover = services;
    // Forgets the old marker without calling any leave callback.
    g_hovered = nullptr;
}

void HoverTracking()
{
    // The mouse is in screen pixels and markers are in map pixels, hence the added view position.
    _OBJECT* under = g_hover.findMarker ? g_hover.findMarker(g_viewX + g_mouseX, g_viewY + g_mouseY, 0, 0) : nullptr;
    if (under == g_hovered)
        return;
    if (g_hovered && g_hover.leave)
        g_hover.leave(g_hovered);
    if (under && g_hover.enter)
        g_hover.enter(under);
    // Stored after both callbacks, so HoveredMarker still answers the old marker while they run.
    g_hovered = under;
}

_OBJECT* HoveredMarker()
{
    return g_hovered;
}

}  // namespace zq
