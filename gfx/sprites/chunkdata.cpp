// Chunk data sizes checked against what the file holds.
#include "gfx/sprites/chunkdata.h"

#include "zqgen_lib/io/chunkfile.h"

namespace zq {

int32_t presentChunkDataSize(CChunkFile& file)
{
    const int32_t size = file.getChunkDataSize();
    if (size <= 0)
        return size == 0 ? 0 : -1;
    uint8_t last = 0;
    const bool present = file.seekChunkData(size - 1) && file.readChunkUChar(last);
    file.seekChunkData(0);
    return present ? size : -1;
}

}  // namespace zq
