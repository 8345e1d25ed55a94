// contentIconLookup: the icon number ranges of the rich text and their sprite lists.

#include "gui/text/contenticonlookup.h"

#include "gfx/engine/partycolors.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

namespace {

InterfaceSymbolLookup g_interfaceSymbolLookup = nullptr;

// The named sprite lists, each resolved on first use and kept (a missing one is not searched again
// until the graphics are unloaded).
struct IconLists {
    CResString mapMisc{"GUI_MapMisc"};
    CResString tutorial{"GUI_Tutorial"};
    CResString sgmisc{"GUI_sgmisc"};
    CResString sgef{"GUI_sgef"};
};

IconLists& iconLists()
{
    static IconLists lists;
    return lists;
}

PUREGFX* spriteOf(CResString& list, int32_t index)
{
    auto* sprites = dynamic_cast<CPureGfxList*>(list.getGfx(true));
    return sprites && index >= 0 ? sprites->getAt(size_t(index)) : nullptr;
}

PUREGFX* interfaceSymbol(int32_t symbol)
{
    return g_interfaceSymbolLookup ? g_interfaceSymbolLookup(symbol) : nullptr;
}

// Symbols 50 to 69 are light: drawn additively.
int16_t symbolBlend(int32_t symbol)
{
    return symbol >= 50 && symbol <= 69 ? 1 : 4;
}

uint32_t partyColor(int32_t party)
{
    const uint32_t color = party >= 0 && party < kGfxPartyCount ? g_gfxPartyColors.colors[party] : 0;
    return blendARGB(color, 0xFFFFFFFF, 0.5f);
}

}  // namespace

void setInterfaceSymbolLookup(InterfaceSymbolLookup lookup)
{
    g_interfaceSymbolLookup = lookup;
}

void contentIconsReset()
{
    IconLists& lists = iconLists();
    for (CResString* list : {&lists.mapMisc, &lists.tutorial, &lists.sgmisc, &lists.sgef}) {
        if (list->owner())
            list->owner()->remove(list);
        list->reset();
    }
}

ContentIcon contentIconLookup(int32_t n)
{
    IconLists& lists = iconLists();
    if (n < 0 || n >= 5000)
        return {};
    if (n < 1000)
        return {spriteOf(lists.mapMisc, n), 6, 0xC4FFFFFF};
    if (n < 2000) {
        const int32_t symbol = (n - 1000) % 100;
        return {interfaceSymbol(symbol), symbolBlend(symbol), partyColor((n - 1000) / 100)};
    }
    if (n < 3000)
        return {spriteOf(lists.tutorial, n - 2000), 7, 0xFFFFFFFF};
    if (n < 4000)
        return {spriteOf(lists.sgmisc, n - 3000), 4, n <= 3011 ? 0xFFFFFFFFu : 0xFFA0A0A0u};
    const int32_t symbol = (n - 4000) % 100;
    return {interfaceSymbol(symbol), symbolBlend(symbol), 0xFF606060};
}

}  // namespace zq
