// CLevelMap: min-tile lookup by global number and the average colour table.
#include "map/level/levelmap.h"

#include <cstring>
#include <strings.h>

#include "map/tilegroups/tilegroups.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/resources/resfinder.h"

namespace zq {

// Keeps a level's tile sets in numbered slots and gives their min-tiles one running global
// numbering, so a single number leads to the store that holds the entry. Loading compares the
// wanted paths with the loaded ones, empties all slots, fills them in order with a growing base
// and then rebuilds the colour table. The list of loaded paths decides whether a reload, or a
// cleanup at destruction, is needed. The group tables are global and are emptied together with the
// slots.
_MINTILE* CLevelMap::getTileByNumber(int32_t number) const
{
    for (const CMinTiles& s : m_stores) {
        if (s.count == 0)
            return nullptr;
        if (s.covers(number))
            return s.entry(number - s.base);
    }
    return nullptr;
}

namespace {

bool samePaths(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // An empty list never counts as the same, so asking for no tile sets still reaches the
    // clearing in loadTileSets.
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (strcasecmp(a[i].c_str(), b[i].c_str()) != 0)
            return false;
    }
    return true;
}

}  // namespace

const std::string& CLevelMap::path(int32_t slot) const
{
    static const std::string none;
    return slot >= 0 && size_t(slot) < m_paths.size() ? m_paths[size_t(slot)] : none;
}

bool CLevelMap::usesTileSetFile(const char* fileName) const
{
    const size_t length = std::strlen(fileName);
    for (const std::string& path : m_paths) {
        if (path.size() < length || strcasecmp(path.c_str() + path.size() - length, fileName) != 0)
            continue;
        const size_t before = path.size() - length;
        // The match must begin at a folder separator or at the start of the path: "a.til" fits
        // "maps\a.til" but not "maps\ba.til".
        if (before == 0 || path[before - 1] == '\\' || path[before - 1] == '/')
            return true;
    }
    return false;
}

CLevelMap::~CLevelMap()
{
    if (!m_paths.empty())
        clearTileSets();
}

void CLevelMap::clearTileSets()
{
    g_resFinderTileGroup.resetAll();
    for (int32_t slot = 0; slot < kTileSetSlotCount; ++slot) {
        g_tileGroupTables[slot].clear();
        m_bones[size_t(slot)].clear();
        m_boneVertexRefs[size_t(slot)].clear();
        // Tiles go before their store, because they release their min-tiles into it.
        m_tiles[size_t(slot)].clear();
        m_stores[size_t(slot)].clear();
        m_stores[size_t(slot)].base = 0;
    }
    m_paths.clear();
}

bool CLevelMap::loadTileSets(const std::vector<std::string>& paths, std::string* problem)
{
    if (samePaths(m_paths, paths)) {
        logInfo(1, "LoadLevelData: same tilesets found... skip loading...");
        return true;
    }
    clearTileSets();
    int32_t base = 0;
    for (size_t i = 0; i < paths.size() && i < size_t(kTileSetSlotCount); ++i) {
        CTiles& tiles = m_tiles[i];
        CMinTiles& store = m_stores[i];
        m_bones[i].tiles = &tiles;
        store.base = base;
        std::string why;
        if (!tiles.load(paths[i].c_str(), &store, &why)) {
            // Nothing of a level's ground is kept half loaded.
            clearTileSets();
            if (problem)
                *problem = paths[i] + ": " + why;
            return false;
        }
        // Numbers must stay below the no-tile mark 0xFFFF: from base 65000 a set of 534 min-tiles
        // still fits, one of 535 is refused.
        if (base + store.count >= int32_t(kNoMinTile)) {
            logError("%s: tile set not loaded: its min-tiles would pass number 0xFFFF", paths[i].c_str());
            tiles.clear();
            store.clear();
        } else {
            g_tileGroupTables[i].load(paths[i].c_str(), tiles);
        }
        for (const auto& tile : tiles.tiles())
            tile->flags &= ~TILEF_SELECTED;
        // The next slot starts where this one ends: after 100 min-tiles in slot 0, slot 1 has base
        // 100.
        base += store.count;
        m_paths.push_back(paths[i]);
    }
    computeAverageColours();
    return true;
}

void CLevelMap::computeAverageColours()
{
    m_averageColours.clear();
    for (const CMinTiles& s : m_stores)
        s.computeAverageColours(m_averageColours);
}

}  // namespace zq
