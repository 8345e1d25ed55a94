// Start-up loading of the game's fonts into the graphics resource list.
#include "scriptif/mediafunctions/gamefonts.h"

#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

namespace {

// The sprite list registered under the name, made and registered when there is none.
CPureGfxList* listNamed(const std::string& name)
{
    if (auto* found = dynamic_cast<CPureGfxList*>(g_resGfx.findResource(name.c_str())))
        return found;
    if (g_resGfx.findResource(name.c_str()))
        return nullptr;
    auto* list = new CPureGfxList;
    g_resGfx.add(name.c_str(), list);
    return list;
}

}  // namespace

int32_t LoadGameFonts(const std::string& folder)
{
    int32_t loaded = 0;
    for (const std::string& name : gameFontNames()) {
        CPureGfxList* list = listNamed(name);
        if (list && loadFontFile(fontFilePath(folder, name).c_str(), *list, g_pixelLayout16.selector))
            ++loaded;
    }
    return loaded;
}

}  // namespace zq
