// The bottom panels of the in-game screen: sliding and drawing.
#include "hud/squadbottompanel.h"

#include "behaviour/combat/energy.h"
#include "behaviour/weapons/weaponfigures.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/fonts/font.h"
#include "gui/text/contentbm.h"
#include "gui/text/hudscreen.h"
#include "hud/interfacesymbols.h"
#include "hud/objectinfotext.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zq {

// Shows one object's figures on a panel that slides up from the bottom edge, and changes the
// object only while the panel is out of sight. setWanted() stores the request and starts or turns
// a slide, update() ends slides and takes over the waiting request, and draw() places and fades
// everything by slideFraction(). While the panel slides in or stands shown, the shown values equal
// the wanted ones; during a slide out they may differ. Without calls to update() a slide stays at
// its start.
CSquadBottomPanel g_selectionPanel;
CSquadBottomPanel g_pointedPanel;

namespace {

// The panel is 56 pixels high but rises by 52, so at full slide its last 4 pixels stay below the
// screen edge: on a height of 768 it spans 716 to 772.
constexpr int32_t kTopFromBottom = 52;
constexpr int32_t kPanelHeight = 56;
constexpr int32_t kSymbolRowStep = 18;
constexpr int16_t kColPrimaryWeapon = 3;
constexpr int16_t kColSecondWeapon = 153;

int32_t centredX(const CFont* font, const char* text, int32_t centre)
{
    return font ? centre - font->getTextWidth(-1, text) / 2 : centre;
}

void drawSymbol(CGfxEngine& e, int32_t symbol, int32_t x, int32_t y)
{
    if (PUREGFX* sprite = InterfaceSymbolSprite(symbol))
        e.drawPureGfx(sprite, float(x), float(y), 1);
}

// draw() takes 0 as no weapon. A value beyond 32767 also gives 0, since the narrowing cast would
// turn 40000 into -25536.
int16_t weaponRow(int32_t type, int16_t column)
{
    const int32_t row = g_itemDb.getLong(int16_t(type), column, 0);
    return row > 0 && row <= 32767 ? int16_t(row) : 0;
}

}  // namespace

void CSquadBottomPanel::reset()
{
    m_slideTicker.reset();
    sState = kHidden;
    sShownType = sShownState = sShownParty = 0;
    sWantedType = sWantedState = sWantedParty = 0;
}

void CSquadBottomPanel::setWanted(int16_t type, int16_t party, int16_t state)
{
    // The same request may come every frame: without this test a repeat would turn back a running
    // slide in or send a shown panel out.
    if (type == sWantedType && party == sWantedParty && state == sWantedState)
        return;
    sWantedType = type;
    sWantedParty = party;
    sWantedState = state;
    switch (sState) {
    case kHidden:
        if (!type)
            return;
        sShownType = type;
        sShownParty = party;
        sShownState = state;
        sState = kSlidingIn;
        m_slideTicker.start(kSlideMs, false);
        break;
    case kShown:
        sState = kSlidingOut;
        m_slideTicker.start(kSlideMs, false);
        break;
    case kSlidingIn: {
        // It slides back from where it stands.
        const int32_t slid = std::clamp(m_slideTicker.elapsed, 0, kSlideMs);
        sState = kSlidingOut;
        // The new period is the time already slid, so the fraction goes on without a jump: after
        // 240 of 600 ms it stood at 0.4, and the way out starts at 240 / 600 = 0.4. The 1 keeps
        // the period above zero when no time has passed.
        m_slideTicker.start(std::max(1, slid), false);
        break;
    }
    // A slide out runs to its end. update() then reads what was wanted last, so requests that came
    // and went in between are never shown.
    default:
        break;
    }
}

void CSquadBottomPanel::update(int32_t frameMs)
{
    if (sState != kSlidingIn && sState != kSlidingOut)
        return;
    m_slideTicker.advance(std::max(0, frameMs));
    if (!m_slideTicker.hasExpired())
        return;
    if (sState == kSlidingIn) {
        sState = kShown;
        return;
    }
    sState = kHidden;
    // The shown values change here, at fraction 0, so the old object's texts are not swapped in
    // view. A wanted type of 0 leaves the panel hidden.
    if (sWantedType) {
        sShownType = sWantedType;
        sShownParty = sWantedParty;
        sShownState = sWantedState;
        sState = kSlidingIn;
        m_slideTicker.start(kSlideMs, false);
    }
}

float CSquadBottomPanel::slideFraction() const
{
    switch (sState) {
    case kShown:
        return 1.0f;
    case kSlidingIn:
        return std::clamp(float(m_slideTicker.elapsed) / float(kSlideMs), 0.0f, 1.0f);
    case kSlidingOut:
        // The slide out starts where the panel stands: a shortened slide starts lower.
        return std::clamp(float(m_slideTicker.period - m_slideTicker.elapsed) / float(kSlideMs), 0.0f, 1.0f);
    default:
        return 0.0f;
    }
}

void CSquadBottomPanel::draw()
{
    const float f = slideFraction();
    if (sState == kHidden || f <= 0.0f || !sShownType)
        return;
    CHudScreen& where = screen ? *screen : g_hudScreen;
    CGfxEngine& e = where.engine();
    const int32_t x = sX;
    const int32_t top = where.height() - int32_t(float(kTopFromBottom) * f);
    const int32_t type = sShownType;

    e.pushViewport(x + 13, top, 230, kPanelHeight + 1, 0);
    e.setBlendFx(112);
    e.setColor(scaleARGB(0xC0202020, f));
    e.drawRect(x + 13, top, x + 243, top + kPanelHeight);

    const CFont* small = g_contentStyle.fontForSize(0);
    const char* name = TypeText(kTypeTextRow, type, 0);
    const char* description = TypeText(kTypeTextRow, type, sShownState == 1 ? 4 : 2);
    e.setBlendFx(4);
    e.setColor(scaleARGB(0xFFFFFFFF, f));
    if (small) {
        e.setFont(small);
        e.setColor(scaleARGB(0xFFC0C0C0, f));
        e.drawText(description, x + 111, top + 4);
    }
    // A party outside the colour table gets white. The colour stays set for the symbols drawn
    // below.
    e.setColor(scaleARGB(blendARGB(sShownParty >= 0 && sShownParty < kGfxPartyCount ? g_gfxPartyColors.colors[sShownParty] : 0xFFFFFFFF,
                                   0xFFFFFFFF, 0.5f),
                         f));
    drawSymbol(e, AttackKindSymbol(type), x + 21, top + 2);
    drawSymbol(e, WeaponSymbol(type, 0), x + 67, top + 2);
    std::vector<int16_t> symbols;
    SquadSymbolList(type, 0, symbols);
    // Only the first two symbols of the list are drawn, at top + 2 and top + 20.
    for (size_t i = 0; i < symbols.size() && i < 2; ++i)
        drawSymbol(e, symbols[i], x + 45, top + 2 + int32_t(i) * kSymbolRowStep);

    e.setBlendFx(112);
    e.setColor(scaleARGB(0xC0101010, f));
    e.drawRect(x + 3, top + 38, x + 243, top + kPanelHeight);
    if (small) {
        e.setBlendFx(4);
        e.setFont(small);
        e.setColor(scaleARGB(0xFFFFFFFF, f));
        char energy[16];
        std::snprintf(energy, sizeof energy, "%d", do_type_getMaxEnergy(type));
        e.drawText(energy, centredX(small, energy, x + 42), top + 40);
        std::string first;
        std::string extra;
        if (const int16_t weapon = weaponRow(type, kColPrimaryWeapon)) {
            do_obj_getDamageText(first, weapon, extra);
            e.drawText(first.c_str(), centredX(small, first.c_str(), x + 88), top + 40);
        }
        if (const int16_t weapon = weaponRow(type, kColSecondWeapon)) {
            std::string second;
            do_obj_getDamageText(second, weapon, extra);
            e.drawText(second.c_str(), x + 103, top + 40);
        }
        e.drawText(name, x + 111, top + 40);
    }
    // The early return stands before pushViewport(), so each push meets this pop.
    e.resetBlendFx();
    e.popViewport(0);
}

}  // namespace zq
