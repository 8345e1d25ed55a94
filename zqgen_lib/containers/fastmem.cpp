// CFastMem: handing out pieces from the arena's blocks and freeing them all at once.

#include "zqgen_lib/containers/fastmem.h"

namespace zq {

CFastMem::CFastMem() = default;

CFastMem::~CFastMem()
{
    freeAll();
}

void* CFastMem::alloc(int32_t n)
{
    // Widened, so that rounding a request near the 32-bit limit cannot overflow.
    int64_t size = n < 0 ? 0 : n;
    size = (size + kGranule - 1) / kGranule * kGranule;

    if (size > m_blockSize)
        startBlock(int64_t(m_blockSize) * (size / m_blockSize + 1));
    else if (size > m_bytesLeft)
        startBlock(m_blockSize);

    uint8_t* piece = m_cursor;
    m_cursor += size;
    m_bytesLeft -= size;
    return piece;
}

void CFastMem::startBlock(int64_t size)
{
    Block block;
    block.bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(size));
    block.size = size;
    m_cursor = block.bytes.get();
    m_bytesLeft = size;
    m_blocks.push_back(std::move(block));
}

void CFastMem::freeAll()
{
    m_blocks.clear();
    m_cursor = nullptr;
    m_bytesLeft = 0;
}

}  // namespace zq
