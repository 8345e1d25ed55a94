// The standard 2D and 3D graphics lists and the binding of the game's fonts.
#include "app/typedata/standardgfx.h"

#include "app/typedata/animtables.h"
#include "gfx/fonts/standardfonts.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <initializer_list>

namespace zq {

// Loads named pack sections into program-wide sprite lists and empties them again without leaving
// stale pointers in the shared animation tables. Both loaders empty their list first, so a
// repeated call replaces the old content. Loading has a fixed order: the sections are collected,
// the packs are loaded, and the sprites are then compacted into one block, whose address range
// later tells which table entries belong to the list.
CGfxList g_stdGfxList;
CGfxList g_std3DGfxList;
CGfxList g_dynGfxList;

namespace {

bool inBlock(const PUREGFX* sprite, const CGfxList& list)
{
    // The range is half open: for a block at 1000 with 200 bytes, 1199 is inside and 1200 is not.
    const auto* at = reinterpret_cast<const uint8_t*>(sprite);
    return sprite && at >= list.pMemBlock && at < list.pMemBlock + list.lMemBlockSize;
}

void forgetBlockEntries(const CGfxList& list, AnimTables& tables)
{
    for (PUREGFX** table : {tables.sprites, tables.shadows, tables.alphas})
        for (int32_t i = 0; i < kAnimTableSize; ++i)
            if (inBlock(table[i], list))
                table[i] = nullptr;
}

// Adds the sections' packs, loads them and moves their sprites into the list's block.
void loadSections(CGfxList& list, std::initializer_list<const char*> sections)
{
    for (const char* section : sections)
        LoadGFXList(list, section);
    LoadGFXPacks(list, g_animTables, GfxPackSettings::fromProgram());
    CompactAnimTab4GFXList(list, g_animTables);
}

}  // namespace

void EmptyGfxList(CGfxList& list, AnimTables& tables)
{
    // Without a block there is no address range to match table entries against, so only the packs
    // are dropped.
    if (!list.pMemBlock) {
        list.packs.clear();
        return;
    }
    forgetBlockEntries(list, tables);
    UnloadGFXList(list);
}

void LoadStandardGfx()
{
    EmptyGfxList(g_stdGfxList, g_animTables);
    EmptyGfxList(g_dynGfxList, g_animTables);
    dbgLog("Loading standard gfx...\n");
    loadSections(g_stdGfxList, {"STANDARD_GFX", "DEBUG_GFX"});
    // A shortfall is only logged; the caller does not learn of it.
    const int32_t bound = standardFonts().bind(g_resGfx);
    dbgLog("[init] %d of %d fonts bound\n", bound, CStandardFonts::kCount);
}

void LoadStandard3DGfx()
{
    EmptyGfxList(g_std3DGfxList, g_animTables);
    dbgLog("Loading standard 3d gfx...\n");
    loadSections(g_std3DGfxList, {"STANDARD_GFX_3D"});
}

void UnloadStandardGfx()
{
    for (CGfxList* list : {&g_stdGfxList, &g_std3DGfxList, &g_dynGfxList})
        EmptyGfxList(*list, g_animTables);
    standardFonts().reset();
}

}  // namespace zq
