#pragma once
// The whole data of a chunk file's current chunk, as the map's file readers take it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zqgen_lib/io/chunkfile.h"

namespace zq {

// False when the size or the data cannot be read. The data is read in pieces of at most 64 KiB,
// so a damaged size that reaches past the end of the file fails at the first piece beyond it
// instead of first allocating (and clearing) all it claims.
inline bool readChunkBytes(CChunkFile& file, std::vector<uint8_t>& out)
{
    out.clear();
    const int32_t size = file.getChunkDataSize();
    if (size < 0)
        return false;
    if (size == 0)
        return true;
    if (!file.seekChunkData(0))
        return false;
    constexpr int32_t kPiece = 65536;
    while (int32_t(out.size()) < size) {
        const int32_t piece = std::min(kPiece, size - int32_t(out.size()));
        const size_t at = out.size();
        out.resize(at + size_t(piece));
        if (!file.readChunkData(piece, out.data() + at))
            return false;
    }
    return true;
}

}  // namespace zq
