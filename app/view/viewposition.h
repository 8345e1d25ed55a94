#pragma once
// The view position and the screen size: the top-left corner of the visible part of the map in
// map pixels, kept inside the map by the functions here (every other code that moves the view
// calls one of them afterwards), and the graphics viewport size that the window mode sets. Also
// the average screen anchor of a group and the hover tracking of marker objects.

#include "objects/interface/objectcalls.h"

#include <cstdint>
#include <vector>

namespace zq {

extern int32_t g_viewX;
extern int32_t g_viewY;
extern int32_t g_screenWidth;
extern int32_t g_screenHeight;

// x beyond map width minus screen width becomes that, and x below 0 becomes 0; y likewise. A map
// narrower than the screen ends at x = 0.
void ClampViewPos(int32_t mapWidth, int32_t mapHeight);
// Puts the point at the centre of the screen, then clamps.
void CenterViewOn(int32_t x, int32_t y, int32_t mapWidth, int32_t mapHeight);
void ScrollViewBy(int32_t dx, int32_t dy, int32_t mapWidth, int32_t mapHeight);

// The average screen anchor of a group: x, and y lifted by the height / 1.176; each member
// rounded, the sum divided with integer division; 0 for an empty group.
int32_t GroupAverageX(const std::vector<ObjectAnchor>& anchors);
int32_t GroupAverageY(const std::vector<ObjectAnchor>& anchors);

// Where hover tracking finds the marker under the mouse and calls its callbacks; the object
// store's by default.
struct HoverServices {
    _OBJECT* (*findMarker)(int32_t x, int32_t y, int32_t width, int32_t height) = findPoolObjectInBox;
    bool (*enter)(_OBJECT* object) = callObjectHoverEnter;
    bool (*leave)(_OBJECT* object) = callObjectHoverLeave;
};
void SetHoverServices(const HoverServices& services);

// The marker under the mouse; on a change the old one's leave callback runs before the new one's
// enter callback.
void HoverTracking();
_OBJECT* HoveredMarker();

}  // namespace zq
