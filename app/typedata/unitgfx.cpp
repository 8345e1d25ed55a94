// Sprite lists and named points of the object types.
#include "app/typedata/unitgfx.h"

#include "app/level/networkwaits.h"
#include "app/typedata/idtables.h"
#include "app/typedata/typetables.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/drawing/objectgfx.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zq {

namespace {

// Fills the per-type tables with sprite lists and named point sets and answers lookups into them.
// For each type, sections of the sprite pack become lists registered in g_resGfx, then the sets of
// the point file become meshes registered in g_resMeshes. The type tables hold plain pointers to
// these registered resources, so an entry must be cleared before its resource is deleted. Resource
// names are built from the group name where there is one, so types of one group arrive at the same
// names.
inline constexpr const char* kGfxFolder = "gfx\\";

bool hasText(const char* text)
{
    return text && *text;
}

bool inTypeTables(int16_t type)
{
    // Only the first point table is measured, so all six must have the same length for this test
    // to cover them.
    return type >= 0 && size_t(type) < g_typeTables.spriteLists.size() &&
           size_t(type) < g_typeTables.namedPoints[0].size();
}

// "<group name>_<part>", or "<type number>_<part>" for a type without a group name.
std::string resourceName(int16_t type, const char* groupName, const char* part)
{
    // A name that does not fit is cut to 511 characters by snprintf.
    char name[512];
    if (hasText(groupName))
        std::snprintf(name, sizeof name, "%s_%s", groupName, part);
    else
        std::snprintf(name, sizeof name, "%d_%s", int(type), part);
    return name;
}

// Opens "gfx\<name>" of the game folder, read whole into memory. Names come from the item
// database: one that leaves the game folder does not open.
bool openGameFile(CChunkFile& file, const char* name, std::string& path)
{
    const std::string folder = platform::currentDirectory();
    // Set before the name is checked, so the caller can log the path even when opening fails. The
    // file itself is opened through the resolved path.
    path = folder + "\\" + kGfxFolder + name;
    std::string resolved;
    return platform::resolveInRoot(folder, std::string(kGfxFolder) + name, resolved) &&
           file.open(resolved.c_str(), CChunkFile::kModeMemory);
}

// The sprite list registered under the name; a new empty one registered when there is none.
// Null when the name holds a resource of another kind.
CPureGfxList* registeredSpriteList(const std::string& name)
{
    CResource* found = g_resGfx.findResource(name.c_str());
    if (found)
        return dynamic_cast<CPureGfxList*>(found);
    auto* list = new CPureGfxList;
    g_resGfx.add(name.c_str(), list);
    return list;
}

// Loads the sprite lists of column 162 from the open pack; false when a section fails.
bool loadSpriteLists(CChunkFile& pack, int16_t type, const char* groupName)
{
    const int32_t values = g_itemDb.getCount(type, kIdbColSpriteLists);
    // Rounds up, so a last group with missing values still counts: 7 values give (7 + 4) / 5 = 2
    // lists. List i has its section name at value 5 * i, so the second list reads value 5.
    const int32_t lists = (values + kSpriteListValues - 1) / kSpriteListValues;
    auto array = std::make_unique<std::vector<CPureGfxList*>>(size_t(lists), nullptr);
    auto& slot = g_typeTables.spriteLists[size_t(type)];
    for (int32_t i = 0; i < lists; ++i) {
        const char* section = g_itemDb.getString(type, kIdbColSpriteLists, int16_t(i * kSpriteListValues));
        // The slot stays null instead of being left out, which keeps list indexes in step with the
        // column.
        if (!hasText(section))
            continue;
        CPureGfxList* list = registeredSpriteList(resourceName(type, groupName, section));
        (*array)[size_t(i)] = list;
        if (!list || !loadTGAs(pack, *list, section, false)) {
            dbgLog("[W] type %d: section '%s' of the sprite pack '%s' cannot be read\n", int(type), section,
                   pack.getPath());
            // The partly filled array is stored even on failure, so the lists reached before the
            // bad section can still be looked up.
            slot = std::move(array);
            return false;
        }
    }
    slot = std::move(array);
    return true;
}

// Drops every use of a point set before it is deleted: the table entries and the resolved
// references of its name.
void forgetPointSet(const CMeshes* set, const std::string& name)
{
    // Every type is searched, not just the one being loaded: types with the same group name build
    // the same resource name, so the set may be held under another type.
    for (auto& table : g_typeTables.namedPoints)
        for (CMeshes*& entry : table)
            if (entry == set)
                entry = nullptr;
    g_resFinderMeshes.resetByName(name.c_str());
}

bool isSingleOriginPoint(const CMeshes& set)
{
    if (set.meshes.size() != 1 || set.meshes[0]->vertices.size() != 1)
        return false;
    const MeshVertex& point = set.meshes[0]->vertices[0];
    return point.x == 0.0f && point.y == 0.0f && point.z == 0.0f;
}

float pointScale(int16_t type)
{
    // The count is asked first to tell a missing scale, which is logged, from a stored 0, which is
    // used as it is.
    if (g_itemDb.getCount(type, kIdbColPointScale) > 0)
        return g_itemDb.getFloat(type, kIdbColPointScale, 0);
    dbgLog("[W] type %d has no scale for its named points: they lie at the origin\n", int(type));
    return 0.0f;
}

}  // namespace

void LoadNamedPointSet(CG3DFile& file, int16_t type, const char* groupName, const char* setName, CMeshes*& entry,
                       bool replace, bool originMeansAbsent, float scale)
{
    const std::string name = resourceName(type, groupName, setName);
    if (CResource* registered = g_resMeshes.findResource(name.c_str())) {
        if (!replace)
            return;
        // Table entries and references go first, then the registration, then the object, so the
        // set can no longer be found by the time it is deleted.
        forgetPointSet(static_cast<const CMeshes*>(registered), name);
        g_resMeshes.remove(name.c_str());
        delete registered;
    }
    auto set = std::make_unique<CMeshes>();
    // With replace, the old set is already gone at this point, so an entry that held it stays null
    // if the read fails.
    if (!file.readMeshes(*set, setName) || set->meshes.empty())
        return;
    // Tested before scaling: a scale of 0 moves each point to the origin and would make a real
    // one-point set look absent.
    if (originMeansAbsent && isSingleOriginPoint(*set))
        return;
    set->scale(scale);
    set->strName.setName(name.c_str());
    // The mesh list takes the set over only when add succeeds. Otherwise the unique_ptr deletes it
    // and the entry is left unchanged.
    if (g_resMeshes.add(name.c_str(), set.get()))
        entry = set.release();
}

void LoadUnitG3D(int16_t type, bool replace)
{
    if (!inTypeTables(type))
        return;
    const char* fileName = g_itemDb.getString(type, kIdbColPointFile, 0);
    if (!hasText(fileName))
        return;
    CG3DFile file;
    std::string path;
    if (!openGameFile(file, fileName, path)) {
        dbgLog("[W] couldn't load .g3d: %s...\n", path.c_str());
        return;
    }
    const char* groupName = g_idsGroup.getName(type);
    const float scale = pointScale(type);
    // Only set 0, "ShotPivot", treats a single point at the origin as absent; in the other sets
    // such a point is kept as data.
    for (size_t i = 0; i < kNamedPointSets.size(); ++i)
        LoadNamedPointSet(file, type, groupName, kNamedPointSets[i], g_typeTables.namedPoints[i][size_t(type)],
                          replace, i == 0, scale);
}

bool LoadTypeGfx(int16_t type)
{
    if (!inTypeTables(type))
        return false;
    const char* packName = g_itemDb.getString(type, kIdbColSpritePack, 0);
    const bool hasPoints = hasText(g_itemDb.getString(type, kIdbColPointFile, 0));
    // One file name is enough to go on, but a non-zero no-graphics value overrides both.
    if ((!hasText(packName) && !hasPoints) || g_itemDb.getLong(type, kIdbColNoGraphics, 0) != 0)
        return false;
    if (hasText(packName)) {
        CChunkFile pack;
        std::string path;
        // A pack that does not open is passed over and the points still load. A section that
        // cannot be read in an open pack ends the type here, before its points.
        if (openGameFile(pack, packName, path) && !loadSpriteLists(pack, type, g_idsGroup.getName(type)))
            return false;
    }
    LoadUnitG3D(type, false);
    return true;
}

CPureGfxList* TypeSpriteList(int16_t type, int32_t index)
{
    if (type < 0 || size_t(type) >= g_typeTables.spriteLists.size() || index < 0)
        return nullptr;
    const auto& lists = g_typeTables.spriteLists[size_t(type)];
    // Null covers three cases alike: no array for the type, an index past its end, and a slot
    // whose column value named no section.
    return lists && size_t(index) < lists->size() ? (*lists)[size_t(index)] : nullptr;
}

void ForgetUnitGfxTables()
{
    for (auto& table : g_typeTables.namedPoints)
        std::fill(table.begin(), table.end(), nullptr);
    for (auto& lists : g_typeTables.spriteLists)
        lists.reset();
}

void LoadLevelUnitGfx()
{
    const auto types = static_cast<int32_t>(g_itemDb.items.size());
    int32_t loaded = 0;
    for (int32_t type = 0; type < types; ++type) {
        // A type beyond the end of g_typeUsed counts as unmarked and is loaded.
        if (size_t(type) < g_typeUsed.size() && g_typeUsed[size_t(type)])
            continue;
        if (LoadTypeGfx(int16_t(type)))
            ++loaded;
    }
    dbgLog("[level] graphics of %d object types loaded\n", loaded);
}

// TypePointSet values index the tables that are filled in the order of kNamedPointSets. Changing
// one order without the other stops the build for the four sets compared here. The string_view
// makes the comparison go by text, not by pointer.
static_assert(std::string_view(kNamedPointSets[size_t(TypePointSet::Pivot)]) == "ShotPivot" &&
              std::string_view(kNamedPointSets[size_t(TypePointSet::Smoke)]) == "SmokeDps" &&
              std::string_view(kNamedPointSets[size_t(TypePointSet::Gfx)]) == "ShotDps" &&
              std::string_view(kNamedPointSets[size_t(TypePointSet::GfxAlternate)]) == "ShotDps_om1");

TypePoints TypeNamedPoints(int16_t type, TypePointSet set)
{
    const auto index = size_t(set);
    if (type < 0 || index >= g_typeTables.namedPoints.size() || size_t(type) >= g_typeTables.namedPoints[index].size())
        return {};
    const CMeshes* meshes = g_typeTables.namedPoints[index][size_t(type)];
    if (!meshes || meshes->meshes.empty() || !meshes->meshes.front())
        return {};
    const std::vector<MeshVertex>& vertices = meshes->meshes.front()->vertices;
    // The result points into the mesh's own vertices, so it must not be kept beyond the life of
    // the set.
    return {vertices.data(), int32_t(vertices.size())};
}

bool TypeFrameOffset(int16_t type, int32_t frame, float& x, float& y, float& z)
{
    const TypePoints points = TypeNamedPoints(type, TypePointSet::Gfx);
    // With 4 points, frames 0 to 3 are accepted. On false, x, y and z are left as the caller had
    // them.
    if (frame < 0 || frame >= points.count)
        return false;
    const MeshVertex& point = points.points[frame];
    x = point.x;
    y = point.y;
    z = point.z;
    return true;
}

}  // namespace zq
