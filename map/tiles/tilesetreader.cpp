// Reading ".tsn" tile set files: "[TSTiles]" with one "[tile]" chunk per tile and the sub-chunks of
// image and reference tiles. A file cut short or damaged is refused whole before anything is
// replaced; within a whole file every size is checked against what the tile needs, and a damaged
// tile is skipped with a message naming the file and the tile number.
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "gfx/sprites/tgachunk.h"
#include "map/tiles/chunkdata.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tilerecord.h"
#include "map/tiles/tiles.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

using ChunkData = std::vector<uint8_t>;

// The data of the current chunk's sub-chunks by lower-case name (the first of each name).
std::map<std::string, ChunkData> readSubChunks(CChunkFile& file)
{
    // Names are stored in lower case, so lookups through sub must use lower-case names as well. A
    // sub-chunk that cannot be read is left out, and a later one of the same name can then take
    // its place.
    std::map<std::string, ChunkData> found;
    if (!file.gotoSubChunk())
        return found;
    const int32_t parent = file.getHeader().parent;
    do {
        std::string name = file.getHeader().name;
        for (char& c : name)
            c = char(tolower(static_cast<unsigned char>(c)));
        if (!found.count(name)) {
            ChunkData data;
            if (readChunkBytes(file, data))
                found.emplace(name, std::move(data));
        }
    } while (file.gotoNextChunk());
    // Goes back to the chunk it started from, so the caller's walk over sibling chunks can go on.
    file.gotoChunkAtPos(parent);
    return found;
}

// The pointer leads into the map and lasts only as long as the map does; the readers copy what
// they keep.
const ChunkData* sub(const std::map<std::string, ChunkData>& subs, const char* name)
{
    const auto it = subs.find(name);
    return it == subs.end() ? nullptr : &it->second;
}

// What one reading pass shares. A null store means pictures are not decoded or cut, only the tile
// data is read.
struct TileReadContext {
    const char* path;
    CTiles& tiles;
    CMinTiles* store;
    bool stripAttribBits;
};

// Returns false so that a reader can log and give up in one statement; readTile then drops the
// tile and the pass goes on with the next one.
bool skipTile(const TileReadContext& ctx, int32_t number, const char* reason)
{
    logError("%s: tile %d skipped: %s", ctx.path, number, reason);
    return false;
}

// Sizes every array from the tile's sides and compares each sub-chunk with that size before
// reading it. Missing sub-chunks are no error: attributes stay 0, and codes get their defaults.
bool readImageTile(const TileReadContext& ctx, const std::map<std::string, ChunkData>& subs, _TILE& tile)
{
    // One word per 16 x 16 quarter: a 64 x 32 tile has 4 x 2 = 8 words, so its "[attribs]" must
    // hold 32 bytes, while its two cells need 4 bytes of codes.
    const size_t quarters = size_t(tile.width / 16) * size_t(tile.height / 16);
    tile.attribs.assign(quarters, 0);
    if (const ChunkData* attribs = sub(subs, "[attribs]")) {
        if (attribs->size() != quarters * 4)
            return skipTile(ctx, tile.number, "\"[attribs]\" does not fit the tile");
        for (size_t i = 0; i < quarters; ++i) {
            tile.attribs[i] = getLE32(attribs->data() + i * 4);
            // Clears bits 12 and 13, which only the store-only reader asks for.
            if (ctx.stripAttribBits)
                tile.attribs[i] &= ~0x3000u;
        }
    }
    tile.minTileAttribs.assign(size_t(tile.cells), 0);
    tile.minTileNumbers.assign(size_t(tile.cells), kNoMinTile);
    const ChunkData* codes = sub(subs, "[mintileattribs]");
    if (codes && codes->size() != size_t(tile.cells) * 2)
        return skipTile(ctx, tile.number, "\"[minTileAttribs]\" does not fit the tile");
    // The picture is decoded before the codes are set, because setting default codes calls the
    // table's store, when it has one, to cut each cell.
    if (ctx.store) {
        if (const ChunkData* tga = sub(subs, "[tga]")) {
            tile.image.reset(pureGfx_alloc());
            CTGAUtilityChunkFile reader;
            const bool read = reader.decodeRecord(tga->data(), tga->size(), tile.image.get(), ctx.path);
            const PUREGFX* image = tile.image.get();
            // The tests after the first rely on a successful decode. The sides must match the
            // record, since cells are counted from the record and not from the picture.
            if (!read || image->sBpp != 2 || (image->usFlags & PGA_COMPRESSED) || image->sWidth != tile.width ||
                image->sHeight != tile.height)
                return skipTile(ctx, tile.number, "\"[tga]\" is not a 16-bit image of the tile's size");
        }
    }
    if (codes) {
        for (int32_t i = 0; i < tile.cells; ++i)
            tile.minTileAttribs[size_t(i)] = getLE16(codes->data() + size_t(i) * 2);
    } else {
        ctx.tiles.setDefaultMinTileCodes(tile);
    }
    return true;
}

// Handles two layouts: the older record carries its references inside itself, the newer ones have
// them in sub-chunks. Only numbers are read here; the pointers follow in resolveReferences.
bool readReferenceTile(const TileReadContext& ctx, const ChunkData& record,
                       const std::map<std::string, ChunkData>& subs, _TILE& tile)
{
    const size_t cells = size_t(tile.cells);
    tile.refs.assign(cells, _TILEREF{});
    tile.minTileAttribs.assign(cells, 0);
    // One byte for every two cells plus one, so 8 cells need 5 bytes, and "[mtCircles]" must have
    // exactly that size.
    tile.circles.assign(cells / 2 + 1, 0);
    if (record.size() == size_t(kReferenceTileOldSize)) {
        // The space from 1180 to 5276 holds 4096 / 16 = 256 references, so a tile of 512 x 512
        // just fits and a larger one is skipped.
        if (size_t(kReferenceTileOldRefsAt) + cells * kTileRefOldSize > record.size())
            return skipTile(ctx, tile.number, "too many cells for the older record");
        for (size_t i = 0; i < cells; ++i)
            tile.refs[i] = decodeTileRef(record.data() + kReferenceTileOldRefsAt + i * kTileRefOldSize);
        return true;
    }
    if (record.size() != size_t(kReferenceTileShortSize) && record.size() != size_t(kReferenceTileSize))
        return skipTile(ctx, tile.number, "reference record of unknown size");
    if (const ChunkData* circles = sub(subs, "[mtcircles]")) {
        if (circles->size() != tile.circles.size())
            return skipTile(ctx, tile.number, "\"[mtCircles]\" does not fit the tile");
        tile.circles = *circles;
    }
    if (const ChunkData* refs = sub(subs, "[mtrefs]")) {
        // The entry size is told from the chunk size alone. That is unambiguous because a decoded
        // tile has at least one cell: 4 cells give 64 bytes in the older form and 48 in the newer.
        size_t stride = 0;
        if (refs->size() == cells * kTileRefOldSize)
            stride = kTileRefOldSize;
        else if (refs->size() == cells * kTileRefSize)
            stride = kTileRefSize;
        else
            return skipTile(ctx, tile.number, "\"[mtRefs]\" does not fit the tile");
        for (size_t i = 0; i < cells; ++i)
            tile.refs[i] = decodeTileRef(refs->data() + i * stride);
    }
    return true;
}

// Reads the current "[tile]" chunk; null when the tile is skipped.
std::unique_ptr<_TILE> readTile(const TileReadContext& ctx, CChunkFile& file)
{
    ChunkData record;
    auto tile = std::make_unique<_TILE>();
    const char* reason = "record cannot be read";
    if (!readChunkBytes(file, record) || !decodeTileRecord(record.data(), record.size(), *tile, &reason)) {
        // The number is taken from the raw bytes because decoding may have failed before it
        // reached that field. A record too short to hold it is reported as -1.
        const int32_t number = record.size() >= 28 ? int32_t(getLE32(record.data() + 24)) : -1;
        skipTile(ctx, number, reason);
        return nullptr;
    }
    bool ok = true;
    // Only image and reference tiles have sub-chunks to read; variants and proxies are complete in
    // their record.
    if (tile->type == TILE_IMAGE)
        ok = readImageTile(ctx, readSubChunks(file), *tile);
    else if (tile->type == TILE_REFERENCE)
        ok = readReferenceTile(ctx, record, readSubChunks(file), *tile);
    return ok ? std::move(tile) : nullptr;
}

// Cuts an image tile into the store and drops its image; cells kept empty lose 0x0200.
void finishImageTile(const TileReadContext& ctx, _TILE& tile)
{
    // The cut needs the picture, so it comes before the reset. The flags are cleaned last, on the
    // attributes as the cut leaves them.
    if (ctx.store)
        ctx.store->cutTile(tile);
    tile.image.reset();
    for (uint16_t& attr : tile.minTileAttribs) {
        if (attr & MINTILE_EMPTY)
            attr &= uint16_t(~MINTILE_NOPIXELS);
    }
}

// Opens the file whole and finds its tiles chunk; false with the problem when it cannot serve.
bool openTileSet(CChunkFile& file, const char* path, std::string& problem)
{
    if (!openWholeChunkFile(file, path, "tile set file", problem))
        return false;
    if (file.findChunkPath("[TSTiles]"))
        return true;
    problem = "not a tile set file: the chunk \"[TSTiles]\" is missing";
    return false;
}

void readTileSet(const TileReadContext& ctx, CChunkFile& file)
{
    // An empty tiles chunk is logged but does not refuse the file: the caller still succeeds, with
    // no tiles.
    if (!file.findChunkPath("[TSTiles]") || !file.gotoSubChunk()) {
        logError("%s: no tiles: \"[TSTiles]\" is empty", ctx.path);
        return;
    }
    int32_t highest = 0;
    do {
        // In this loop continue jumps to the gotoNextChunk condition, so other chunks and skipped
        // tiles still move the walk forward.
        if (strcasecmp(file.getHeader().name, "[tile]") != 0)
            continue;
        const int32_t at = file.getChunkPos();
        std::unique_ptr<_TILE> tile = readTile(ctx, file);
        // Reading a tile may move the position into its sub-chunks; going back makes gotoNextChunk
        // find the next sibling.
        file.gotoChunkAtPos(at);
        if (!tile)
            continue;
        if (tile->type == TILE_IMAGE)
            finishImageTile(ctx, *tile);
        highest = std::max(highest, tile->number);
        ctx.tiles.add(std::move(tile));
    } while (file.gotoNextChunk());
    // Replaces the count that add kept, since tiles bring their own numbers: after tiles 3, 9 and
    // 5 the next is 10. Skipped tiles do not count.
    ctx.tiles.nextNumber = highest + 1;
}

bool refuse(const std::string& why, std::string* problem)
{
    if (problem)
        *problem = why;
    return false;
}

}  // namespace

// Order matters: the file is checked before anything is dropped, the old tiles are released while
// m_store is still the store they were cut into, and only then is the new store set and emptied.
// References are resolved last, over the full table.
bool CTiles::load(const char* path, CMinTiles* store, std::string* problem)
{
    CChunkFile file;
    std::string why;
    if (!openTileSet(file, path, why))
        return refuse(why, problem);
    clear();
    m_store = store;
    if (store)
        store->clear();
    readTileSet({path, *this, store, false}, file);
    resolveReferences();
    return true;
}

bool loadMinTilesFromTileSet(CMinTiles& store, const char* path)
{
    CChunkFile file;
    std::string why;
    if (!openTileSet(file, path, why))
        return false;
    // A throwaway table for the reader to fill. References are not resolved, as only image tiles
    // put anything into the store.
    CTiles scratch;
    store.clear();
    readTileSet({path, scratch, &store, true}, file);
    // The min-tiles stay in the store; the tiles themselves are dropped without releasing them.
    scratch.setStore(nullptr);
    return true;
}

}  // namespace zq
