// Tile file records: parsing and checking, and encoding for the writers.
#include "map/tiles/tilerecord.h"

#include <algorithm>
#include <cstring>

#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// The offsets follow from the slot table: 16 slots of 8 bytes run from 28 to 156, where the first
// 64-byte text begins, and 156 + 64 = 220 starts the second. Variant, proxy and reference records
// reuse the bytes from 156 on for their own fields.
constexpr size_t kAttachAt = 28;
constexpr size_t kText1At = 156;
constexpr size_t kText2At = 220;

int16_t get16(const uint8_t* d, size_t at)
{
    return static_cast<int16_t>(getLE16(d + at));
}

int32_t get32(const uint8_t* d, size_t at)
{
    return static_cast<int32_t>(getLE32(d + at));
}

// Takes an int32_t so that signed and unsigned 16-bit fields both fit, and keeps the low 16 bits.
// The vector must already reach past at + 2, because nothing here grows it.
void put16(std::vector<uint8_t>& d, size_t at, int32_t v)
{
    putLE16(d.data() + at, static_cast<uint16_t>(v));
}

void put32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    putLE32(d.data() + at, v);
}

// 32 and 8192 pass; 0, 48 and 8224 do not. The lower bound matters because cell counts and strides
// derived from the sides must not be zero.
bool validSide(int32_t side)
{
    return side > 0 && side <= kTileMaxSide && side % kTileCellSize == 0;
}

bool terminated(const std::array<char, kTileTextSize>& text)
{
    return std::find(text.begin(), text.end(), '\0') != text.end();
}

// Gives the decoder a one-line exit: it stores the reason if the caller wants one and yields
// false.
bool fail(const char** reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

}  // namespace

int32_t tileRecordSize(int16_t type)
{
    switch (type) {
    case TILE_IMAGE: return kImageTileSize;
    case TILE_REFERENCE: return kReferenceTileSize;
    case TILE_VARIANT: return kVariantTileSize;
    case TILE_PROXY: return kProxyTileSize;
    default: return 0;
    }
}

// Checks the size before any field beyond the type is read, then fills the common fields and those
// of the type. On failure the tile may be partly filled, so callers have to discard it.
bool decodeTileRecord(const uint8_t* d, size_t size, _TILE& tile, const char** reason)
{
    if (size < 2)
        return fail(reason, "record cut short");
    tile.type = get16(d, 0);
    // References are accepted from 164 bytes on, so the 164, 168 and 5276 byte forms all pass
    // here; readReferenceTile later picks the form by the exact size.
    const int32_t need = tile.type == TILE_REFERENCE ? kReferenceTileShortSize : tileRecordSize(tile.type);
    if (need == 0)
        return fail(reason, "unknown tile type");
    if (size < size_t(need))
        return fail(reason, "record cut short");
    // Keeps the record's own bytes so that encodeTileRecord can write back those that have no
    // field. An older 5276-byte reference keeps just its first 168.
    tile.raw.assign(d, d + std::min<size_t>(size, tile.type == TILE_REFERENCE ? kReferenceTileSize : size_t(need)));
    tile.flags = getLE32(d + 4);
    tile.x = get16(d, 8);
    tile.y = get16(d, 10);
    tile.width = get16(d, 12);
    tile.height = get16(d, 14);
    tile.number = get32(d, 24);
    for (int32_t i = 0; i < kTileAttachSlots; ++i) {
        const uint8_t* slot = d + kAttachAt + size_t(i) * 8;
        tile.attach[size_t(i)] = {get16(slot, 0), get16(slot, 2), getLE32(slot + 4)};
    }
    switch (tile.type) {
    case TILE_IMAGE:
    case TILE_REFERENCE:
        if (!validSide(tile.width) || !validSide(tile.height))
            return fail(reason, "width or height is not a positive multiple of 32 up to 8192");
        // The cell count is worked out from the sides instead of being read from offset 20, so
        // arrays sized by it always match the tile's dimensions.
        tile.cells = tile.columns() * tile.rows();
        if (tile.type == TILE_IMAGE) {
            tile.firstMinTile = getLE16(d + 16);
            tile.addedCount = getLE16(d + 18);
            std::memcpy(tile.text1.data(), d + kText1At, kTileTextSize);
            std::memcpy(tile.text2.data(), d + kText2At, kTileTextSize);
            // Without a zero inside the 64 bytes, code that treats a text as a C string would run
            // past the array.
            if (!terminated(tile.text1) || !terminated(tile.text2))
                return fail(reason, "text without its terminating zero");
        }
        return true;
    case TILE_VARIANT:
        tile.variantCount = get32(d, 156);
        tile.currentVariant = get32(d, 160);
        for (int32_t i = 0; i < kTileMaxVariants; ++i)
            tile.variants[size_t(i)] = get32(d, 164 + size_t(i) * 4);
        // An empty variant tile passes whatever its current index is, since the walks test
        // variantCount before they use it. With 3 variants the index must be 0, 1 or 2, and the
        // walks rely on that without checking again.
        if (tile.variantCount < 0 || tile.variantCount > kTileMaxVariants ||
            (tile.variantCount > 0 && (tile.currentVariant < 0 || tile.currentVariant >= tile.variantCount)))
            return fail(reason, "variant count or current variant out of range");
        return true;
    // Just proxies arrive here, because a type without a record size was refused above.
    default:
        tile.standsFor = get32(d, 16);
        tile.standsForCells = get32(d, 156);
        return true;
    }
}

// Lays the kept raw bytes down first and then overwrites the known fields, so bytes without a
// field survive a read and write. The size must cover the fields of the type, as the put helpers
// do not check the end of the buffer.
void encodeTileRecord(const _TILE& tile, int32_t size, std::vector<uint8_t>& out)
{
    out.assign(size_t(size), 0);
    std::copy_n(tile.raw.begin(), std::min(tile.raw.size(), out.size()), out.begin());
    put16(out, 0, tile.type);
    put32(out, 4, tile.flags);
    put16(out, 8, tile.x);
    put16(out, 10, tile.y);
    put16(out, 12, tile.width);
    put16(out, 14, tile.height);
    put32(out, 24, uint32_t(tile.number));
    for (int32_t i = 0; i < kTileAttachSlots; ++i) {
        const size_t at = kAttachAt + size_t(i) * 8;
        put16(out, at, tile.attach[size_t(i)].column);
        put16(out, at + 2, tile.attach[size_t(i)].row);
        put32(out, at + 4, tile.attach[size_t(i)].data);
    }
    switch (tile.type) {
    case TILE_IMAGE:
        put16(out, 16, tile.firstMinTile);
        put16(out, 18, tile.addedCount);
        put32(out, 20, uint32_t(tile.cells));
        std::memcpy(out.data() + kText1At, tile.text1.data(), kTileTextSize);
        std::memcpy(out.data() + kText2At, tile.text2.data(), kTileTextSize);
        put32(out, 284, 0);
        put32(out, 288, 0);
        break;
    case TILE_REFERENCE:
        put32(out, 20, uint32_t(tile.cells));
        // Clears the pointer slots at 156, 160 and 164. The bound drops the last one when a
        // 164-byte record is written.
        for (size_t at = 156; at + 4 <= std::min<size_t>(out.size(), kReferenceTileSize); at += 4)
            put32(out, at, 0);
        break;
    case TILE_VARIANT:
        put32(out, 156, uint32_t(tile.variantCount));
        put32(out, 160, uint32_t(tile.currentVariant));
        for (int32_t i = 0; i < kTileMaxVariants; ++i)
            put32(out, 164 + size_t(i) * 4, uint32_t(tile.variants[size_t(i)]));
        break;
    case TILE_PROXY:
        put32(out, 16, uint32_t(tile.standsFor));
        put32(out, 156, uint32_t(tile.standsForCells));
        break;
    default: break;
    }
}

// Reads 12 bytes, so it also serves the older 16-byte entries, whose last word is ignored. The
// tile pointer is not filled here; resolveReferences looks it up once the table is complete.
_TILEREF decodeTileRef(const uint8_t* data)
{
    _TILEREF ref;
    ref.tileNumber = static_cast<int32_t>(getLE32(data));
    ref.cell = static_cast<int32_t>(getLE32(data + 4));
    ref.resolve = getLE32(data + 8) != 0;
    return ref;
}

void encodeTileRef(const _TILEREF& ref, uint8_t* out)
{
    putLE32(out, uint32_t(ref.tileNumber));
    putLE32(out + 4, uint32_t(ref.cell));
    putLE32(out + 8, ref.resolve ? 1u : 0u);
}

}  // namespace zq
