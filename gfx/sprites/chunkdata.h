#pragma once
// The data size of a chunk of a mod file, trusted only when the data is really in the file: a
// damaged header may declare more than the file holds, and readers size their buffers by it.

#include <cstdint>

namespace zq {

class CChunkFile;

// The current chunk's data size when its last byte can be read, 0 for an empty chunk, -1 when
// the file ends before the declared data does. Leaves the data position at the start.
int32_t presentChunkDataSize(CChunkFile& file);

}  // namespace zq
