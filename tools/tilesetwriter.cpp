// CTileSetWriter: ".tsn" files from tiles in memory.
#include "tools/tilesetwriter.h"

#include <algorithm>
#include <filesystem>

#include "gfx/tgachunk.h"
#include "map/tilerecord.h"
#include "platform/path.h"
#include "zqgen_lib/chunkfile.h"
#include "zqgen_lib/littleendian.h"

namespace zq {

namespace {

bool writeSub(CChunkFile& file, const char* name, const std::vector<uint8_t>& data)
{
    return file.addNamedSubChunk(name) && (data.empty() || file.writeChunkData(data.data(), int32_t(data.size()))) &&
           file.gotoParentChunk();
}

std::vector<uint8_t> words16(const std::vector<uint16_t>& values)
{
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

std::vector<uint8_t> refBytes(const _TILE& tile, int32_t stride)
{
    std::vector<uint8_t> out(tile.refs.size() * size_t(stride), 0);
    for (size_t i = 0; i < tile.refs.size(); ++i)
        encodeTileRef(tile.refs[i], out.data() + i * size_t(stride));
    return out;
}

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

bool writeReferenceSubs(CChunkFile& file, const _TILE& tile, const TileWriteForm& form)
{
    return writeSub(file, "[mtAttribs]", words16(tile.minTileAttribs)) &&
           writeSub(file, "[mtRefs]", refBytes(tile, form.refSize)) && writeSub(file, "[mtCircles]", tile.circles);
}

bool writeTile(CChunkFile& file, const _TILE& tile, const PUREGFX* image, const TileWriteForm& form)
{
    const int32_t size = form.recordSize > 0 ? form.recordSize : tileRecordSize(tile.type);
    std::vector<uint8_t> record;
    encodeTileRecord(tile, size, record);
    const bool old = tile.type == TILE_REFERENCE && size == kReferenceTileOldSize;
    if (old) {
        const std::vector<uint8_t> refs = refBytes(tile, kTileRefOldSize);
        const size_t room = record.size() - size_t(kReferenceTileOldRefsAt);
        std::copy_n(refs.begin(), std::min(room, refs.size()), record.begin() + kReferenceTileOldRefsAt);
    }
    if (!file.addNamedSubChunk("[tile]") || !file.writeChunkData(record.data(), int32_t(record.size())))
        return false;
    bool ok = true;
    if (tile.type == TILE_IMAGE)
        ok = writeImageSubs(file, tile, image, form);
    else if (tile.type == TILE_REFERENCE && !old)
        ok = writeReferenceSubs(file, tile, form);
    return ok && file.gotoParentChunk();
}

}  // namespace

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

bool CTileSetWriter::write(const char* path) const
{
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeCreate))
        return false;
    bool ok = file.addNamedChunk("[TSTiles]");
    for (const Entry& e : m_entries)
        ok = ok && writeTile(file, e.tile, e.image, e.form);
    if (ok && !m_groups.empty())
        ok = file.addNamedChunk("[TileGroups]") && file.writeChunkData(m_groups.data(), int32_t(m_groups.size()));
    ok = file.close() && ok;
    return ok && (m_cutAt < 0 || cutFile(path, m_cutAt));
}

bool cutFile(const char* path, int64_t bytes)
{
    std::error_code error;
    std::filesystem::resize_file(platform::resolvePath(path), uint64_t(bytes), error);
    return !error;
}

}  // namespace zq
