// CTileSetWriter: ".tsn" files from tiles in memory.
#include "tools/tilesetwriter.h"

#include <algorithm>
#include <filesystem>

#include "gfx/sprites/tgachunk.h"
#include "map/tiles/tilerecord.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Adds a child chunk under the current chunk, fills it and steps back up, so consecutive calls
// make siblings. Empty data still gives a chunk, just without content. On a failure the chain
// stops where it is and the position is not restored, so the caller has to give up the whole file.
bool writeSub(CChunkFile& file, const char* name, const std::vector<uint8_t>& data)
{
    return file.addNamedSubChunk(name) && (data.empty() || file.writeChunkData(data.data(), int32_t(data.size()))) &&
           file.gotoParentChunk();
}

std::vector<uint8_t> words16(const std::vector<uint16_t>& values)
{
    // Two bytes per value, low byte first on any host: 0x0102 is stored as 02 01.
    std::vector<uint8_t> out(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        putLE16(out.data() + i * 2, values[i]);
    return out;
}

std::vector<uint8_t> words32(const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> out(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        putLE32(out.data() + i * 4, values[i]);
    return out;
}

// Lays the references out at a fixed stride; bytes of a slot that encodeTileRef does not write
// stay 0. With a stride of 16, the third reference starts at byte 32.
std::vector<uint8_t> refBytes(const _TILE& tile, int32_t stride)
{
    std::vector<uint8_t> out(tile.refs.size() * size_t(stride), 0);
    for (size_t i = 0; i < tile.refs.size(); ++i)
        encodeTileRef(tile.refs[i], out.data() + i * size_t(stride));
    return out;
}

// A null image leaves out "[tga]" but still writes the attributes. An image that cannot be encoded
// fails the tile.
bool writeImageSubs(CChunkFile& file, const _TILE& tile, const PUREGFX* image, const TileWriteForm& form)
{
    if (image) {
        std::vector<uint8_t> tga;
        if (!CTGAUtilityChunkFile::encodeUncompressed(image, tga) || !writeSub(file, "[tga]", tga))
            return false;
    }
    if (!writeSub(file, "[attribs]", words32(tile.attribs)))
        return false;
    return !form.withMinTileAttribs || writeSub(file, "[minTileAttribs]", words16(tile.minTileAttribs));
}

// All three sub-chunks are written even when their lists are empty. form.refSize sets only the
// spacing of the "[mtRefs]" entries.
bool writeReferenceSubs(CChunkFile& file, const _TILE& tile, const TileWriteForm& form)
{
    return writeSub(file, "[mtAttribs]", words16(tile.minTileAttribs)) &&
           writeSub(file, "[mtRefs]", refBytes(tile, form.refSize)) && writeSub(file, "[mtCircles]", tile.circles);
}

// The fixed record is the "[tile]" chunk's own data and the type's sub-chunks nest below it. Types
// other than image and reference consist of the record alone.
bool writeTile(CChunkFile& file, const _TILE& tile, const PUREGFX* image, const TileWriteForm& form)
{
    const int32_t size = form.recordSize > 0 ? form.recordSize : tileRecordSize(tile.type);
    std::vector<uint8_t> record;
    encodeTileRecord(tile, size, record);
    // In the old reference form the cell references lie inside the record itself, so the separate
    // sub-chunks are skipped further down.
    const bool old = tile.type == TILE_REFERENCE && size == kReferenceTileOldSize;
    if (old) {
        const std::vector<uint8_t> refs = refBytes(tile, kTileRefOldSize);
        const size_t room = record.size() - size_t(kReferenceTileOldRefsAt);
        // The shorter length bounds the copy, so it stops at the record's end; with fewer
        // references the remaining bytes keep what encodeTileRecord put there.
        std::copy_n(refs.begin(), std::min(room, refs.size()), record.begin() + kReferenceTileOldRefsAt);
    }
    if (!file.addNamedSubChunk("[tile]") || !file.writeChunkData(record.data(), int32_t(record.size())))
        return false;
    bool ok = true;
    if (tile.type == TILE_IMAGE)
        ok = writeImageSubs(file, tile, image, form);
    else if (tile.type == TILE_REFERENCE && !old)
        ok = writeReferenceSubs(file, tile, form);
    // Going back up lets the next "[tile]" become a sibling instead of a child of this one.
    return ok && file.gotoParentChunk();
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// Builds a group's chunk content. The older form is a 16-bit count and the 32-bit tile numbers:
// the single tile 7 gives 01 00 07 00 00 00. The newer form has 28 fixed bytes followed by two
// lists, each with a 32-bit count, so a group without tiles and sub-groups takes 36 bytes.
std::vector<uint8_t> groupData(const TileGroupSource& g)
{
    std::vector<uint8_t> out;
    if (g.olderForm) {
        put16(out, uint16_t(g.tileNumbers.size()));
        for (const int32_t n : g.tileNumbers)
            put32(out, uint32_t(n));
        return out;
    }
    put16(out, g.version);
    put32(out, uint32_t(g.id));
    put16(out, uint16_t(g.stored1));
    put16(out, uint16_t(g.stored2));
    // The two 32-bit values sit between the second and third 16-bit ones; the file order does not
    // follow the numbering of the fields.
    put32(out, uint32_t(g.stored5));
    put32(out, uint32_t(g.stored6));
    put16(out, uint16_t(g.stored3));
    put16(out, uint16_t(g.stored4));
    put16(out, uint16_t(g.flags));
    put32(out, uint32_t(g.parentId));
    put32(out, uint32_t(g.tileNumbers.size()));
    for (const int32_t n : g.tileNumbers)
        put32(out, uint32_t(n));
    put32(out, uint32_t(g.subGroupIds.size()));
    for (const int32_t id : g.subGroupIds)
        put32(out, uint32_t(id));
    return out;
}

// "[TileGroups]" holds only the count; the groups follow as chunks beside it, not inside it. After
// a failure the loop runs on but writes nothing more.
bool writeGroups(CChunkFile& file, const std::vector<TileGroupSource>& groups)
{
    std::vector<uint8_t> count;
    put16(count, uint16_t(groups.size()));
    bool ok = file.addNamedChunk("[TileGroups]") && file.writeChunkData(count.data(), int32_t(count.size()));
    for (const TileGroupSource& g : groups) {
        const std::vector<uint8_t> data = groupData(g);
        ok = ok && file.addNamedChunk(g.olderForm ? "[TileGroup]" : "[TileGroup.v]") &&
             file.writeChunkData(data.data(), int32_t(data.size()));
        // The extra byte takes in the terminating zero, so "ab" is stored as three bytes. A group
        // without a name gets no "[Name]" at all.
        if (ok && !g.name.empty())
            ok = writeSub(file, "[Name]", std::vector<uint8_t>(g.name.c_str(), g.name.c_str() + g.name.size() + 1));
    }
    return ok;
}

}  // namespace

// Replaces the group's pointers with tile numbers and group ids, so the result does not depend on
// the loaded group staying alive. Every tile and sub-group pointer in the lists must be set, as
// each is followed.
TileGroupSource tileGroupSource(const CTileGroup& group)
{
    TileGroupSource g;
    g.name = group.name.hasText() ? group.name.c_str() : "";
    g.olderForm = group.olderForm;
    g.id = group.id;
    g.stored1 = group.stored1;
    g.stored2 = group.stored2;
    g.stored3 = group.stored3;
    g.stored4 = group.stored4;
    g.stored5 = group.stored5;
    g.stored6 = group.stored6;
    g.flags = group.flags;
    // A group without a parent is marked by -1, which the file holds as FF FF FF FF.
    g.parentId = group.parent ? group.parent->id : -1;
    for (const _TILE* tile : group.tiles)
        g.tileNumbers.push_back(tile->number);
    for (const CTileGroup* sub : group.subGroups)
        g.subGroupIds.push_back(sub->id);
    return g;
}

namespace {

bool writeBones(CChunkFile& file, const std::vector<_TILEBONE>& bones)
{
    // A 32-bit count, then 12 bytes per bone: two bones take 28 bytes and the second starts at
    // byte 16.
    std::vector<uint8_t> data(4 + bones.size() * 12);
    putLE32(data.data(), uint32_t(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i) {
        uint8_t* at = data.data() + 4 + i * 12;
        putLE32(at, uint32_t(bones[i].tileA));
        putLE32(at + 4, uint32_t(bones[i].tileB));
        putLE16(at + 8, uint16_t(bones[i].slotA));
        putLE16(at + 10, uint16_t(bones[i].slotB));
    }
    return file.addNamedChunk("[Bones]") && file.writeChunkData(data.data(), int32_t(data.size()));
}

bool writeBoneVertexReferences(CChunkFile& file, const std::vector<_TILEBONEVERTEXREF>& refs)
{
    // Same layout idea as the bones, with the vertex id in front making 16 bytes per entry: two
    // entries take 36 bytes.
    std::vector<uint8_t> data(4 + refs.size() * 16);
    putLE32(data.data(), uint32_t(refs.size()));
    for (size_t i = 0; i < refs.size(); ++i) {
        uint8_t* at = data.data() + 4 + i * 16;
        putLE32(at, uint32_t(refs[i].vertexId));
        putLE32(at + 4, uint32_t(refs[i].tileA));
        putLE32(at + 8, uint32_t(refs[i].tileB));
        putLE16(at + 12, uint16_t(refs[i].slotA));
        putLE16(at + 14, uint16_t(refs[i].slotB));
    }
    return file.addNamedChunk("[BonesVertexReferences]") && file.writeChunkData(data.data(), int32_t(data.size()));
}

}  // namespace

// Copies the tile field by field, so a new _TILE field that should reach the file must be added
// here too. Of the image only the pointer is kept: it has to stay valid until the last write().
void CTileSetWriter::addTile(const _TILE& tile, const PUREGFX* image, TileWriteForm form)
{
    Entry entry{_TILE{}, image, form};
    _TILE& copy = entry.tile;
    copy.type = tile.type;
    copy.flags = tile.flags;
    copy.x = tile.x;
    copy.y = tile.y;
    copy.width = tile.width;
    copy.height = tile.height;
    copy.number = tile.number;
    copy.attach = tile.attach;
    copy.cells = tile.cells;
    copy.minTileAttribs = tile.minTileAttribs;
    copy.firstMinTile = tile.firstMinTile;
    copy.addedCount = tile.addedCount;
    copy.text1 = tile.text1;
    copy.text2 = tile.text2;
    copy.attribs = tile.attribs;
    copy.refs = tile.refs;
    copy.circles = tile.circles;
    copy.variantCount = tile.variantCount;
    copy.currentVariant = tile.currentVariant;
    copy.variants = tile.variants;
    copy.standsFor = tile.standsFor;
    copy.standsForCells = tile.standsForCells;
    copy.raw = tile.raw;
    m_entries.push_back(std::move(entry));
}

// Accepts either slash as the folder's end. "maps/a.tsn" gives "maps\backup.tsn", and a bare
// "a.tsn" gives ".\backup.tsn".
std::string tileSetBackupPath(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + kTileSetBackupName;
}

// Runs in a fixed order: backup, create, tiles, groups, bones, vertex references, close, optional
// cut. The entries are only read, so the same writer can write several files.
bool CTileSetWriter::write(const char* path) const
{
    m_error.clear();
    const std::string target = path ? path : "";
    const std::string backup = tileSetBackupPath(target);
    platform::FileInfo info;
    // A backup is made only of an existing plain file, and not when the target is the backup file
    // itself. It comes before the create step, so a failed copy returns with the target untouched.
    if (m_backup && platform::getFileInfo(target, info) && !info.isDirectory &&
        platform::resolvePath(target) != platform::resolvePath(backup) && !platform::copyFile(target, backup)) {
        m_error = "tile set '" + target + "': the backup '" + backup + "' cannot be written; the file stays as it was";
        return false;
    }
    CChunkFile file;
    // A null path was turned into an empty one above and is refused here.
    if (target.empty() || !file.open(target.c_str(), CChunkFile::kModeCreate)) {
        m_error = "tile set '" + target + "': cannot be created";
        return false;
    }
    // From here ok gates each step: after the first failure nothing more is written. "[TSTiles]"
    // is written even with no tiles, while the later sections appear only when they have entries.
    bool ok = file.addNamedChunk("[TSTiles]");
    for (const Entry& e : m_entries)
        ok = ok && writeTile(file, e.tile, e.image, e.form);
    if (ok && !m_groups.empty())
        ok = writeGroups(file, m_groups);
    if (ok && !m_bones.empty())
        ok = writeBones(file, m_bones);
    if (ok && !m_vertexRefs.empty())
        ok = writeBoneVertexReferences(file, m_vertexRefs);
    if (!ok) {
        m_error = "tile set '" + target + "': a write failed; the file stays as it was";
        file.discard();
        return false;
    }
    // Closing can fail too, so success is known only after it.
    if (!file.close()) {
        m_error = "tile set '" + target + "': " + file.getError();
        return false;
    }
    // The cut needs the finished, closed file. A negative m_cutAt means no cut, while 0 empties
    // the file.
    return m_cutAt < 0 || cutFile(path, m_cutAt);
}

bool cutFile(const char* path, int64_t bytes)
{
    std::error_code error;
    // The error_code overload reports a failure through the return value instead of throwing.
    std::filesystem::resize_file(platform::resolvePath(path), uint64_t(bytes), error);
    return !error;
}

}  // namespace zq
