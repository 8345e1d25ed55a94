// The interface symbols' sprite lists and indices.

#include "hud/interfacesymbols.h"

#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace zq {

namespace {

// Turns a symbol number into a list name and an index, then fetches the sprite from that list.
// Each list's CResString is created on first request and kept in one static map, which sprite
// lookups and the reset share.
std::map<std::string, std::unique_ptr<CResString>>& lists()
{
    static std::map<std::string, std::unique_ptr<CResString>> resolved;
    return resolved;
}

}  // namespace

InterfaceSymbolSource InterfaceSymbolSourceOf(int32_t n)
{
    if (n >= 10 && n <= 12)
        return {"GUI_sgwt", n - 10};
    // These two cross over: 13 takes index 4 and 14 takes index 3.
    if (n == 13)
        return {"GUI_sgwt", 4};
    if (n == 14)
        return {"GUI_sgwt", 3};
    if (n >= 20 && n <= 23)
        return {"GUI_sgat", n - 20};
    if (n >= 30 && n <= 33)
        return {"GUI_sgcl", n - 30};
    if (n >= 40 && n <= 42)
        return {"GUI_sgty", n - 40};
    if (n >= 50 && n <= 63)
        return {"GUI_sgwm", n - 50};
    if (n >= 80 && n <= 86)
        return {"GUI_sgef", n - 80};
    // 93 and 94 fall through to the null name, while 95 still maps to index 5.
    if ((n >= 90 && n <= 92) || (n >= 95 && n <= 99))
        return {"GUI_sgmisc", n - 90};
    return {};
}

PUREGFX* InterfaceSymbolSprite(int32_t symbol)
{
    const InterfaceSymbolSource source = InterfaceSymbolSourceOf(symbol);
    if (!source.list)
        return nullptr;
    std::unique_ptr<CResString>& ref = lists()[source.list];
    if (!ref)
        ref = std::make_unique<CResString>(source.list);
    // A resource that is not a sprite list casts to null, so the caller gets null.
    auto* sprites = dynamic_cast<CPureGfxList*>(ref->getGfx(true));
    return sprites ? sprites->getAt(size_t(source.index)) : nullptr;
}

void InterfaceSymbolsReset()
{
    // Entries stay in the map, so later lookups reuse the same CResString objects.
    for (auto& [name, ref] : lists()) {
        if (ref->owner())
            ref->owner()->remove(ref.get());
        ref->reset();
    }
}

}  // namespace zq
