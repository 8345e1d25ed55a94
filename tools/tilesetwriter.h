#pragma once
// CTileSetWriter: writes ".tsn" tile set files from tiles held in memory: image tiles with their
// 16-bit "[tga]" image, attribute grid and optional min-tile codes; reference tiles in the 164-,
// 168- or older 5276-byte form with 12- or 16-byte cell references and circle bytes; variant and
// proxy tiles. Pointer slots are written as 0. For tests the output can be cut after n bytes.

#include <cstdint>
#include <vector>

#include "gfx/puregfx.h"
#include "map/tile.h"

namespace zq {

struct TileWriteForm {
    int32_t recordSize = 0;        // 0: the type's own size; 164 or 5276 for reference tiles
    int32_t refSize = 12;          // 12 or 16 bytes per "[mtRefs]" entry
    bool withMinTileAttribs = true;
};

class CTileSetWriter {
public:
    // The tile is copied; an image tile's image is taken from image (16-bit, uncompressed).
    void addTile(const _TILE& tile, const PUREGFX* image = nullptr, TileWriteForm form = {});
    // The data of the "[TileGroups]" chunk, written after the tiles (none when empty).
    void setGroupChunk(std::vector<uint8_t> data) { m_groups = std::move(data); }
    void setCutAt(int64_t bytes) { m_cutAt = bytes; }
    bool write(const char* path) const;

private:
    struct Entry {
        _TILE tile;
        const PUREGFX* image;
        TileWriteForm form;
    };
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_groups;
    int64_t m_cutAt = -1;
};

// Cuts a file to its first n bytes (tests make damaged files with it).
bool cutFile(const char* path, int64_t bytes);

}  // namespace zq
