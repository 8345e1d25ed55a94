// The in-game frame's interface steps and the context they read.
#include "app/view/hudframe.h"

#include "hud/mousecommands.h"

#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/input/selectionrect.h"
#include "app/level/levelstart.h"
#include "app/view/cinescope.h"
#include "app/view/viewposition.h"
#include "behaviour/developer/devvariables.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gui/text/contentbm.h"
#include "gui/text/hudscreen.h"
#include "hud/cacheviewer.h"
#include "hud/hudcontext.h"
#include "hud/illos.h"
#include "hud/interactionoverlay.h"
#include "hud/mousecommands.h"
#include "hud/resourcebar.h"
#include "hud/squadbottompanel.h"
#include "hud/squadinfopanels.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectworld.h"
#include "sound/soundcalls.h"


#include <cstring>

namespace zq {

namespace {

// The first locked object and how many are locked.
_OBJECT* firstSelected(int32_t& count)
{
    _OBJECT* first = nullptr;
    count = 0;
    forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* object) {
        if (!first)
            first = object;
        ++count;
        return 0;
    });
    return first;
}

bool isSelected(const _OBJECT* object)
{
    bool found = false;
    forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* o) {
        found = found || o == object;
        return 0;
    });
    return found;
}

// The object under the mouse once it has rested, for the pointed panel and the hover panel.
_OBJECT* pointedObject()
{
    if (!g_mouse.isResting())
        return nullptr;
    _OBJECT* object = pickObjectAt(g_hud.viewX + g_hud.mouseX, g_hud.viewY + g_hud.mouseY, 1);
    // The minimap answers the pointer but is no object to tell about.
    return object && object->sGroup != kMinimapObjectType ? object : nullptr;
}

}  // namespace

void FillHudContext()
{
    HudContext& h = g_hud;
    h.gameState = g_gameState;
    h.paused = g_gamePaused != 0;
    h.levelInitPhase = g_levelInitPhase;
    h.networkGame = css_isSessionActive();
    // A rectangle dragged while paused is a screenshot: the panels stay out of it.
    h.screenshotRectDrag = g_selectionDrag.active && h.paused;
    h.cinemaBars = IsCineScopeVisible() || g_cineScope.instant;
    h.hideResourceBar = g_devVars.hideResourceBar != 0;
    h.cacheViewer = g_devVars.textureStats;
    h.localParty = getLocalParty();
    int32_t count = 0;
    h.selectionKind = firstSelected(count) ? 1 : 0;
    h.mouseX = g_mouseX;
    h.mouseY = g_mouseY;
    h.mouseRestMs = g_mouse.isResting() ? CMouse::kRestingMs + 1 : 0;
    h.viewX = g_viewX;
    h.viewY = g_viewY;
    h.screenWidth = g_screenWidth;
    h.screenHeight = g_screenHeight;
    h.frameMs = g_frameMs;
    h.realFrameMs = g_realFrameMs;
    g_hudScreen.screenWidth = g_screenWidth;
    g_hudScreen.screenHeight = g_screenHeight;
}

_OBJECT* SelectionPanelObject()
{
    int32_t count = 0;
    _OBJECT* first = firstSelected(count);
    if (!first)
        return nullptr;
    // A squad is selected with all its members: it shows as one, by its first object.
    bool oneSquad = true;
    forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* object) {
        const bool same = object->sOpsId == first->sOpsId || (first->hSquad != 0 && object->hSquad == first->hSquad);
        oneSquad = oneSquad && same;
        return 0;
    });
    return oneSquad ? first : nullptr;
}

void DrawHudBarAndPanels(CGfxEngine& gfx)
{
    if (g_hud.cinemaBars)
        return;
    if (!g_hud.hideResourceBar)
        DrawResourceBar(gfx);
    g_selectionPanel.sX = int16_t(SelectionPanelX(g_hud.screenWidth));
    g_pointedPanel.sX = int16_t(PointedPanelX(g_hud.screenWidth));
    if (_OBJECT* first = SelectionPanelObject())
        g_selectionPanel.setWanted(first->sGroup, first->sParty, first->sState);
    else
        g_selectionPanel.setWanted(0, 0, 0);
    _OBJECT* pointed = (g_hud.optionFlags & kHudOptionPointedPanel) ? pointedObject() : nullptr;
    if (pointed && !isSelected(pointed))
        g_pointedPanel.setWanted(pointed->sGroup, pointed->sParty, pointed->sState);
    else
        g_pointedPanel.setWanted(0, 0, 0);
    g_selectionPanel.update(g_hud.realFrameMs);
    g_pointedPanel.update(g_hud.realFrameMs);
    if (g_hud.paused || g_hud.screenshotRectDrag)
        return;
    g_selectionPanel.draw();
    g_pointedPanel.draw();
}

void DrawHudInfoPanels()
{
    // The panel closes when the mouse leaves it or its object is gone, with the close sound.
    const bool shown = g_detailInfo.hasRows();
    g_detailInfo.update(g_hud.realFrameMs);
    if (g_detailInfo.objectNumber() >= 0 && !objectWorld().mainObject(g_detailInfo.objectNumber()))
        g_detailInfo.setObject(nullptr, 0, 0);
    if (shown && !g_detailInfo.hasRows())
        g_soundCalls.play(kDetailPanelCloseSound);
    // The hover panel follows the object under the resting mouse while no detail panel is open.
    _OBJECT* pointed = g_detailInfo.hasRows() ? nullptr : pointedObject();
    g_hoverInfo.setObject(pointed, g_hud.mouseX, g_hud.mouseY);
    g_hoverInfo.draw();
    g_detailInfo.draw();
}

void DrawHudIllos(CGfxEngine& gfx)
{
    DrawIllos(gfx, g_hud.screenWidth, g_hud.screenHeight, g_hud.frameMs);
}

void DrawHudCacheViewer(CGfxEngine& gfx)
{
    if (g_hud.cacheViewer == 0)
        return;
    DrawGfxCacheViewer(gfx, g_hud.cacheViewer);
}

void DrawHudTextureStats(CGfxEngine& gfx)
{
    if (g_hud.cacheViewer == 0)
        return;
    gfx.setFont(g_contentStyle.fonts[3]);
    gfx.setColor(0xFFFFFFFF);
    gfx.setBlendFx(4);
    gfx.setPureGfxEffect(0x20000000, 1);
    gfx.drawText(gfx.printTextureStats().c_str(), 200, 10);
    gfx.setPureGfxEffect(0, 0);
}

void DrawDevKeysNotice(CGfxEngine& gfx)
{
    gfx.setBlendFx(0x70);
    gfx.setColor(0xFF808080);
    gfx.drawRect(0, 0, g_screenWidth - 1, 49);
    const CFont* font = g_contentStyle.fonts[3];
    gfx.setFont(font);
    gfx.setColor(0xFFFFFFFF);
    gfx.setBlendFx(4);
    gfx.setPureGfxEffect(GFXFX_OUTLINEDTEXT, 1);
    const DevKeysNoticePlace place = DevKeysNoticeAt(font, g_screenWidth / 2);
    gfx.drawText(kDevKeysNotice, place.x, place.y);
    gfx.setPureGfxEffect(0, 0);
}

DevKeysNoticePlace DevKeysNoticeAt(const CFont* font, int32_t x)
{
    constexpr int32_t kCentreY = 20;
    if (!font)
        return {x, kCentreY};
    const int32_t width = font->getTextWidth(int32_t(std::strlen(kDevKeysNotice)), kDevKeysNotice);
    return {x - width / 2, kCentreY - font->getLineHeight() / 2};
}

void ResetHudPanels()
{
    g_selectionPanel.reset();
    g_pointedPanel.reset();
    g_hoverInfo.setObject(nullptr, 0, 0);
    g_detailInfo.setObject(nullptr, 0, 0);
    // The overlay starts the level with no object under the mouse and its animation at rest.
    ResetInteractionOverlay();
}

}  // namespace zq
