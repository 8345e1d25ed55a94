// CMinTiles: cutting, refreshing and releasing min-tiles, their 4444 conversion and average colours.
#include "map/tiles/mintiles.h"

#include <algorithm>
#include <cstring>

#include "gfx/sprites/puregfx.h"
#include "map/tiles/tile.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/message.h"

namespace zq {

CMinTiles::CacheForget CMinTiles::s_cacheForget = nullptr;
int32_t CMinTiles::s_displayFormat = -1;

namespace {

constexpr int32_t kQuarter = 16;

// The index in the attribute grid of quarter (dx, dy) of a cell.
size_t quarterIndex(const _TILE& tile, int32_t index, int32_t dx, int32_t dy)
{
    const int32_t columns = tile.columns();
    // The grid holds two quarters per cell in each direction. In a tile 64 pixels wide (2 columns,
    // 4 words a row), cell 3 starts at quarter (2, 2), and its quarter (1, 0) is word 2 * 4 + 3 =
    // 11.
    const int32_t qx = index % columns * 2, qy = index / columns * 2;
    return size_t(qy + dy) * size_t(tile.width / kQuarter) + size_t(qx + dx);
}

// The four quarter attribute words of a cell, row-major; 0 for words the grid does not hold.
void cellQuarters(const _TILE& tile, int32_t index, uint32_t out[2][2])
{
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            const size_t i = quarterIndex(tile, index, dx, dy);
            out[dy][dx] = i < tile.attribs.size() ? tile.attribs[i] : 0;
        }
    }
}

bool anyQuarter(const uint32_t q[2][2])
{
    return (q[0][0] | q[0][1] | q[1][0] | q[1][1]) != 0;
}

// The 32 x 32 block of a cell in the tile's image; all 0 without an image that fits the tile.
void cellPixels(const _TILE& tile, int32_t index, uint16_t* out)
{
    std::fill(out, out + _MINTILE::kPixels, uint16_t(0));
    const PUREGFX* image = tile.image.get();
    // The copy below steps through the image by the tile's width and reads 16-bit pixels, so an
    // image of another size or depth would be read at wrong places.
    if (!image || !image->pData || image->sBpp != 2 || image->sWidth != tile.width || image->sHeight != tile.height)
        return;
    const auto* pixels = reinterpret_cast<const uint16_t*>(image->pData);
    const int32_t columns = tile.columns();
    // Cell 5 of a tile 96 pixels wide is in column 2 of row 1, so its block starts at x 64, y 32.
    const int32_t x0 = index % columns * kTileCellSize, y0 = index / columns * kTileCellSize;
    for (int32_t row = 0; row < kTileCellSize; ++row)
        std::memcpy(out + row * kTileCellSize, pixels + size_t(y0 + row) * tile.width + x0, kTileCellSize * 2);
}

// The alpha-key pass of 1-5-5-5 pixels and the opaque test of the others.
void markOpacity(_MINTILE& entry)
{
    if (entry.usFlags & MINTILE_1555) {
        bool replaced = false, transparent = false;
        for (uint16_t& p : entry.pixels) {
            // A non-zero pixel with its alpha bit clear becomes the key value 0x7FFF. A pixel that
            // already is 0x7FFF also passes this test, so it sets MINTILE_KEYCHANGED although its
            // value stays the same.
            if (p != 0 && !(p & 0x8000)) {
                p = 0x7FFF;
                replaced = true;
            }
            // Both 0 and the key count as see-through, and one such pixel is enough to make the
            // entry not opaque.
            transparent |= p == 0 || p == 0x7FFF;
        }
        if (replaced)
            entry.usFlags |= MINTILE_KEYCHANGED;
        entry.usFlags = transparent ? uint16_t(entry.usFlags & ~MINTILE_OPAQUE) : uint16_t(entry.usFlags | MINTILE_OPAQUE);
        return;
    }
    // Here opaque means that the top four bits of every pixel are set. For entries that cutMinTile
    // goes on to convert for the display, this result is overridden there.
    const bool opaque = std::all_of(std::begin(entry.pixels), std::end(entry.pixels),
                                    [](uint16_t p) { return (p & 0xF000) == 0xF000; });
    entry.usFlags = opaque ? uint16_t(entry.usFlags | MINTILE_OPAQUE) : uint16_t(entry.usFlags & ~MINTILE_OPAQUE);
}

// A sprite descriptor over an entry's pixels, for the graphics engine's conversions.
template <typename Op>
void withPixelSprite(_MINTILE& entry, uint16_t format, Op op)
{
    // The sprite points straight at the entry's own array, so op changes the entry in place. The
    // array belongs to the entry, which is why the sprite is deleted with false.
    PUREGFX* sprite = pureGfx_new(2, _MINTILE::kSize, _MINTILE::kSize, reinterpret_cast<uint8_t*>(entry.pixels));
    sprite->usFlags = uint16_t(PGA_FORMAT16BIT | format);
    op(sprite);
    pureGfx_delete(sprite, false);
}

// Runs last, once the code and the opacity are settled: an entry carrying the empty code becomes
// empty, and an empty entry can't stay opaque.
void finishFlags(_MINTILE& entry)
{
    if ((entry.usFlags & MINTILE_CODEMASK) == kMinTileEmptyCode)
        entry.usFlags |= MINTILE_EMPTY;
    if (entry.usFlags & MINTILE_EMPTY)
        entry.usFlags &= uint16_t(~MINTILE_OPAQUE);
}

}  // namespace

void CMinTiles::forget(const _MINTILE* tile)
{
    if (s_cacheForget && tile)
        s_cacheForget(tile);
}

void CMinTiles::freeEntry(int32_t index)
{
    if (index < 0 || size_t(index) >= m_entries.size() || !m_entries[size_t(index)])
        return;
    // The cache hook has to see the entry while the pointer is still valid, so it runs before the
    // reset. The slot itself remains as null, which keeps the numbers of later entries unchanged.
    forget(m_entries[size_t(index)].get());
    m_entries[size_t(index)].reset();
}

void CMinTiles::clear()
{
    // Entries go one by one through freeEntry so that each is reported to the cache hook; clearing
    // the vector alone would skip that.
    for (int32_t i = 0; i < int32_t(m_entries.size()); ++i)
        freeEntry(i);
    m_entries.clear();
    count = 0;
}

void CMinTiles::copyFrom(const CMinTiles& other)
{
    // Without this check, clearing would destroy the source before it is copied.
    if (&other == this)
        return;
    clear();
    m_entries.resize(other.m_entries.size());
    for (size_t i = 0; i < other.m_entries.size(); ++i) {
        const _MINTILE* from = other.m_entries[i].get();
        // Empty slots stay empty at the same index, so min-tile numbers mean the same in both
        // stores.
        if (!from)
            continue;
        auto made = std::make_unique<_MINTILE>();
        made->lReserved = from->lReserved;
        made->usFlags = from->usFlags;
        std::memcpy(made->attribs, from->attribs, sizeof made->attribs);
        std::memcpy(made->pixels, from->pixels, sizeof made->pixels);
        m_entries[i] = std::move(made);
    }
    base = other.base;
    count = other.count;
}

_MINTILE* CMinTiles::entry(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return nullptr;
    return m_entries[size_t(index)].get();
}

// Cuts one cell into a store entry, or with refreshOnly updates just the attributes and flags of
// the entry it already has. A cell outside the tile or its vectors, or a tile that isn't an image,
// is ignored.
void CMinTiles::cutMinTile(_TILE& tile, int32_t index, bool refreshOnly)
{
    if (tile.type != TILE_IMAGE || index < 0 || index >= tile.cells || size_t(index) >= tile.minTileAttribs.size() ||
        size_t(index) >= tile.minTileNumbers.size())
        return;
    // These are references into the tile, so assigning to attr or number below updates the tile's
    // own record of the cell.
    uint16_t& attr = tile.minTileAttribs[size_t(index)];
    uint16_t& number = tile.minTileNumbers[size_t(index)];
    uint32_t quarters[2][2];
    cellQuarters(tile, index, quarters);

    if (refreshOnly) {
        // A refresh needs an existing entry and leaves its pixels alone. Its flags are rebuilt
        // from the tile's word, with MINTILE_HASATTRIBS taken from the current quarter words.
        _MINTILE* old = number == kNoMinTile ? nullptr : entry(number);
        if (!old)
            return;
        std::memcpy(old->attribs, quarters, sizeof quarters);
        old->usFlags = uint16_t((attr & ~MINTILE_HASATTRIBS) | (anyQuarter(quarters) ? MINTILE_HASATTRIBS : 0));
        finishFlags(*old);
        return;
    }

    auto made = std::make_unique<_MINTILE>();
    cellPixels(tile, index, made->pixels);
    // Emptiness is judged on the pixels as cut, before markOpacity can rewrite any of them.
    const bool empty = std::all_of(std::begin(made->pixels), std::end(made->pixels), [](uint16_t p) { return p == 0; });
    attr = empty ? uint16_t(attr | MINTILE_EMPTY) : uint16_t(attr & ~MINTILE_EMPTY);
    attr = anyQuarter(quarters) ? uint16_t(attr | MINTILE_HASATTRIBS) : uint16_t(attr & ~MINTILE_HASATTRIBS);
    // Only a cell with neither pixels nor quarter attributes does without an entry. A blank cell
    // with one non-zero quarter still gets one, because the entry carries the attributes.
    if ((attr & (MINTILE_EMPTY | MINTILE_HASATTRIBS)) == MINTILE_EMPTY) {
        if (number != kNoMinTile)
            freeEntry(number);
        number = kNoMinTile;
        return;
    }

    made->usFlags = attr;
    if (made->usFlags & (MINTILE_NOPIXELS | MINTILE_EMPTY))
        std::fill(std::begin(made->pixels), std::end(made->pixels), uint16_t(0));
    else
        markOpacity(*made);
    std::memcpy(made->attribs, quarters, sizeof quarters);
    // This bit goes to the entry alone; the tile's attribute word was copied beforehand and
    // doesn't get it.
    if (tile.flags & TILEF_RECOMPUTECODES)
        made->usFlags |= MINTILE_SPECIALCODE;

    // The unique_ptr is moved into the store below, so the raw pointer is kept for the final
    // steps. The entry stays where it is on the heap even if the vector grows.
    _MINTILE* placed = made.get();
    // A cell cut again keeps its number, so map cells that refer to it remain valid. The old entry
    // goes through freeEntry first so that the cache drops it.
    if (number != kNoMinTile && number < count) {
        freeEntry(number);
        m_entries[number] = std::move(made);
    } else {
        // Numbers stop below 0xFFFF, the mark of a cell without a min-tile.
        if (count >= int32_t(kNoMinTile)) {
            number = kNoMinTile;
            return;
        }
        // The vector's size and count move together, so the new index equals the old count. The
        // highest number given out is 0xFFFE.
        m_entries.push_back(std::move(made));
        number = static_cast<uint16_t>(count++);
        ++tile.addedCount;
    }

    // Pixels in neither alpha format are treated as opaque and converted from 0555 to the
    // display's format. Empty and pixel-less entries hold only zeros and are skipped.
    if (!(placed->usFlags & (MINTILE_1555 | MINTILE_EMPTY | MINTILE_NOPIXELS | MINTILE_4444))) {
        placed->usFlags |= MINTILE_OPAQUE;
        withPixelSprite(*placed, PGA_FORMAT0555, [](PUREGFX* s) { pureGfx_convertToDisplay(s, s_displayFormat); });
    }
    // Must come after MINTILE_OPAQUE is set above, since an entry with the empty code has to lose
    // it again.
    finishFlags(*placed);
}

void CMinTiles::cutTile(_TILE& tile)
{
    if (tile.type != TILE_IMAGE)
        return;
    tile.firstMinTile = static_cast<uint16_t>(count);
    // Counts only numbers appended by this cut; cells that reuse their old number don't add to it.
    tile.addedCount = 0;
    for (int32_t i = 0; i < tile.cells; ++i)
        cutMinTile(tile, i, false);
}

void CMinTiles::releaseMinTile(_TILE& tile, int32_t index)
{
    if (index < 0 || index >= tile.cells || size_t(index) >= tile.minTileAttribs.size())
        return;
    // The opaque bit is dropped for reference tiles as well, because tiledrawing.cpp draws their
    // opacity marker from this word.
    tile.minTileAttribs[size_t(index)] &= uint16_t(~MINTILE_OPAQUE);
    if (tile.type == TILE_REFERENCE) {
        if (size_t(index) < tile.refs.size())
            tile.refs[size_t(index)] = _TILEREF{};
        return;
    }
    if (tile.type != TILE_IMAGE || size_t(index) >= tile.minTileNumbers.size())
        return;
    // While the image is still loaded, the cell's block is zeroed in it too, so a later cut finds
    // no pixels there.
    if (uint16_t* block = getDataPtr(tile, index)) {
        for (int32_t row = 0; row < kTileCellSize; ++row)
            std::memset(block + size_t(row) * tile.width, 0, kTileCellSize * 2);
    }
    uint16_t& number = tile.minTileNumbers[size_t(index)];
    if (count <= 0 || number == kNoMinTile || !entry(number))
        return;
    // Freeing leaves count as it is, since lowering it would make the next appended number
    // disagree with its slot.
    freeEntry(number);
    number = kNoMinTile;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            // The quarter words are cleared in the tile because non-zero ones would make the next
            // cut create an entry for the blank cell.
            const size_t i = quarterIndex(tile, index, dx, dy);
            if (i < tile.attribs.size())
                tile.attribs[i] = 0;
        }
    }
}

uint16_t* CMinTiles::getDataPtr(_TILE& tile, int32_t index)
{
    PUREGFX* image = tile.image.get();
    // Checked before the index, so a tile without an image returns null without raising the error
    // box.
    if (tile.type != TILE_IMAGE || !image || !image->pData)
        return nullptr;
    if (index < 0 || index >= tile.cells) {
        errorBox("CMinTiles::getDataPtr: sMinTileNr out of range: %d", index);
        return nullptr;
    }
    const int32_t columns = tile.columns();
    auto* pixels = reinterpret_cast<uint16_t*>(image->pData);
    // Whole rows of cells are skipped first, then columns: cell 3 of a tile 64 pixels wide starts
    // at pixel 1 * 32 * 64 + 32 = 2080.
    return pixels + size_t(index / columns) * kTileCellSize * tile.width + size_t(index % columns) * kTileCellSize;
}

void CMinTiles::convertTo4444()
{
    for (auto& e : m_entries) {
        if (!e || !(e->usFlags & MINTILE_1555))
            continue;
        withPixelSprite(*e, PGA_FORMAT1555, [](PUREGFX* s) { pureGfx_convert1555to4444(s); });
        // The format flag must change together with the pixels; otherwise a second call would
        // convert them again and the colour average would misread them.
        e->usFlags = uint16_t((e->usFlags & ~MINTILE_1555) | MINTILE_4444);
    }
}

void CMinTiles::check4444()
{
    for (auto& e : m_entries) {
        if (e && (e->usFlags & MINTILE_4444))
            withPixelSprite(*e, PGA_FORMAT4444, [](PUREGFX* s) { pureGfx_check4444(s); });
    }
}

// Sums the channels in the entry's own pixel format and divides by all 1024 pixels. A null or
// empty entry gives 0.
uint32_t minTileAverageColour(const _MINTILE* tile)
{
    if (!tile || (tile->usFlags & MINTILE_EMPTY))
        return 0;
    if (tile->usFlags & MINTILE_NOPIXELS)
        return 0x40000000;
    const uint16_t kind = tile->usFlags & (MINTILE_1555 | MINTILE_4444);
    if (kind == (MINTILE_1555 | MINTILE_4444))
        return 0;
    const PixelLayout16& layout = g_pixelLayout16;
    int64_t zeros = 0, a = 0, r = 0, g = 0, b = 0;
    for (const uint16_t p : tile->pixels) {
        // Zero pixels add nothing to the sums and are only counted, to lower the alpha further
        // below.
        if (p == 0) {
            ++zeros;
        } else if (kind == 0) {
            a += 255;
            r += ((p & layout.redMask) >> layout.redShift) * 8;
            g += ((p & layout.greenMask) >> layout.greenShift) * 8;
            b += (p & layout.blueMask) * 8;
        } else if (kind == MINTILE_4444) {
            a += (p >> 12) * 16;
            r += ((p >> 8) & 15) * 16;
            g += ((p >> 4) & 15) * 16;
            b += (p & 15) * 16;
        } else if (p == 0x7FFF) {
            // The key pixel adds a little alpha but no colour; read as 1-5-5-5 it would count as
            // white.
            a += 64;
        } else {
            // Alpha has one bit here, so a pixel counts as 255 or as 64. Five-bit channels are
            // scaled by 8, giving at most 248, which fits a byte.
            a += (p & 0x8000) ? 255 : 64;
            r += ((p >> 10) & 31) * 8;
            g += ((p >> 5) & 31) * 8;
            b += (p & 31) * 8;
        }
    }
    // Zeros lower the alpha twice, through this share and through the division by all pixels. With
    // 512 zeros and 512 opaque pixels the share is 1 - 512 / 1536, about 0.67, and the alpha ends
    // near 85 rather than 127. The denominator can't be zero because the pixel count is always
    // added.
    const double share = 1.0 - double(zeros) / double(zeros + _MINTILE::kPixels);
    const int64_t alpha = int64_t(share * double(a)) / _MINTILE::kPixels;
    return uint32_t(alpha) << 24 | uint32_t(r / _MINTILE::kPixels) << 16 | uint32_t(g / _MINTILE::kPixels) << 8 |
           uint32_t(b / _MINTILE::kPixels);
}

void CMinTiles::computeAverageColours(std::vector<uint32_t>& table) const
{
    if (base < 0 || count <= 0)
        return;
    // The table is only ever enlarged, so values outside this store's range survive. Base 100 and
    // count 3 need 103 elements and write 100 to 102; released slots get 0.
    if (table.size() < size_t(base + count))
        table.resize(size_t(base + count), 0);
    for (int32_t i = 0; i < count; ++i)
        table[size_t(base + i)] = minTileAverageColour(entry(i));
}

}  // namespace zq
