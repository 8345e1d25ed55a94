#pragma once
// The whole data of a chunk file's current chunk, as the map's file readers take it.

#include <cstdint>
#include <vector>

#include "zqgen_lib/io/chunkfile.h"

namespace zq {

// False when the size or the data cannot be read.
inline bool readChunkBytes(CChunkFile& file, std::vector<uint8_t>& out)
{
    const int32_t size = file.getChunkDataSize();
    if (size < 0)
        return false;
    out.resize(size_t(size));
    return size == 0 || (file.seekChunkData(0) && file.readChunkData(size, out.data()));
}

}  // namespace zq
