// Writing sprite-list chunk files.
#include "gfx/sprites/spritelistwriter.h"

#include <cstdio>

#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {

namespace {

// Writes each list as a named sub-chunk and each frame below it, named by its index. The file's
// current chunk is shared state: adding a sub-chunk steps down and gotoParentChunk climbs back, so
// on success writeFrame and writeList end on the level where they began. The first failure ends
// the writing.
bool writeFrame(CChunkFile& file, const PUREGFX* frame, size_t index)
{
    char name[24];  // room for any size_t
    std::snprintf(name, sizeof name, "%zu", index);
    std::vector<uint8_t> record;
    const bool packed = (frame->usFlags & PGA_COMPRESSED) != 0;
    const bool encoded = packed ? CTGAUtilityChunkFile::encodeRaw(frame, record)
                                : CTGAUtilityChunkFile::encodeUncompressed(frame, record);
    return encoded && file.addNamedSubChunk(name) &&
           file.writeChunkData(record.data(), static_cast<int32_t>(record.size())) && file.gotoParentChunk();
}

bool writeList(CChunkFile& file, const SpriteListSource& list)
{
    if (!file.addNamedSubChunk(list.name.c_str()))
        return false;
    for (size_t i = 0; i < list.frames.size(); ++i)
        if (!writeFrame(file, list.frames[i], i))
            return false;
    return file.gotoParentChunk();
}

}  // namespace

bool writeSpriteListFile(const char* path, const std::vector<SpriteListSource>& lists)
{
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeCreate))
        return false;
    bool ok = file.addNamedChunk("[TGAs]");
    for (const SpriteListSource& list : lists)
        ok = ok && writeList(file, list);
    // close runs first in the expression, so the file is closed even after a failed write.
    return file.close() && ok;
}

}  // namespace zq
