#pragma once
// CLevelData: the ground of the running level: a stack of min-tile layers over the map and the
// two grids derived from it, the 32-pixel code grid (largest order code, 0x8000 when every
// min-tile at the cell is a floor; 0x8080 empty) and the 16-pixel attribute grid. At every cell the
// occupied layers form an unbroken run from the bottom; floors lie below the rest, each kind by
// ascending order code, and a later placement lies above an equal one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "map/mintilelayer.h"
#include "map/mintileposlist.h"
#include "zqgen_lib/memrectbuffer.h"

namespace zq {

class CLevelMap;
struct _MINTILE;
struct _TILE;

inline constexpr uint16_t kEmptyCodeCell = 0x8080;
// Attribute bits that refuse a min-tile (cell, min-tile), and the bits the layers combine with.
inline constexpr uint32_t kCellRefusingBits = 0xA0200000;
inline constexpr uint32_t kMinTileRefusedBits = 0x20200000;
inline constexpr uint32_t kAttribClears31 = 0x4000000;
inline constexpr uint32_t kAttribClears29 = 0x100000;
inline constexpr uint32_t kAttribLocks = 0x200000;

// Loads a level's ground (path without extension, e.g. "Levels\\skirmish1"): the size from its
// ".lvd", then its tile sets from the graphics folder, each once, with the three building sets.
// False when the level file or its size is missing.
bool LoadLevelData(const char* levelPath, CLevelMap& map, class CLevelData& level, const char* gfxFolder = "GFX\\");

class CLevelData {
public:
    explicit CLevelData(CLevelMap& map) : m_map(map) {}
    CLevelData(const CLevelData&) = delete;
    CLevelData& operator=(const CLevelData&) = delete;
    virtual ~CLevelData() = default;

    // Sizes in pixels (positive multiples of 32).
    void create(int32_t width, int32_t height, int32_t layerCount);
    void clear();
    // Clears, then takes the size from the level file "%s.lvd" (path without extension) and
    // creates the grids, without layers; false (no grids) when the file or its size is missing.
    bool load(const char* levelPath);
    // Drops empty layers and writes "%s.lvd" with the tile set names and the map size.
    bool writeLevelFile(const char* levelPath, const std::vector<std::string>& tileSets);
    void addLayer();
    void removeEmptyLayers();

    uint16_t getTile(int32_t layer, int32_t column, int32_t row, uint8_t* effect = nullptr);
    int32_t getLayerCountAt(int32_t column, int32_t row);
    bool hasMinTileAt(int32_t column, int32_t row, uint16_t number);

    bool cellAcceptsMinTile(uint16_t number, int32_t column, int32_t row);
    void insertMinTile(int32_t column, int32_t row, uint16_t number);
    void removeMinTile(int32_t column, int32_t row, uint16_t number);
    void setEffectLevel(uint16_t number, int32_t column, int32_t row, int32_t operation);
    void updateCodeCell(int32_t column, int32_t row);
    void updateAttributeCell(int32_t column, int32_t row);
    uint16_t codeAt(int32_t column, int32_t row);
    uint32_t attributeAt(int32_t column16, int32_t row16);

    // Tiles of the current tile set, resolved first; cells without a min-tile are skipped.
    bool testTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* failures);
    void setTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* changed);
    bool isTilePlaced(_TILE* tile, int32_t column, int32_t row);
    void clearTile(_TILE* tile, int32_t column, int32_t row, CMinTilePosList* changed);

    void setCurrentTileSet(int32_t slot) { m_currentTileSet = slot; }
    void setCurrentEffect(int16_t effect) { m_currentEffect = effect; }
    void setOverrideEffect(int16_t effect) { m_overrideEffect = effect; }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t columns32() const { return m_columns32; }
    int32_t rows32() const { return m_rows32; }
    int32_t layerCount() const { return int32_t(m_layers.size()); }
    CMemRectBuffer& attributeGrid() { return m_attributes; }
    CMemRectBuffer& codeGrid() { return m_codes; }

private:
    _MINTILE* entryAt(int32_t layer, int32_t column, int32_t row);
    // Calls op(cell, column, row, global min-tile number) for every covered cell with a min-tile.
    template <typename Op>
    bool forTileCells(_TILE* tile, int32_t column, int32_t row, Op op);

    CLevelMap& m_map;
    std::vector<std::unique_ptr<CMinTileLayer>> m_layers;  // bottom first
    CMemRectBuffer m_attributes;
    CMemRectBuffer m_codes;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_columns32 = 0;
    int32_t m_rows32 = 0;
    int32_t m_columns16 = 0;
    int32_t m_rows16 = 0;
    int32_t m_currentTileSet = 0;
    int16_t m_currentEffect = 0;
    int16_t m_overrideEffect = -1;
};

}  // namespace zq
