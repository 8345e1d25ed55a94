// The hover, detail and group detail panels of objects.
#include "hud/squadinfopanels.h"

#include "behaviour/party/party.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"
#include "gui/text/hudscreen.h"
#include "hud/hudcontext.h"
#include "hud/interfacesymbols.h"
#include "hud/objectinfotext.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zq {

// Turns an object or a menu item into markup text, lays it out as one row of a content log and
// draws it, by default inside party-coloured frames. setObject() fills the panel first, because
// its position depends on the laid-out size. The detail panel is also kept on the screen, grows
// from its centre, closes once update() finds the mouse away from it, and draws a second,
// short-lived panel for a tooltip. The default colour in g_contentStyle is shared state, swapped
// while a row is added and then put back.
CSquadHoverInfo g_hoverInfo;
CSquadDetailInfo g_detailInfo;
CGroupDetailInfo g_groupDetailInfo;

namespace {

constexpr int32_t kHoverWidth = 50;
constexpr int32_t kDetailWidth = 400;
constexpr int32_t kHoverRaise = 30;

uint32_t partyColorOf(int32_t party)
{
    return party >= 0 && party < kGfxPartyCount ? g_gfxPartyColors.colors[party] : 0xFFFFFFFF;
}

// The panels' text colour: settings row 524, column 571 (white without it).
uint32_t panelTextColor()
{
    // The cell is looked up first so that a stored 0 still counts as a colour.
    const CIDbCell* cell = g_itemDb.getCell(kSettingsRow, kSettingsPanelTextColor);
    return cell ? uint32_t(g_itemDb.getLong(kSettingsRow, kSettingsPanelTextColor, 0)) : 0xFFFFFFFF;
}

// Both frames stand outside the rectangle: a left edge of 100 gives a full-colour line at 98 and a
// half-strength one at 96.
void drawPartyFrames(CGfxEngine& e, int32_t party, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    e.setBlendFx(111);
    e.setColor(scaleARGB(partyColorOf(party), 1.0f));
    e.drawFrame(left - 2, top - 2, right + 2, bottom + 2, 0);
    e.setBlendFx(111);
    e.setColor(scaleARGB(partyColorOf(party), 0.5f));
    e.drawFrame(left - 4, top - 4, right + 4, bottom + 4, 0);
}

// The tooltip of a symbol: its title, description and race text, signs as the party's icons.
std::string symbolTooltip(int32_t symbol, int32_t party)
{
    const _PARTY* record = partyRecord(party);
    const int32_t race = record ? record->sRace : 0;
    std::string s = "<sfh><cf varwidth=1 custom=1 spacing=2>[f:1]";
    s += SymbolText(symbol, 1);
    s += "[/f]</cf></sfh>";
    s += kInfoSeparator;
    s += "<sfh><cf fixwidth=400 align=tl  spacing=2>[f:0]";
    s += SymbolText(symbol, 2);
    s += "[/f]</cf></sfh>";
    s += kInfoSeparator;
    s += "<sfh><cf fixwidth=400 align=tl spacing=2>[f:0]";
    // A party without a record counts as race 0 and reads text 3; the clamp keeps the number
    // between 3 and 103.
    s += SymbolText(symbol, int16_t(3 + std::clamp(race, 0, 100)));
    s += "[/f]</cf></sfh>";
    const char* signs[3] = {"(+)", "(-)", "( )"};
    for (int32_t i = 0; i < 3; ++i) {
        char code[24];
        // Party 2 turns the three signs into icons 1295, 1296 and 1297. The inserted code contains
        // none of the signs, so searching on from at + 1 finds the next one and the loop ends.
        std::snprintf(code, sizeof code, "[i:%d]", party * 100 + 1095 + i);
        for (size_t at = s.find(signs[i]); at != std::string::npos; at = s.find(signs[i], at + 1))
            s.replace(at, 3, code);
    }
    return s;
}

}  // namespace

CSquadHoverInfo::CSquadHoverInfo()
{
    setRect(150, 110, screen->width() - 300, 500);
    lRowLifeMs = 30000;
    lScrollStepMs = 80;
}

void CSquadHoverInfo::fill(const std::string& text, int32_t width)
{
    clear();
    setRect(0, 0, width, 500);
    const uint32_t saved = g_contentStyle.defaultColor;
    g_contentStyle.defaultColor = panelTextColor();
    addRow(text.c_str());
    g_contentStyle.defaultColor = saved;
}

// The offered width is only a start: hover text is offered 50 pixels, and a direct subframe of 120
// makes the panel 120 wide. The widths are cached by the layout, so call this after fill().
int32_t CSquadHoverInfo::laidOutWidth()
{
    int32_t width = 0;
    for (int32_t i = 0; i < frame().subframe_count(); ++i)
        width = std::max(width, frame().subframe_get(i)->cachedWidth());
    return std::max(width, frame().cachedWidth());
}

void CSquadHoverInfo::setObject(const _OBJECT* object, int32_t x, int32_t y)
{
    if (!object) {
        clear();
        return;
    }
    sParty = object->sParty;
    fill(ObjectInfoText(object, 1, true), kHoverWidth);
    const int32_t width = laidOutWidth();
    // A panel 120 wide for the point (400, 300) starts at (340, 270).
    setRect(x - width / 2, y - kHoverRaise, width, getHeight());
}

void CSquadHoverInfo::draw()
{
    if (!hasRows())
        return;
    CGfxEngine& e = screen->engine();
    if (frame().subframe_count() > 0) {
        e.setBlendFx(52);
        if (screen->debugDrawFlags & kDebugDrawCellOutlines)
            e.setColors4(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        else
            e.setColors4(lCorner[0], lCorner[1], lCorner[2], lCorner[3]);
        e.setInflate(1, 1);
        e.drawRect(sX, sY, sX + sWidth - 1, sY + getHeight() - 1);
        e.setInflate(0, 0);
    }
    drawOutlinedRows();
    if (bOutline)
        drawPartyFrames(e, sParty, sX, sY, sX + sWidth - 1, sY + sHeight - 1);
}

void CSquadDetailInfo::setObject(const _OBJECT* object, int32_t x, int32_t y)
{
    if (!object) {
        clear();
        m_object = -1;
        return;
    }
    // Each call starts the growing anew, even for the object already shown.
    m_refreshTicker.start(kRefreshMs, false);
    sParty = object->sParty;
    m_object = object->sObjNr;
    fill(ObjectDetailText(object), kDetailWidth);
    const int32_t width = laidOutWidth();
    const int32_t height = getHeight();
    const int32_t halfW = width / 2;
    const int32_t halfH = height / 2;
    const int32_t screenW = screen->width();
    const int32_t screenH = screen->height();
    int32_t cx = x;
    int32_t cy = y;
    // The centre moves just far enough to leave 10 pixels at the side: a panel 400 wide asked for
    // at x = 50 is centred on 210.
    if (cx - halfW - kEdgeMargin < 0)
        cx = halfW + kEdgeMargin;
    else if (cx + kEdgeMargin + halfW > screenW)
        cx = screenW - halfW - kEdgeMargin;
    // The bottom test uses the same 10 pixels, but a panel pushed up keeps 138 free: 300 high on a
    // 768 screen and asked for at 700, it is centred on 480 and ends at 630.
    if (cy - halfH - kEdgeMargin < 0)
        cy = halfH + kEdgeMargin;
    else if (cy + kEdgeMargin + halfH > screenH)
        cy = screenH - halfH - kBottomClearance;
    sCenterX = int16_t(cx);
    sCenterY = int16_t(cy);
    setRect(cx - halfW, cy - halfH, width, height);
    lLeft = sX;
    lTop = sY;
    lRight = sX + width;
    lBottom = sY + height;
}

void CSquadDetailInfo::update(int32_t frameMs)
{
    if (!hasRows())
        return;
    m_refreshTicker.advance(std::max(0, frameMs));
    const int32_t mx = g_hud.mouseX;
    const int32_t my = g_hud.mouseY;
    // With lLeft at 100 the panel stays open at x = 75 and closes at 74. The bounds are the final
    // ones even while the panel is still growing.
    if (mx < lLeft - kLeaveMargin || mx > lRight + kLeaveMargin || my < lTop - kLeaveMargin || my > lBottom + kLeaveMargin)
        setObject(nullptr, 0, 0);
}

void CSquadDetailInfo::draw()
{
    if (!hasRows())
        return;
    CGfxEngine& e = screen->engine();
    // A stopped ticker counts as finished. At 250 of 500 ms p is 0.5, and a panel 400 wide is a
    // plain box reaching 100 pixels to each side of its centre; text and tooltip wait for the end.
    const float p = m_refreshTicker.isRunning() ? m_refreshTicker.getProgress() : 1.0f;
    if (p < 1.0f) {
        const int32_t halfW = int32_t(float(sWidth) * p) / 2;
        const int32_t halfH = int32_t(float(sHeight) * p) / 2;
        const int32_t left = sCenterX - halfW;
        const int32_t top = sCenterY - halfH;
        const int32_t right = sCenterX + halfW;
        const int32_t bottom = sCenterY + halfH;
        e.setBlendFx(112);
        e.setColor(scaleARGB(0xFFA1A1A1, p));
        e.drawRect(left, top, right, bottom);
        drawPartyFrames(e, sParty, left, top, right, bottom);
        DrawFrameCorners(e, 2, 15, left, top, right, bottom);
        return;
    }
    CSquadHoverInfo::draw();
    DrawFrameCorners(e, 2, 15, lLeft, lTop, lRight, lBottom);
    drawTooltip();
}

const char* CSquadDetailInfo::frameTextAt(int32_t x, int32_t y)
{
    if (!hasRows())
        return nullptr;
    _frame* found = frameFindAt(x - sX, y - sY + sScroll, &frame());
    return found ? found->dump() : nullptr;
}

void CSquadDetailInfo::drawTooltip()
{
    const char* tooltip = frameGetTooltipAt(g_hud.mouseX - sX, g_hud.mouseY - sY + sScroll, &frame());
    if (!tooltip || !*tooltip)
        return;
    std::string text;
    int32_t symbol = 0;
    // A backslash and a number name a symbol, so \12 gives the tooltip of symbol 12. A backslash
    // without a number is shown as plain text.
    if (tooltip[0] == '\\' && std::sscanf(tooltip + 1, "%d", &symbol) == 1)
        text = symbolTooltip(symbol, sParty);
    else
        text = std::string("<sfh><cf fixwidth=400 spacing=2>") + tooltip + "</cf></sfh>";
    auto panel = std::make_unique<CSquadHoverInfo>();
    panel->screen = screen;
    panel->sParty = sParty;
    panel->sScroll = sScroll;
    // fill() is protected and cannot be called on a CSquadHoverInfo object from this class, so its
    // steps are written out here.
    panel->clear();
    panel->setRect(0, 0, kDetailWidth, 500);
    const uint32_t saved = g_contentStyle.defaultColor;
    g_contentStyle.defaultColor = panelTextColor();
    panel->addRow(text.c_str());
    g_contentStyle.defaultColor = saved;
    panel->setRect(lLeft, lBottom + 8, kDetailWidth, panel->getHeight());
    panel->draw();
}

CGroupDetailInfo::CGroupDetailInfo()
{
    // With the inherited 0, a first request for item 0, party 0 and a default price would match
    // the empty panel and add no text.
    sParty = -1;
}

void CGroupDetailInfo::draw()
{
    if (!hasRows())
        return;
    CSquadHoverInfo::draw();
}

void SetGroupDetailText(int16_t item, int16_t party, const _PRICE& price)
{
    CGroupDetailInfo& panel = g_groupDetailInfo;
    // The price only decides when to rebuild; PriceInfoText() is not given it.
    if (panel.sItem != item || panel.sParty != party || !(panel.m_price == price)) {
        panel.clear();
        panel.setRect(0, 0, kDetailWidth, 500);
        const uint32_t saved = g_contentStyle.defaultColor;
        g_contentStyle.defaultColor = panelTextColor();
        panel.addRow(PriceInfoText(item, false, party).c_str());
        g_contentStyle.defaultColor = saved;
        panel.sItem = item;
        panel.sParty = party;
        panel.m_price = price;
    }
    panel.bOutline = false;
}

void DrawFrameCorners(CGfxEngine& e, int32_t inflate, uint32_t mask, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    static CResString frameList("guiframe");
    // The cast gives null when the resource is not a sprite list, and then no corner is drawn.
    auto* sprites = dynamic_cast<CPureGfxList*>(frameList.getGfx(true));
    if (!sprites)
        return;
    left -= inflate;
    top -= inflate;
    right += inflate;
    bottom += inflate;
    // The sprite numbers run clockwise from the top left, so the bottom left takes 9 and the
    // bottom right 8. With an inflation of 2, a left edge of 100 puts the left sprites at 100 - 2
    // - 7 = 91.
    if (mask & 1)
        e.drawPureGfx(sprites->getAt(6), float(left - 7), float(top - 5), 1);
    if (mask & 2)
        e.drawPureGfx(sprites->getAt(7), float(right - 19), float(top - 5), 1);
    if (mask & 4)
        e.drawPureGfx(sprites->getAt(9), float(left - 7), float(bottom - 16), 1);
    if (mask & 8)
        e.drawPureGfx(sprites->getAt(8), float(right - 19), float(bottom - 16), 1);
}

}  // namespace zq
