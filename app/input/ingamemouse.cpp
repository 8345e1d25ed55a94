// The in-game mouse's actions, the overlay's frame step and the edge scrolling.
#include "app/input/ingamemouse.h"

#include "app/console/debugwindows.h"
#include "app/control/appgameshell.h"
#include "app/devtools/developermode.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/view/camera.h"
#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/menu/ingamemenu.h"
#include "app/input/selectionrect.h"
#include "app/view/viewposition.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/input/inputmode.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "hud/hudcontext.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "hud/overlaypreviews.h"
#include "hud/squadinfopanels.h"
#include "map/level/levelcalls.h"
#include "objects/placed/shapeobjects.h"
#include "gfx/gameengine/c3dshape.h"
#include "gui/windows/window.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

namespace {

// How many map shapes lie under a map point (the developer's map-point box).
int32_t shapesAt(int32_t x, int32_t y)
{
    int32_t count = 0;
    for (const C3DShapePatch* shape : shapeObjects().liveShapes())
        if (shape && shape->hitTest(x, y))
            ++count;
    return count;
}

class SelectionRectActions final : public IHudActions {
public:
    void endSelectionRect() override { EndSelectionRect(); }
    void beginSelectionRect() override { BeginSelectionRect(); }
    void recordSelectionStart() override { RecordSelectionStart(); }
    bool routeClickToConsole(int32_t x, int32_t y) override
    {
        if (!IsConsoleViewShown())
            return false;
        // The console view shows the console alone; the debugger view all six windows.
        CWindow* hit = nullptr;
        for (int32_t i = 0; i < kDebugWindowCount; ++i) {
            CWindow* window = DebugWindow(i);
            if (!window)
                continue;
            window->clearFlags(WF_ACTIVE);
            const bool shown = g_debuggerView || i == kDebugConsoleWindow;
            if (shown && !hit && window->hitTest(x, y))
                hit = window;
        }
        if (hit)
            hit->setFlags(WF_ACTIVE);
        return hit != nullptr;
    }
};

class AppViewMover final : public IViewMover {
public:
    void scrollView(int32_t dx, int32_t dy) override
    {
        ScrollViewBy(dx, dy, g_mapPixelSize.width, g_mapPixelSize.height);
    }
    // A camera on its way to a target (or following objects) holds the view.
    bool isViewScrollHeld(bool) const override { return IsCameraMoving(g_camera); }
    void setMouseCursorPos(int32_t x, int32_t y) override { g_mouse.setCursorPos(g_gameWindow, y, x); }
};

}  // namespace

void InstallHudActions()
{
    static SelectionRectActions actions;
    g_hud.actions = &actions;
    static AppViewMover mover;
    SetViewMover(&mover);
    // The squad detail panel: a press closes it, a double click opens it (the frame's info-panel
    // step updates and draws it).
    const auto hasRows = [] { return g_detailInfo.hasRows(); };
    SetDetailPanelCalls({hasRows, [] { g_detailInfo.setObject(nullptr, 0, 0); }});
    InfoPanelCalls panels;
    panels.detailHasRows = hasRows;
    panels.detailOpen = [](_OBJECT* object, int32_t x, int32_t y) {
        g_detailInfo.setObject(object, x, y);
        return g_detailInfo.hasRows();
    };
    panels.detailFrameTextAt = [](int32_t x, int32_t y) { return g_detailInfo.frameTextAt(x, y); };
    SetInfoPanelCalls(panels);
}

void DrawHudOverlay(CGfxEngine& gfx)
{
    HudContext& h = g_hud;
    h.gameState = g_gameState;
    h.localParty = getLocalParty();
    h.mouseX = g_mouseX;
    h.mouseY = g_mouseY;
    h.mouseButtons = (g_mouse.isRawDown(0) ? 1u : 0u) | (g_mouse.isRawDown(1) ? 2u : 0u) |
                     (g_mouse.isRawDown(2) ? 4u : 0u);
    h.viewX = g_viewX;
    h.viewY = g_viewY;
    h.screenWidth = g_screenWidth;
    h.screenHeight = g_screenHeight;
    h.realFrameMs = g_realFrameMs;
    h.clockMs = uint32_t(GetTimeMs());
    h.debugDrawFlags = g_devVars.drawFlags;
    h.debugLine = (g_devVars.drawFlags & kHudDebugMouseLine) != 0;
    // Shift appends orders (and keeps a building type chosen), Ctrl keeps the squad's heading.
    h.optionFlags = (h.optionFlags & kHudOptionPointedPanel) |
                    (g_modifierKeys & (kModifierShiftBinding | kModifierCtrlBinding));
    h.timedActionProgress = localInputModeProgress();
    h.shapesUnderMouse = (h.debugDrawFlags & kHudDebugMapPoint) ? shapesAt(h.viewX + h.mouseX, h.viewY + h.mouseY) : 0;
    DrawInteractionOverlay(gfx);
}

void DrawHudRallyMarkers(CGfxEngine& gfx)
{
    g_hud.clockMs = uint32_t(GetTimeMs());
    DrawRallyMarkers(gfx, OverlayHoveredObject());
}

void HudEdgeScroll()
{
    if (IsInGameMenuOpen())
        return;
    if ((cui_isEnabled() && !IsGuiMouseForced()) || g_gamePaused)
        EdgeScrollView(g_mapPixelSize.width, g_mapPixelSize.height);
}

}  // namespace zq
