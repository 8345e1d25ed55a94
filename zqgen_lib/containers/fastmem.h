#pragma once
// CFastMem: an arena. It hands out many small pieces from large blocks and gives them all back at
// once when it is destroyed (or freeAll runs); pieces are never freed one by one.
//
// Sizes are rounded up to 8 bytes. A request that fits in the current block is a pointer bump;
// otherwise a new block of blockSize bytes starts (the rest of the old one is not used again), or,
// for a request larger than blockSize, a block of the next whole multiple of blockSize above it.

#include <cstdint>
#include <list>
#include <memory>

namespace zq {

class CFastMem {
public:
    static constexpr int32_t kDefaultBlockSize = 16384;
    static constexpr int32_t kGranule = 8;

    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        int64_t size = 0;
    };

    CFastMem();
    virtual ~CFastMem();

    CFastMem(const CFastMem&) = delete;
    CFastMem& operator=(const CFastMem&) = delete;

    // n bytes (rounded up to 8), valid until the arena is freed. A negative n counts as 0.
    void* alloc(int32_t n);

    // Frees every block; every piece handed out becomes invalid.
    void freeAll();

    int32_t getBlockSize() const { return m_blockSize; }
    int64_t getBytesLeft() const { return m_bytesLeft; }
    // The owned blocks in the order they were made.
    const std::list<Block>& getBlocks() const { return m_blocks; }

private:
    void startBlock(int64_t size);

    int32_t m_blockSize = kDefaultBlockSize;
    uint8_t* m_cursor = nullptr;
    int64_t m_bytesLeft = 0;
    std::list<Block> m_blocks;
};

}  // namespace zq
