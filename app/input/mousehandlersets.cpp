// The mouse handler sets of the menu and the game.
#include "app/input/mousehandlersets.h"

#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/menu/ingamemenu.h"
#include "app/startup/commandline.h"
#include "gui/manager/guimanager.h"
#include "app/view/viewposition.h"
#include "hud/mousecommands.h"
#include "scriptif/support/pickobjects.h"

namespace zq {

namespace {

// Chooses which handlers the mouse gestures reach, depending on the game state. EnterGameState
// installs the menu set or the in-game set in g_mouse; for other states the installed handlers
// stay. In game, the left button's down and up go through wrappers that ask at each event whether
// an object pick is waiting; if so, the down is swallowed and the up becomes the pick's click.
bool pickQueryActive()
{
    return pickObjects().count() > 0;
}

}  // namespace

void OnIgLeftDownOrPick(int32_t x, int32_t y)
{
    if (!pickQueryActive())
        OnIgLeftDown(x, y);
}

void OnIgLeftUpOrPick(int32_t x, int32_t y)
{
    // Adding the view position shifts a point in the window by the scrolling: x 100 with g_viewX
    // 2000 gives 2100.
    if (pickQueryActive())
        pickObjects().onClick(x + g_viewX, y + g_viewY);
    else
        OnIgLeftUp(x, y);
}

void RoutePickMouseMove()
{
    if (pickQueryActive())
        pickObjects().onMove(g_mouseX + g_viewX, g_mouseY + g_viewY);
}

void EnterGameState(int16_t state)
{
    ResetInGameMenu();
    // A dedicated server gets the menu reset above but no mouse handlers.
    if (g_dedicatedServer)
        return;
    if (state == kGameStateMenu) {
        g_mouse.clearHandlers();
        SetMenuMouseHandlers();
    } else if (state == kGameStateInGame) {
        g_mouse.clearHandlers();
        SetInGameMouseHandlers();
    }
}

void SetMenuMouseHandlers()
{
    // The double-click, wheel and free-move slots survive this, so a handler set has to overwrite
    // those it uses.
    g_mouse.clearHandlers();
    g_mouse.setDragThreshold(kMenuDragThreshold);
    g_mouse.setHandler(MS_RIGHT_DOWN, GuiOnRightDown);
    g_mouse.setHandler(MS_LEFT_DOWN, GuiOnLeftDown);
    g_mouse.setHandler(MS_RIGHT_UP, GuiOnRightUp);
    g_mouse.setHandler(MS_LEFT_UP, GuiOnLeftUp);
    g_mouse.setHandler(MS_WHEEL, GuiOnMouseWheel);
    g_mouse.setHandler(MS_LEFT_DBLCLICK, GuiOnLeftDblClick);
}

void SetInGameMouseHandlers()
{
    // Drops presses carried over from before, so releasing a button held during the change does
    // not reach the in-game up handlers.
    g_mouse.reset();
    ResetIgMouseDrags();
    g_mouse.clearHandlers();
    g_mouse.setDragThreshold(kMenuDragThreshold);
    g_mouse.setHandler(MS_RIGHT_DBLCLICK, OnIgRightDblClick);
    g_mouse.setHandler(MS_RIGHT_DOWN, OnIgRightDown);
    g_mouse.setHandler(MS_RIGHT_UP, OnIgRightUp);
    // This is the click slot, so despite its name the handler runs after OnIgRightUp and only for
    // a short press.
    g_mouse.setHandler(MS_RIGHT_CLICK, OnIgRightLongUp);
    g_mouse.setHandler(MS_RIGHT_DRAGSTART, OnIgRightDragStart);
    g_mouse.setHandler(MS_RIGHT_DRAG, OnIgRightDrag);
    g_mouse.setHandler(MS_RIGHT_DRAGEND, OnIgRightDragEnd);
    g_mouse.setHandler(MS_LEFT_DBLCLICK, OnIgLeftDblClick);
    g_mouse.setHandler(MS_LEFT_DOWN, OnIgLeftDownOrPick);
    g_mouse.setHandler(MS_LEFT_UP, OnIgLeftUpOrPick);
    g_mouse.setHandler(MS_LEFT_DRAGSTART, OnIgLeftDragStart);
    g_mouse.setHandler(MS_LEFT_DRAG, OnIgLeftDrag);
    g_mouse.setHandler(MS_LEFT_DRAGEND, OnIgLeftDragEnd);
    g_mouse.setHandler(MS_MIDDLE_DOWN, OnIgMiddleDown);
    g_mouse.setHandler(MS_MIDDLE_UP, OnIgMiddleUp);
    g_mouse.setHandler(MS_MIDDLE_DRAG, OnIgMiddleDrag);
    g_mouse.setHandler(MS_WHEEL, OnIgMouseWheel);
}

}  // namespace zq
