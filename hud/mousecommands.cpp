// The in-game mouse handlers, the minimap zoom and the edge scrolling.
#include "hud/mousecommands.h"

#include "behaviour/input/commandmenu.h"
#include "behaviour/squads/squads.h"
#include "behaviour/view/viewcontrol.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/session/sessions.h"
#include "gui/manager/guimanager.h"
#include "hud/hudcontext.h"
#include "objects/interface/objectcalls.h"
#include "objects/orders/locklist.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectworld.h"
#include "behaviour/input/markers.h"
#include "sound/soundcalls.h"

#include <algorithm>

namespace zq {

// Turns mouse events into selection, orders and view movement. A button press stores its map point
// and, for the left button, usually chooses a drag mode; the drag-start handlers turn that mode
// into a selection rectangle or a line, and the drag-end and release handlers finish it. The flags
// live in g_igMouse, except the line drag and the pending building, which sit in interfaceState().
// EdgeScrollView reads the same flags once a frame, so a handler that leaves one set changes how
// the view scrolls afterwards.
IgMouseState g_igMouse;

namespace {

DetailPanelCalls g_detailPanel;
IViewMover* g_viewMover = nullptr;

void scrollView(int32_t dx, int32_t dy)
{
    // Without an installed mover the request is dropped, so the handlers also run where there is
    // no view to move.
    if (g_viewMover)
        g_viewMover->scrollView(dx, dy);
}

bool viewScrollHeld(bool modal)
{
    // No mover counts as not held.
    return g_viewMover && g_viewMover->isViewScrollHeld(modal);
}

// The pick mode of a click: the candidates of the square around the point.
constexpr int32_t kClickPickMode = 2;
constexpr int32_t kRightButton = 2;
constexpr int16_t kClassUnit = 3;
// The select-object mode of a click on the object under the cursor.
constexpr int32_t kSelectModeClick = 2;

void guiEvent(int32_t type, int32_t x, int32_t y, int32_t button)
{
    // The event carries screen pixels, not map units, and is dropped while there is no GUI
    // manager.
    if (g_guiManager)
        g_guiManager->dispatchEvent(GuiEvent{type, x, y, button});
}

bool addToSelectionHeld()
{
    return gameShell().isKeyBindingPressed(kAddToSelectionKey);
}

int32_t mapX(int32_t x)
{
    // Screen to map: with the view's left edge at 500, a pointer at 30 lies at map x 530.
    return gameShell().view().left + x;
}

int32_t mapY(int32_t y)
{
    return gameShell().view().top + y;
}

_OBJECT* markerUnder(int32_t x, int32_t y)
{
    return findPoolObjectAt(mapX(x), mapY(y));
}

_OBJECT* pickUnder(int32_t x, int32_t y)
{
    return pickObjectAt(mapX(x), mapY(y), kClickPickMode);
}

bool isMinimap(const _OBJECT* object)
{
    // Accepts null, so the result of a pick that found nothing can be passed straight in.
    return object && object->sGroup == kMinimapObjectType;
}

// Clears the lock state, deselects on a client, releases every lock and frees the markers.
void deselectAll()
{
    g_lockState = 0;
    if (css_isClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
}

bool twoButtonScheme()
{
    // The placing scheme counts as a two-button one, so callers have to handle a pending building
    // before they ask this.
    return g_igMouse.scheme == kMouseSchemeTwoButtons || g_igMouse.scheme == kMouseSchemePlacing;
}

bool buildingPending()
{
    return interfaceState().pendingBuildingType != 0;
}

// The line order from a press point to the mouse.
void lineOrderFrom(int32_t pressX, int32_t pressY)
{
    ITIF_NewDestinationLine(getFirstSelectedObject(), pressX, pressY, kItifExecute);
}

void scrollBy(int32_t dx, int32_t dy)
{
    // Twice the movement while player input is on.
    if (cui_isEnabled())
        scrollView(2 * dx, 2 * dy);
}

// Handles a left press in the two-button schemes. False means the press is finished, on the
// minimap or on an object already selected; true lets OnIgLeftDown go on to its player-input
// check.
bool leftSchemeSelect(_OBJECT* object)
{
    if (isMinimap(object)) {
        g_igMouse.dragMode = kDragNothing;
        g_igMouse.minimapDrag = true;
        return false;
    }
    // Pressing an object that is already selected keeps the whole selection; the deselection below
    // would reduce it to that one object.
    if (object && object->bSelected) {
        g_igMouse.dragMode = kDragNothing;
        return false;
    }
    // The old selection goes before the new object is selected; done afterwards, it would drop the
    // new one too.
    if (!addToSelectionHeld())
        deselectAll();
    if (object) {
        ITIF_SelectObject(object, mapX(gameShell().mouseScreenX()), kSelectModeClick);
        // A press on a unit starts no rectangle, while one on another kind of object or on empty
        // ground may still grow into one.
        g_igMouse.dragMode = objectClass(object) == kClassUnit ? kDragNothing : kDragSelectionRect;
    } else {
        g_igMouse.dragMode = kDragSelectionRect;
    }
    return true;
}

// Centres the view on the map point under the pointer inside the minimap (the bottom-right square).
void centreOnMinimapPointer()
{
    IGameShell& shell = gameShell();
    const GameView view = shell.view();
    // Pointer relative to the minimap's corner: in a view 1024 wide the square starts at 832, so x
    // 900 gives 68. A pointer that leaves the square during a drag is held at its border, between
    // 0 and 192.
    const int32_t px = std::clamp(shell.mouseScreenX() - (view.width - kMinimapSide), 0, kMinimapSide);
    const int32_t py = std::clamp(shell.mouseScreenY() - (view.height - kMinimapSide), 0, kMinimapSide);
    // The map point under the pointer in the window the minimap shows (frozen while dragged).
    const MapPoint point = do_view_minimapToMap(int16_t(px), int16_t(py));
    do_view_centerOn(point.x, point.y);
}

}  // namespace

void ResetIgMouseDrags()
{
    g_igMouse.dragMode = kDragNothing;
    g_igMouse.selectionRectDrag = false;
    g_igMouse.lineDrag2 = false;
    g_igMouse.viewDrag = false;
    g_igMouse.minimapDrag = false;
    g_igMouse.openDetailAtMouse = false;
    g_igMouse.clickedMarker = _REFOBJ{};
    // The accelerated step falls back to its base, so the next edge scroll starts slowly.
    g_igMouse.edgeStep = g_igMouse.edgeStepBase;
    // Makes the next EdgeScrollView take the current clock instead of comparing with an old one.
    g_igMouse.edgeScrollStarted = false;
    interfaceState().lineDrag = false;
}

void SetViewMover(IViewMover* mover)
{
    // Only the pointer is kept: the mover has to outlive its use here or be replaced by null
    // first.
    g_viewMover = mover;
}

void SetDetailPanelCalls(const DetailPanelCalls& calls)
{
    g_detailPanel = calls;
}

void ClearDetailPanel()
{
    // Tested before anything else, so a press with no panel open stays silent.
    if (!g_detailPanel.hasRows || !g_detailPanel.hasRows())
        return;
    if (g_detailPanel.clear)
        g_detailPanel.clear();
    g_soundCalls.play(kDetailPanelCloseSound);
}

void OnIgLeftDown(int32_t x, int32_t y)
{
    guiEvent(GUI_EV_DOWN, x, y, 0);
    // Stored ahead of every early return and in map units, so the start of a line order stays on
    // its map point when the view scrolls during the drag.
    g_igMouse.leftPressX = mapX(x);
    g_igMouse.leftPressY = mapY(y);
    hudActions().recordSelectionStart();
    // An open console or debugger takes the click first; a click on one of its windows goes no
    // further into the game.
    if (hudActions().routeClickToConsole(x, y)) {
        // Stops a drag that follows this press from opening a selection rectangle in the game.
        g_igMouse.dragMode = kDragNothing;
        return;
    }
    ClearDetailPanel();
    // Markers are tested before objects, so a marker drawn over an object gets the click.
    if (markerUnder(x, y)) {
        MarkerClick(x, y);
        g_igMouse.dragMode = kDragNothing;
        return;
    }
    if (g_igMouse.scheme == kMouseSchemePlacing && buildingPending()) {
        executeItifAtMouse(nullptr);
        return;
    }
    _OBJECT* object = pickUnder(x, y);
    if (twoButtonScheme()) {
        if (!leftSchemeSelect(object))
            return;
    } else {
        executeItifAtMouse(object);
        // Runs after the command so that the minimap's drag mode replaces whatever was set before.
        if (isMinimap(object)) {
            g_igMouse.dragMode = kDragNothing;
            g_igMouse.minimapDrag = true;
        }
    }
    // Comes last to override the mode chosen above: with player input off, a press starts neither
    // a rectangle nor a line.
    if (!cui_isEnabled())
        g_igMouse.dragMode = kDragNothing;
}

void OnIgLeftUp(int32_t x, int32_t y)
{
    // A click on the minimap ends before a frame saw the drag: it centres the view all the same.
    if (g_igMouse.minimapDrag)
        centreOnMinimapPointer();
    g_igMouse.minimapDrag = false;
    guiEvent(GUI_EV_UP, x, y, 0);
    g_igMouse.selectionRectDrag = false;
    // In the other schemes the line drag belongs to the right button, so releasing the left one
    // must not end it.
    if (g_igMouse.scheme == kMouseSchemeLeftOnly) {
        interfaceState().lineDrag = false;
        g_igMouse.lineDrag2 = false;
    }
}

void OnIgLeftDblClick(int32_t x, int32_t y)
{
    // The second press on a marker counts as an ordinary press, so quick clicks on a menu item
    // each take effect.
    if (markerUnder(x, y)) {
        OnIgLeftDown(x, y);
        return;
    }
    if (!addToSelectionHeld()) {
        g_igMouse.openDetailAtMouse = true;
        return;
    }
    // With the add-to-selection key held, the double-click takes the player's own objects in the
    // whole view. The rectangle is in map units: left 500 and width 1024 give 500 to 1524.
    const GameView view = gameShell().view();
    const std::vector<_OBJECT*> objects =
        cui_collectOwnObjectsInRect(_rect(view.left, view.top, view.left + view.width, view.top + view.height));
    // A client selects through the cui_ calls; otherwise the objects are locked directly. Both
    // ways replace the old selection, although the add key is held.
    if (css_isClient()) {
        cui_deselectAll();
        for (_OBJECT* object : objects)
            cui_selectObject(object);
        return;
    }
    interfaceState().pendingBuildingType = 0;
    unlockAllObjects();
    freeMarkerObjects();
    for (_OBJECT* object : objects)
        lockObject(object);
}

void OnIgLeftDragStart(int32_t, int32_t)
{
    // The rectangle begins only here, once the mouse has moved, so a plain click never opens one.
    if (g_igMouse.dragMode == kDragSelectionRect) {
        g_igMouse.selectionRectDrag = true;
        hudActions().beginSelectionRect();
    }
    if (g_igMouse.scheme == kMouseSchemeLeftOnly && g_igMouse.dragMode == kDragLine)
        beginLineDrag();
}

void OnIgLeftDrag(int32_t, int32_t)
{
    const IGameShell& shell = gameShell();
    // Keeps the pointer inside the view's right edge while dragging: at width 1024, x 1030 goes
    // back to 1023 and y stays.
    if (shell.mouseScreenX() >= shell.view().width)
        if (g_viewMover)
            g_viewMover->setMouseCursorPos(shell.view().width - 1, shell.mouseScreenY());
}

void OnIgLeftDragEnd(int32_t, int32_t)
{
    hudActions().endSelectionRect();
    // In the left-only scheme the left drag gives the line order that the right drag gives in the
    // others.
    if (!twoButtonScheme())
        lineOrderFrom(g_igMouse.leftPressX, g_igMouse.leftPressY);
}

void OnIgRightDown(int32_t x, int32_t y)
{
    guiEvent(GUI_EV_DOWN, x, y, kRightButton);
    ClearDetailPanel();
    g_igMouse.rightPressX = mapX(x);
    g_igMouse.rightPressY = mapY(y);
    if (markerUnder(x, y))
        return;
    // Tested before the pick, so the click that cancels a placement does not also give an order.
    if (g_igMouse.scheme == kMouseSchemePlacing && buildingPending()) {
        // Deselecting cancels the placement.
        interfaceState().pendingBuildingType = 0;
        cui_resetSelection();
        deselectAll();
        return;
    }
    _OBJECT* object = pickUnder(x, y);
    if (twoButtonScheme())
        executeItifAtMouse(object);
    else if (!isMinimap(object)) {
        g_igMouse.viewDrag = true;
    }
}

void OnIgRightUp(int32_t x, int32_t y)
{
    guiEvent(GUI_EV_UP, x, y, kRightButton);
    // Only in this scheme does the right button start a view drag; in the others the flag can
    // belong to the middle button.
    if (g_igMouse.scheme == kMouseSchemeLeftOnly)
        g_igMouse.viewDrag = false;
}

void OnIgRightDblClick(int32_t x, int32_t y)
{
    // The second press of a quick pair is treated like the first, so fast repeated orders are not
    // lost.
    OnIgRightDown(x, y);
}

void OnIgRightLongUp(int32_t x, int32_t y)
{
    // A long press on a marker is the marker's own (its menu handles it).
    if (markerUnder(x, y))
        return;
    // In the two-button schemes the press has already given its order; only the left-only scheme
    // uses a long right press, to drop the selection.
    if (g_igMouse.scheme != kMouseSchemeLeftOnly)
        return;
    interfaceState().pendingBuildingType = 0;
    if (css_isClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
}

void OnIgRightDragStart(int32_t, int32_t)
{
    if (twoButtonScheme())
        beginLineDrag();
}

void OnIgRightDrag(int32_t dx, int32_t dy)
{
    if (g_igMouse.scheme == kMouseSchemeLeftOnly)
        scrollBy(dx, dy);
}

void OnIgRightDragEnd(int32_t, int32_t)
{
    if (twoButtonScheme())
        lineOrderFrom(g_igMouse.rightPressX, g_igMouse.rightPressY);
}

void OnIgMiddleDown(int32_t, int32_t)
{
    ClearDetailPanel();
    g_igMouse.viewDrag = true;
}

void OnIgMiddleUp(int32_t, int32_t)
{
    g_igMouse.viewDrag = false;
}

void OnIgMiddleDrag(int32_t dx, int32_t dy)
{
    scrollBy(dx, dy);
}

void OnIgMouseWheel(int32_t, int32_t notches)
{
    if (!g_igMouse.minimapShown)
        return;
    // Turning the wheel ends a minimap drag, so EdgeScrollView stops centring on the pointer.
    g_igMouse.minimapDrag = false;
    float& zoom = g_igMouse.minimapZoom;
    const float largest = MinimapZoomMax(g_igMouse.mapWidth, g_igMouse.mapHeight);
    // Just one of the two loops runs, by the sign of the notches. From zoom 1.0, three notches up
    // give about 1.166 and one down gives 0.95, each step held at its bound.
    for (int32_t i = 0; i < notches; ++i)
        zoom = std::min(zoom / kMinimapZoomStep, largest);
    const float smallest = MinimapZoomMin(g_igMouse.mapWidth, g_igMouse.mapHeight);
    for (int32_t i = 0; i > notches; --i)
        zoom = std::max(zoom * kMinimapZoomStep, smallest);
}

void MarkerClick(int32_t x, int32_t y)
{
    _OBJECT* marker = findPoolObjectInBox(mapX(x), mapY(y), 1, 1);
    if (!marker)
        return;
    // The reference is stored before the click action, so whatever the action reaches can already
    // read it.
    g_igMouse.clickedMarker.sObjNr = marker->sObjNr;
    g_igMouse.clickedMarker.lUniqueId = marker->lUniqueId;
    // A command-menu item runs its click action.
    clickMenuItem(marker);
}

float MinimapZoomMin(int32_t mapWidth, int32_t mapHeight)
{
    // A map narrower than 32 pixels counts as one cell: no division by zero.
    const int32_t cells = std::max({mapWidth / 32, mapHeight / 32, 1});
    // The longer side decides: 2048 x 1024 pixels gives 64 cells and a zoom of 192 / 64 = 3.
    return float(kMinimapSide / cells);
}

float MinimapZoomMax(int32_t mapWidth, int32_t mapHeight)
{
    // Never below the minimum, which std::clamp in FitMinimapZoom requires. For a 2048-pixel map
    // both bounds are 3 and the zoom is fixed; for 3072 pixels the range is 2 to 2.5.
    return std::max(kMinimapZoomMax, MinimapZoomMin(mapWidth, mapHeight));
}

void FitMinimapZoom(int32_t mapWidth, int32_t mapHeight)
{
    g_igMouse.mapWidth = mapWidth;
    g_igMouse.mapHeight = mapHeight;
    g_igMouse.minimapZoom = std::clamp(g_igMouse.minimapZoom, MinimapZoomMin(mapWidth, mapHeight),
                                       MinimapZoomMax(mapWidth, mapHeight));
}

void EdgeScrollView(int32_t mapWidth, int32_t mapHeight)
{
    // Stored before the hold check, so the wheel has current bounds even while the view is held.
    g_igMouse.mapWidth = mapWidth;
    g_igMouse.mapHeight = mapHeight;
    IGameShell& shell = gameShell();
    if (viewScrollHeld(false) || interfaceState().clickWait)
        return;
    // Frames in the same 16 ms share a clock value: ticks 160 to 175 all give 10, which ties the
    // scroll speed to game time and not to the frame rate.
    const int32_t clock = shell.gameTick() / kEdgeScrollPeriodMs;
    // The first call only takes the clock; scrolling starts when the value next changes.
    if (!g_igMouse.edgeScrollStarted) {
        g_igMouse.edgeScrollStarted = true;
        g_igMouse.edgeScrollClock = clock;
    }
    const GameView view = shell.view();
    const int32_t mx = shell.mouseScreenX();
    const int32_t my = shell.mouseScreenY();
    // A minimap drag follows the pointer every frame, without waiting for the clock, and rules out
    // edge scrolling.
    if (g_igMouse.minimapDrag) {
        centreOnMinimapPointer();
        return;
    }
    // Sets the direction from the edges within the margin and tells whether there is one. With
    // width 1024 and margin 20, x below 20 goes left and x from 1004 goes right; a corner sets
    // both axes.
    const auto near = [&](int32_t margin, int32_t& dx, int32_t& dy, int32_t step) {
        dx = 0;
        dy = 0;
        if (mx < margin)
            dx = -step;
        if (mx >= view.width - margin)
            dx = step;
        if (my < margin)
            dy = -step;
        if (my >= view.height - margin)
            dy = step;
        return dx != 0 || dy != 0;
    };
    int32_t dx = 0;
    int32_t dy = 0;
    // A probe made every frame, before the clock test: leaving the 15-pixel margin resets the
    // speed at once. Between 15 and 20 pixels the view still scrolls, but at the base step. The dx
    // and dy found here are overwritten below.
    if (!near(kEdgeDragScrollMargin, dx, dy, 1))
        g_igMouse.edgeStep = g_igMouse.edgeStepBase;
    if (clock == g_igMouse.edgeScrollClock)
        return;
    g_igMouse.edgeScrollClock = clock;
    // Dragging a rectangle or a line scrolls at half the step, 4 pixels for a step of 8, and
    // ignores the modal hold that stops plain edge scrolling.
    if (g_igMouse.selectionRectDrag || interfaceState().lineDrag || g_igMouse.lineDrag2) {
        if (near(kEdgeDragScrollMargin, dx, dy, g_igMouse.edgeStep / 2))
            scrollView(dx, dy);
    } else {
        if (viewScrollHeld(true) || !near(kEdgeScrollMargin, dx, dy, g_igMouse.edgeStep))
            return;
        scrollView(dx, dy);
    }
    // Compared with the view read at the start of the call: the step grows only when the view
    // really moved, not while it is stopped at the map's border.
    const GameView moved = shell.view();
    // With the default values the step goes 8, 10, 12 and so on, reaching 48 after 20 scrolled
    // steps.
    if (moved.left != view.left || moved.top != view.top)
        g_igMouse.edgeStep = int16_t(std::min<int32_t>(g_igMouse.edgeStep + g_igMouse.edgeStepAccel, g_igMouse.edgeStepMax));
}

}  // namespace zq
