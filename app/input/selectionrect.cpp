// The end of a dragged selection rectangle (selection, locking or a rectangle screenshot) and the
// command click at the cursor.
#include "app/input/selectionrect.h"

#include "app/control/appgameshell.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/input/keysets.h"
#include "app/input/mouse.h"
#include "app/input/rectscreenshot.h"
#include "app/view/viewposition.h"
#include "behaviour/input/markers.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/squadforming.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/orders/locklist.h"

namespace zq {

SelectionDrag g_selectionDrag;

namespace {

bool addToSelectionHeld()
{
    return isKeyBindingPressed(g_keysModifier, kAddToSelectionBinding);
}

_rect mapRectOf(const _rect& screen)
{
    return _rect(screen.x0 + g_viewX, screen.y0 + g_viewY, screen.x1 + g_viewX, screen.y1 + g_viewY);
}

// The rectangle in map units: from the drag start to the map point under the mouse, the start
// first (the choice sorts by the distance to it).
void selectInMapRect()
{
    cui_onSelectRect(g_selectionDrag.startX, g_selectionDrag.startY, g_viewX + g_mouseX, g_viewY + g_mouseY);
}

void clientSelect(const _rect& rect)
{
    DeselectAll();
    if (!addToSelectionHeld()) {
        selectInMapRect();
        return;
    }
    for (_OBJECT* object : cui_collectOwnObjectsInRect(mapRectOf(rect)))
        cui_selectObject(object);
}

// Squad mode: a rectangle drawn with Ctrl held gathers what it holds into one squad.
bool squadModeHeld()
{
    return (g_modifierKeys & kModifierCtrlBinding) != 0;
}

void hostSelect(const _rect& rect)
{
    DeselectAll();
    if (!addToSelectionHeld()) {
        // A client's drag has selected already (and told the host, which forms the squad); the
        // host and a single player select here, or in squad mode form the squad themselves.
        if (css_isClient())
            return;
        if (squadModeHeld())
            cui_formSquadInRect(g_selectionDrag.startX, g_selectionDrag.startY, g_viewX + g_mouseX, g_viewY + g_mouseY);
        else
            selectInMapRect();
        return;
    }
    for (_OBJECT* object : cui_collectOwnObjectsInRect(mapRectOf(rect)))
        lockObject(object);
}

}  // namespace

void RecordSelectionStart()
{
    g_selectionDrag.startX = g_viewX + g_mouseX;
    g_selectionDrag.startY = g_viewY + g_mouseY;
}

void BeginSelectionRect()
{
    g_selectionDrag.active = true;
}

void EndSelectionRect()
{
    EndSelectionRect(g_gfxEngine);
}

void EndSelectionRect(CGfxEngine& gfx)
{
    if (!g_selectionDrag.active)
        return;
    g_selectionDrag.active = false;
    _rect rect(g_selectionDrag.startX - g_viewX, g_selectionDrag.startY - g_viewY, g_mouseX, g_mouseY);
    rect.normalize();
    if (g_gamePaused) {
        SaveRectScreenshot(gfx, rect);
        return;
    }
    const bool client = css_isClient();
    const bool host = css_isHost();
    if (client)
        clientSelect(rect);
    if (host || !client)
        hostSelect(rect);
}

void DeselectAll()
{
    g_lockState = 0;
    if (css_isClient())
        cui_deselectAll();
    unlockAllObjects();
    freeMarkerObjects();
}

int16_t CommandClickAtCursor(_OBJECT* object)
{
    return executeItifAtMouse(object);
}

void SelectObjectUnderCursor(_OBJECT* object)
{
    if ((cui_isEnabled() && !IsGuiMouseForced()) || g_gamePaused)
        ITIF_SelectObject(object, g_viewX + g_mouseX, kSelectUnderCursorMode);
}

}  // namespace zq
