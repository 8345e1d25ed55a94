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

#include "map/tiles/mintilelayer.h"
#include "map/tiles/mintileposlist.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

class CLevelMap;
class CTileActionData;
class CTileGroup;
struct _MINTILE;
struct _TILE;

inline constexpr uint16_t kEmptyCodeCell = 0x8080;
// Attribute bits that refuse a min-tile (cell, min-tile), and the bits the layers combine with.
inline constexpr uint32_t kCellRefusingBits = 0xA0200000;
inline constexpr uint32_t kMinTileRefusedBits = 0x20200000;
inline constexpr uint32_t kAttribClears31 = 0x4000000;
inline constexpr uint32_t kAttribClears29 = 0x100000;
inline constexpr uint32_t kAttribLocks = 0x200000;

// The attribute grid's strides as the movement code reads them, published by the level loader.
struct AttribGridStrides {
    int32_t cells = 0;          // columns16 x rows16
    int32_t rowBytes = 0;       // 4 x columns16
    int32_t rowBytesNeg = 0;    // -(4 x columns16)
    int32_t twoRowBytes = 0;    // 8 x columns16
    int32_t nextRowNext = 0;    // 4 x columns16 + 4
    int32_t nextRowPrev = 0;    // 4 x columns16 - 8
};
extern AttribGridStrides g_attribGridStrides;

// Loads a level's ground (path without extension, e.g. "Levels\\skirmish1"): the size and tile set
// names from its ".lvd", its tile action data from ".act", then its tile sets from the graphics
// folder, each once, with the three building sets; the action records are remapped to the load
// order, the derived grids recomputed and their strides published. False when one of these files
// is missing, cut short, damaged or not of its format: problem (when given) then names the file
// and what is wrong. A level or placement file is checked before anything is replaced; a tile set
// that fails leaves no tile set, no grids and no placements loaded.
bool LoadLevelData(const char* levelPath, CLevelMap& map, class CLevelData& level, CTileActionData& actions,
                   const char* gfxFolder = "GFX\\", std::string* problem = nullptr);

// Per cell, the layers examined from the top down; -1 where nothing is found.
struct CellLayerInfo {
    int16_t occupied = -1;  // number of occupied layers
    int16_t blocking = -1;  // topmost layer with an opaque min-tile and effect 0
    int16_t floor = -1;     // topmost layer with a floor min-tile that is not empty
};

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
    CellLayerInfo getCellLayerInfo(int32_t column, int32_t row);
    // 0 when no layer qualifies.
    int32_t getTopFloorLayer(int32_t column, int32_t row);
    int32_t getTopBlockingLayer(int32_t column, int32_t row);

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
    // Cells whose min-tiles differ take the new tile's; each goes to the display's changed cells.
    void replaceTile(_TILE* oldTile, _TILE* newTile, int32_t column, int32_t row);
    void adjustTileEffect(_TILE* tile, int32_t column, int32_t row, int32_t operation, CMinTilePosList* changed);

    // The tile operations over a group's tiles and sub-groups, each placed relative to the group's
    // bounds origin; invisible groups are left out unless forced.
    bool testTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* failures, bool force);
    void setTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force);
    void clearTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force);
    // Clears the tiles that are fully placed and sets the others.
    void toggleTileGroup(CTileGroup& group, int32_t column, int32_t row, CMinTilePosList* changed, bool force);
    void adjustTileGroupEffect(CTileGroup& group, int32_t column, int32_t row, int32_t operation,
                               CMinTilePosList* changed, bool force);

    void setCurrentTileSet(int32_t slot) { m_currentTileSet = slot; }
    void setCurrentEffect(int16_t effect) { m_currentEffect = effect; }
    void setOverrideEffect(int16_t effect) { m_overrideEffect = effect; }
    int32_t currentTileSet() const { return m_currentTileSet; }
    int16_t overrideEffect() const { return m_overrideEffect; }

    // Recomputes every attribute cell, then every code cell.
    void rebuildDerivedGrids();
    // Publishes the attribute grid's strides into g_attribGridStrides.
    void publishStrides() const;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t columns32() const { return m_columns32; }
    int32_t rows32() const { return m_rows32; }
    int32_t columns16() const { return m_columns16; }
    int32_t rows16() const { return m_rows16; }
    CLevelMap& levelMap() { return m_map; }
    int32_t layerCount() const { return int32_t(m_layers.size()); }
    // Layer i from the bottom (0 <= i < layerCount()).
    CMinTileLayer& layer(int32_t i) { return *m_layers[size_t(i)]; }
    CMemRectBuffer& attributeGrid() { return m_attributes; }
    CMemRectBuffer& codeGrid() { return m_codes; }

private:
    template <typename Op>
    void forGroupTiles(CTileGroup& group, int32_t column, int32_t row, bool force, Op op);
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

// The map occupancy test: the first attribute cell of the rectangle (16-pixel cells, column by
// column) whose low 14 bits name a main-pool object (number + 1) that is selectable; 0 when none.
int32_t findObjectInAttributeRect(CLevelData& level, int32_t column16, int32_t row16, int32_t columns, int32_t rows);

}  // namespace zq
