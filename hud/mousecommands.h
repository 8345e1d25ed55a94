#pragma once
// The in-game mouse commands: the handlers the mouse state machine calls while a game runs (which
// button selects, orders, drags the view or the minimap, by the mouse-handling scheme), the drag
// flags the interaction overlay reads, the minimap zoom and the per-frame edge scrolling. They
// reach the selection and the commands through the cui_ and ITIF_ calls, the application through
// the game shell and the HUD context's actions.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Mouse-handling schemes: the left button selects and the right one orders; the left button does
// both; as 0, but with a building pending a left click places it and a right click cancels it.
inline constexpr int16_t kMouseSchemeTwoButtons = 0;
inline constexpr int16_t kMouseSchemeLeftOnly = 1;
inline constexpr int16_t kMouseSchemePlacing = 2;
// What a left drag starting now does.
inline constexpr int16_t kDragNothing = 0;
inline constexpr int16_t kDragLine = 1;
inline constexpr int16_t kDragSelectionRect = 3;
// The minimap object's type, and the minimap's side in the bottom-right screen corner.
inline constexpr int16_t kMinimapObjectType = 81;
inline constexpr int32_t kMinimapSide = 192;
// Sounds: the detail panel closes, a marker is clicked.
inline constexpr int32_t kDetailPanelCloseSound = 1371;
inline constexpr int32_t kMarkerClickSound = 1273;
// Wheel zoom of the minimap: the factor per notch and the largest zoom.
inline constexpr float kMinimapZoomStep = 0.95f;
inline constexpr float kMinimapZoomMax = 2.5f;
// Edge scrolling: the mouse this close to an edge scrolls the view (during a drag: the nearer
// margin, at half the step); the scroll clock's period in game milliseconds.
inline constexpr int32_t kEdgeScrollMargin = 20;
inline constexpr int32_t kEdgeDragScrollMargin = 15;
inline constexpr int32_t kEdgeScrollPeriodMs = 16;
// The add-to-selection key binding.
inline constexpr int32_t kAddToSelectionKey = 661;

struct IgMouseState {
    int16_t scheme = kMouseSchemeTwoButtons;
    int16_t dragMode = kDragNothing;
    bool selectionRectDrag = false;
    bool lineDrag2 = false;
    bool viewDrag = false;
    bool minimapDrag = false;
    // The minimap is shown (the wheel zooms it only then).
    bool minimapShown = false;
    // The last left and right press, in map units.
    int32_t leftPressX = 0;
    int32_t leftPressY = 0;
    int32_t rightPressX = 0;
    int32_t rightPressY = 0;
    float minimapZoom = 1.0f;
    // The edge-scroll step in pixels, with its base, growth per scrolled step and largest value.
    int16_t edgeStep = 8;
    int16_t edgeStepBase = 8;
    int16_t edgeStepAccel = 2;
    int16_t edgeStepMax = 48;
    bool edgeScrollStarted = false;
    // The map's size in pixels as the last edge-scroll call gave it.
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    int32_t edgeScrollClock = 0;
    // The marker clicked last.
    _REFOBJ clickedMarker;
    // Set by a left double-click: the next overlay pass opens the detail panel under the mouse.
    bool openDetailAtMouse = false;
};
extern IgMouseState g_igMouse;

// Back to the state of a new level (the scheme and the zoom stay).
void ResetIgMouseDrags();

// How the handlers move the view and the cursor: the application installs its own, tests a fake.
class IViewMover {
public:
    virtual ~IViewMover() = default;
    // Moves the view by (dx, dy) pixels, kept inside the map.
    virtual void scrollView(int32_t dx, int32_t dy) = 0;
    // The view may not follow the mouse at the screen edges: the camera glides to a target or a
    // script holds it; with modal, also while a modal panel state is active.
    virtual bool isViewScrollHeld(bool modal) const = 0;
    // Puts the mouse cursor at a point of the window (screen pixels).
    virtual void setMouseCursorPos(int32_t x, int32_t y) = 0;
};
// The installed mover (null: the view does not move).
void SetViewMover(IViewMover* mover);

// The squad detail panel as the handlers and the overlay see it: its rows, clearing it. The panel
// installs its operations; without them there is no panel.
struct DetailPanelCalls {
    bool (*hasRows)() = nullptr;
    void (*clear)() = nullptr;
};
void SetDetailPanelCalls(const DetailPanelCalls& calls);
// Clears a shown detail panel and plays sound 1371; nothing when it has no rows.
void ClearDetailPanel();

void OnIgLeftDown(int32_t x, int32_t y);
void OnIgLeftUp(int32_t x, int32_t y);
void OnIgLeftDblClick(int32_t x, int32_t y);
void OnIgLeftDragStart(int32_t x, int32_t y);
void OnIgLeftDrag(int32_t dx, int32_t dy);
void OnIgLeftDragEnd(int32_t x, int32_t y);
void OnIgRightDown(int32_t x, int32_t y);
void OnIgRightUp(int32_t x, int32_t y);
void OnIgRightLongUp(int32_t x, int32_t y);
void OnIgRightDblClick(int32_t x, int32_t y);
void OnIgRightDragStart(int32_t x, int32_t y);
void OnIgRightDrag(int32_t dx, int32_t dy);
void OnIgRightDragEnd(int32_t x, int32_t y);
void OnIgMiddleDown(int32_t x, int32_t y);
void OnIgMiddleUp(int32_t x, int32_t y);
void OnIgMiddleDrag(int32_t dx, int32_t dy);
// The wheel (the first argument unused, the second the notches, positive upward).
void OnIgMouseWheel(int32_t x, int32_t notches);

// The smallest minimap zoom: the whole map still fills the 192-pixel minimap.
float MinimapZoomMin(int32_t mapWidth, int32_t mapHeight);
// The largest: 2.5, or the smallest when a small map needs more to fill the minimap.
float MinimapZoomMax(int32_t mapWidth, int32_t mapHeight);
// A new map of that size in pixels: remembers the size and brings the zoom into its bounds, so a
// small map fills the minimap from the start.
void FitMinimapZoom(int32_t mapWidth, int32_t mapHeight);
// Runs the click of the marker under the mouse (screen pixels).
void MarkerClick(int32_t x, int32_t y);
// Once per in-game frame: the minimap drag and the screen-edge scrolling, for a map of that size
// in pixels.
void EdgeScrollView(int32_t mapWidth, int32_t mapHeight);

}  // namespace zq
