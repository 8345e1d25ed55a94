// Fuzz target of the chunk-file reader (tile sets, graphics packs, meshes and save games are chunk
// files): the layout check, then a walk over every chunk reading its data as the loaders do.

#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/io/chunkfile.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace zq;

namespace {

constexpr size_t kMostRead = 65536;

// n bytes at the end of one block made once and never filled: a read that writes past n bytes
// runs into the block's end, where AddressSanitizer catches it as it would in a block of n.
uint8_t* readBuffer(size_t n)
{
    static const std::unique_ptr<uint8_t[]> block(new uint8_t[kMostRead]);
    return block.get() + (kMostRead - n);
}

// Reads at most what the file could hold: a damaged size must not make the walk itself slow.
void readData(CChunkFile& file, size_t fileSize)
{
    const int32_t size = file.getChunkDataSize();
    if (size <= 0)
        return;
    const size_t n = std::min({size_t(size), fileSize, kMostRead});
    file.readChunkData(int32_t(n), readBuffer(n));
    char text[64];
    file.seekChunkData(0);
    file.readChunkString(0, text, sizeof text);
    int32_t value = 0;
    file.seekChunkData(size / 2);
    file.readChunkLong(value);
}

// Depth first from the current chunk; the count bounds the walk over chunks that loop.
void walk(CChunkFile& file, size_t fileSize, int32_t depth, int32_t& budget)
{
    do {
        if (--budget < 0)
            return;
        readData(file, fileSize);
        if (depth < 32 && file.getHeader().firstChild != 0 && file.gotoSubChunk()) {
            walk(file, fileSize, depth + 1, budget);
            file.gotoParentChunk();
        }
    } while (file.gotoNextChunk());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    CChunkFile file;
    if (!file.openImage(std::vector<uint8_t>(data, data + size), "fuzz.chk"))
        return 0;
    // Loaders check the layout first, but navigation must stay inside the image either way.
    file.checkLayout();
    file.countChunks();
    file.findChunkPath("[meshes]", "body");
    int32_t budget = 4096;
    if (file.gotoFirstChunk())
        walk(file, size, 0, budget);
    return 0;
}
