#pragma once
// CLevelMap: the 63 tile-set slots of a level, each a tile table and a min-tile store, and the table of min-tile
// average colours that the minimap and the ground tint read by global min-tile number.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/level/levelstate.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tilebones.h"
#include "map/tiles/tiles.h"

namespace zq {

class CLevelMap {
public:
    CLevelMap() = default;
    CLevelMap(const CLevelMap&) = delete;
    CLevelMap& operator=(const CLevelMap&) = delete;
    // The global group tables point into the tables: they are emptied with them.
    virtual ~CLevelMap();

    // Loads the tile sets in slot order (each with its groups, numbered after the one before);
    // nothing is reloaded when the same paths are loaded already. A set whose min-tile numbers
    // would reach 0xFFFF is left out with a message. False when a set cannot be read (missing, not
    // a tile set file, cut short or damaged): problem (when given) then names its path and what is
    // wrong, and no set stays loaded.
    bool loadTileSets(const std::vector<std::string>& paths, std::string* problem = nullptr);
    int32_t loadedCount() const { return int32_t(m_paths.size()); }
    // The path a slot was loaded from; empty for a slot without a tile set.
    const std::string& path(int32_t slot) const;
    // Whether a slot was loaded from a file of that name, in any folder (compared without case).
    bool usesTileSetFile(const char* fileName) const;
    void clearTileSets();

    // The entry of a global min-tile number: the first store, in slot order and stopping at the
    // first empty store, that covers it; null when none does or its slot is empty.
    _MINTILE* getTileByNumber(int32_t number) const;
    // Refills the average colour table from every store.
    void computeAverageColours();
    uint32_t averageColour(int32_t number) const
    {
        return number >= 0 && size_t(number) < m_averageColours.size() ? m_averageColours[size_t(number)] : 0;
    }

    CTiles& tiles(int32_t slot) { return m_tiles[size_t(slot)]; }
    const CTiles& tiles(int32_t slot) const { return m_tiles[size_t(slot)]; }
    CMinTiles& store(int32_t slot) { return m_stores[size_t(slot)]; }
    const CMinTiles& store(int32_t slot) const { return m_stores[size_t(slot)]; }
    CTileBones& bones(int32_t slot) { return m_bones[size_t(slot)]; }
    CTileBoneVertexReferences& boneVertexReferences(int32_t slot) { return m_boneVertexRefs[size_t(slot)]; }

private:
    // The stores outlive the tables, which release their min-tiles into them.
    std::array<CMinTiles, kTileSetSlotCount> m_stores;
    std::array<CTiles, kTileSetSlotCount> m_tiles;
    std::array<CTileBones, kTileSetSlotCount> m_bones;
    std::array<CTileBoneVertexReferences, kTileSetSlotCount> m_boneVertexRefs;
    std::vector<uint32_t> m_averageColours;
    std::vector<std::string> m_paths;
};

}  // namespace zq
