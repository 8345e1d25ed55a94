#pragma once
// _TILE: one tile of a tile set, parsed field by field from its file record: an image tile whose
// pixels are cut into min-tiles, or a reference, variant or proxy tile that names other tiles by
// their numbers. The record's own bytes are kept so that the bytes nothing reads survive a rewrite.

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

enum : int16_t {
    TILE_IMAGE = 1,
    TILE_REFERENCE = 2,
    TILE_VARIANT = 3,
    TILE_PROXY = 4,
};

// Tile flag bits.
enum : uint32_t {
    TILEF_SELECTED = 0x01,
    TILEF_RECOMPUTECODES = 0x20,
};

inline constexpr int32_t kTileCellSize = 32;
inline constexpr int32_t kTileAttachSlots = 16;
inline constexpr int32_t kTileMaxVariants = 16;
inline constexpr int32_t kTileTextSize = 64;

struct _TILEATTACH {
    int16_t column = -1;  // -1: empty slot
    int16_t row = 0;
    uint32_t data = 0;
};

struct _TILE;

// The source of one cell of a reference tile; the tile is found by number when the file asks.
struct _TILEREF {
    int32_t tileNumber = -1;
    int32_t cell = -1;
    _TILE* tile = nullptr;
    bool resolve = false;
};

struct _TILE {
    int16_t type = 0;
    uint32_t flags = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int32_t number = 0;
    std::array<_TILEATTACH, kTileAttachSlots> attach{};

    // Image and reference tiles.
    int32_t cells = 0;
    std::vector<uint16_t> minTileAttribs;

    // Image tiles.
    uint16_t firstMinTile = 0;
    uint16_t addedCount = 0;
    std::array<char, kTileTextSize> text1{};
    std::array<char, kTileTextSize> text2{};
    std::vector<uint32_t> attribs;         // one word per 16 x 16 quarter
    std::vector<uint16_t> minTileNumbers;  // one per cell; 0xFFFF = none
    PureGfxPtr image;                      // only while the tile is cut

    // Reference tiles.
    std::vector<_TILEREF> refs;
    std::vector<uint8_t> circles;  // two 4-bit push-circle codes a byte, even cell high

    // Variant tiles.
    int32_t variantCount = 0;
    int32_t currentVariant = 0;
    std::array<int32_t, kTileMaxVariants> variants{};

    // Proxy tiles: the tile it stands for (0 in the first: use the second).
    int32_t standsFor = 0;
    int32_t standsForCells = 0;

    // The record as it was read (empty for a tile made in memory).
    std::vector<uint8_t> raw;

    int32_t columns() const { return width / kTileCellSize; }
    int32_t rows() const { return height / kTileCellSize; }
    int8_t effectCode() const { return static_cast<int8_t>(flags >> 24); }
};

// An image tile of the given size with zeroed attributes, no min-tiles and a zeroed image.
_TILE makeImageTile(int32_t number, int16_t width, int16_t height, bool withImage);

}  // namespace zq
