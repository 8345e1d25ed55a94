#pragma once
// The file records of tiles ("[tile]" chunk data, little-endian): the reader parses one into a
// _TILE field by field and checks what later code indexes with; the writer encodes a _TILE into
// one, with 0 in every slot that held a pointer in memory.
//
// Common: 0 i16 type, 2 (2 bytes), 4 u32 flags, 8 i16 x, 10 y, 12 width, 14 height,
//   16 (8 bytes by type), 24 i32 number, 28 16 x {i16 column, i16 row, u32}.
// Image (352): 16 u16 first min-tile, 18 u16 added count, 20 i32 cells, 156 and 220 64-byte texts,
//   284 and 288 pointer slots, 292 (60 bytes).
// Reference (164 or 168; 5276 in the older form, whose references are 16-byte entries from 1180):
//   20 i32 cells, 156, 160 and 164 pointer slots.
// Variant (228): 156 i32 count, 160 i32 current, 164 16 x i32 tile numbers.
// Proxy (160): 16 i32 tile number (0: use 156), 156 i32 tile number.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/tiles/tile.h"

namespace zq {

inline constexpr int32_t kImageTileSize = 352;
inline constexpr int32_t kReferenceTileShortSize = 164;
inline constexpr int32_t kReferenceTileSize = 168;
inline constexpr int32_t kReferenceTileOldSize = 5276;
inline constexpr int32_t kReferenceTileOldRefsAt = 1180;
inline constexpr int32_t kVariantTileSize = 228;
inline constexpr int32_t kProxyTileSize = 160;
inline constexpr int32_t kTileRefSize = 12;
inline constexpr int32_t kTileRefOldSize = 16;
inline constexpr int32_t kTileMaxSide = 8192;

// The record size a type is written with (image 352, reference 168, variant 228, proxy 160);
// 0 for an unknown type.
int32_t tileRecordSize(int16_t type);

// Parses a record of size bytes (at least the type's size). False, with *reason set, when the
// record is cut short or a field is out of range: sides not positive multiples of 32 up to 8192,
// more than 16 variants or a current variant outside them, texts without their zero.
bool decodeTileRecord(const uint8_t* data, size_t size, _TILE& tile, const char** reason);

// Encodes the tile into size bytes (its own record bytes where it has them, else zeros).
void encodeTileRecord(const _TILE& tile, int32_t size, std::vector<uint8_t>& out);

// One cell reference of "[mtRefs]" (12 bytes; the third word asks for resolution when non-zero).
_TILEREF decodeTileRef(const uint8_t* data);
void encodeTileRef(const _TILEREF& ref, uint8_t* out);

}  // namespace zq
