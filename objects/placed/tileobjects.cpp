// The tile-object Process routine and the tile objects' group handles.
#include "objects/placed/tileobjects.h"

#include "objects/effects/effecthandlers.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

namespace {

constexpr int32_t kColTileObjectKind = 115;
constexpr int16_t kColGraphic = 170;
constexpr size_t kTileGroupHandle = 3;

}  // namespace

void ProcessTileObject(_OBJECT*) {}

void resolveTileObjectGroup(_OBJECT& object)
{
    if (object.sGroup <= 0 || typeLong(object.sGroup, kColTileObjectKind) != 1)
        return;
    object.hGfx[kTileGroupHandle] = effectGfxHandle(g_itemDb.getString(object.sGroup, kColGraphic, 0));
}

CTileGroup* tileObjectGroup(const _OBJECT& object)
{
    CResString* name = effectGfx(object.hGfx[kTileGroupHandle]);
    return name ? name->getTileGroup(true) : nullptr;
}

}  // namespace zq
