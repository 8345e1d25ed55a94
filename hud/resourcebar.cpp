// The resource bar: stocks, fill icons, capacity and supply of the local party.
#include "hud/resourcebar.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyrecords.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"
#include "hud/hudcontext.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cstdio>

namespace zq {

namespace {

// Draws the local party's economy from the party and network records afresh on each call; nothing
// is kept between calls but two sprite-list handles. Drawing resolves those handles, and
// ResourceBarReset lets them go, so the next draw asks for them again. One position table ties the
// slots on screen to the stock fields, while the slot number itself picks the icon group.
constexpr int32_t kBarBackground = 11;
constexpr int32_t kIconsPerGroup = 8;

struct BarLists {
    CResString frame{"guiframe"};
    CResString icons{"GUI_ResIcons"};
};

BarLists& barLists()
{
    static BarLists lists;
    return lists;
}

struct BarPosition {
    int32_t amountIndex;
    int32_t textCentre;
    int32_t iconX;
};
// Left to right the slots show blue, green, yellow and red. The row number also selects the icon
// group, so reordering rows needs the icon list reordered too.
constexpr BarPosition kPositions[4] = {{2, 20, -1}, {0, 60, 39}, {3, 100, 79}, {1, 140, 119}};

float amountAt(const _PRICE& price, int32_t index)
{
    switch (index) {
    case 0: return price.fGreen;
    case 1: return price.fRed;
    case 2: return price.fBlue;
    default: return price.fYellow;
    }
}

void drawNumber(CGfxEngine& gfx, const CFont* font, int32_t value, int32_t x, int32_t y, int32_t align)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // Without a font the width counts as 0 and the text simply starts at x.
    const int32_t w = font ? font->getTextWidth(-1, text) : 0;
    // align: 0 centred on x, 1 ending at x.
    gfx.drawText(text, align == 0 ? x - w / 2 : x - w, y);
}

}  // namespace

int32_t ResourceBarIconLevel(float amount, int32_t capacity)
{
    // Written as a negated comparison so that NaN also ends here with no icon.
    if (!(amount > 0.0f))
        return -1;
    // Avoids the division by zero; a positive stock then shows the lowest icon.
    if (capacity == 0)
        return 0;
    // With a capacity of 1000, a stock of 500 gives 4 - 1 = 3, a stock of 100 gives -0.2 and ends
    // at 0, and 1500 gives 11, which the clamp lowers to 7.
    const int32_t level = int16_t(truncateToLong(double(amount) / double(capacity) * 8.0 - 1.0));
    // A stock above the capacity keeps to its own group's last icon.
    return std::clamp(level, 0, kIconsPerGroup - 1);
}

void ResourceBarReset()
{
    BarLists& lists = barLists();
    for (CResString* list : {&lists.frame, &lists.icons}) {
        if (list->owner())
            list->owner()->remove(list);
        list->reset();
    }
}

void DrawResourceBar(CGfxEngine& gfx)
{
    const _PARTY* party = partyRecord(g_hud.localParty);
    // A negative index means the party has no main network, so nothing at all is drawn.
    if (!party || party->sMainNetwork < 0)
        return;
    const CResNetwork* network = resNetworks().network(party->sMainNetwork);
    if (!network)
        return;
    const int32_t h = g_hud.screenHeight;
    BarLists& lists = barLists();
    gfx.setColor(0xFFFFFFFF);
    gfx.setBlendFx(6);
    // The size test keeps index 11 valid. If the list is missing or too short, only the background
    // is dropped and the numbers still appear.
    if (auto* frame = dynamic_cast<CPureGfxList*>(lists.frame.getGfx(true)); frame && frame->size() >= 12) {
        if (PUREGFX* background = frame->getAt(kBarBackground))
            gfx.drawPureGfx(background, 0.0f, float(int16_t(h - 252)), 1);
    }
    const int32_t capacity = network->getCapacity();
    const CFont* font = g_contentStyle.fonts[0];
    gfx.setFont(font);
    gfx.setBlendFx(4);
    gfx.setColor(0xFFFFFFFF);
    auto* icons = dynamic_cast<CPureGfxList*>(lists.icons.getGfx(true));
    const int32_t lineHeight = font ? font->getLineHeight() : 0;
    for (int32_t k = 0; k < 4; ++k) {
        const BarPosition& position = kPositions[k];
        const float amount = amountAt(network->stock, position.amountIndex);
        // Drawn before the icon test, so an empty stock still shows its 0.
        drawNumber(gfx, font, truncateToLong(double(amount)), position.textCentre, h + 2 - lineHeight, 0);
        const int32_t level = ResourceBarIconLevel(amount, capacity);
        if (level < 0 || !icons)
            continue;
        // Groups follow each other in the list: slot 2 at level 3 takes icon 3 + 8 * 2 = 19.
        if (PUREGFX* icon = icons->getAt(size_t(level + kIconsPerGroup * k)))
            gfx.drawPureGfx(icon, float(position.iconX), float(h - 52), 1);
    }
    gfx.setBlendFx(0);
    gfx.setColor(0xFFA0A0A0);
    drawNumber(gfx, font, capacity, 50, h - 70, 0);
    drawNumber(gfx, font, GetPartyMaxSupplyPoints(*party), 133, h - 64, 1);
    gfx.setColor(0xFFFFFFFF);
    drawNumber(gfx, font, party->sSupplyBound + party->sSupply, 125, h - 75, 1);
}

}  // namespace zq
