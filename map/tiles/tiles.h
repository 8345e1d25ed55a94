#pragma once
// CTiles: the tile table of one tile set, read from its ".tsn" file, and the walks from variant,
// proxy and reference tiles to the tiles and image cells that supply their min-tiles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "map/tiles/tile.h"

namespace zq {

class CMinTiles;

class CTiles {
public:
    CTiles() = default;
    CTiles(const CTiles&) = delete;
    CTiles& operator=(const CTiles&) = delete;
    virtual ~CTiles() { clear(); }

    // Reads a tile set file; with a store every image tile is cut into it. False when the file is
    // missing, is no chunk file or has no "[TSTiles]" (not a tile set file), or is cut short or
    // damaged anywhere: problem (when given) then says what is wrong, and the table and the store
    // stay as they were. Within a whole file a damaged tile is skipped with a message naming the
    // file.
    bool load(const char* path, CMinTiles* store, std::string* problem = nullptr);
    void clear();
    // Appends the tile; answers the number it was counted as.
    int32_t add(std::unique_ptr<_TILE> tile);
    _TILE* findByNumber(int32_t number) const;
    void freeTile(std::unique_ptr<_TILE>& tile);
    // Frees and drops every tile with any of the flag bits; answers how many went.
    int32_t removeFlagged(uint32_t bits);
    void resolveReferences();
    // Row r of a tile of height H gets the code (H / 2 - 32 r) / 4, clamped to -112 .. 127.
    void setDefaultMinTileCodes(_TILE& tile);
    void setMinTileCode(int32_t cell, _TILE& tile, int32_t code);

    const std::vector<std::unique_ptr<_TILE>>& tiles() const { return m_tiles; }
    CMinTiles* store() const { return m_store; }
    void setStore(CMinTiles* store) { m_store = store; }

    int32_t nextNumber = 1;

private:
    std::vector<std::unique_ptr<_TILE>> m_tiles;
    CMinTiles* m_store = nullptr;
};

// The tile a variant or proxy tile stands for (any other tile is itself); null when a number is
// not found or the chain loops.
_TILE* resolveTile(_TILE* tile, const CTiles& tiles);
// The image tile and cell that supply a cell's min-tile; null when the walk ends without one.
_TILE* resolveTileCell(_TILE* tile, int32_t cell, const CTiles& tiles, int32_t* outCell);
// The store index of a cell's min-tile; 0xFFFF when there is none.
uint16_t getMinTileIndex(_TILE* tile, int32_t cell, const CTiles& tiles);
void getTileEntryCentre(const _TILE& tile, int32_t& x, int32_t& y);

// A reader of a tile set file that fills only a store (the tiles are cut and dropped); each
// attribute word loses bits 12 and 13. False, with the store as it was, when CTiles::load would
// refuse the file.
bool loadMinTilesFromTileSet(CMinTiles& store, const char* path);

}  // namespace zq
