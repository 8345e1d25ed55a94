#pragma once
// The registry of memory chunks of a save game: every block the saved objects own, once each,
// under an opaque 32-bit key. Saving numbers the keys in collection order from 1 (so the same
// world gives the same file) and remembers which live block each key stands for; loading maps the
// keys read from the file to the handles of the recreated blocks.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zq {

// Block kinds as the file stores them.
enum MemChunkType : int32_t {
    kChunkObject = 0,        // the 1928-byte object record
    kChunkPathPoints = 1,    // 8 bytes per path point
    kChunkPathLengths = 2,   // 8 bytes per path segment
    kChunkBuildList = 3,     // 160
    kChunkCmdList = 5,       // command-list header, 12
    kChunkGroupCmd = 6,      // 92
    kChunkText = 7,          // characters and terminator, at most 256
    kChunkObjectPtrs = 8,    // object-pointer list header, 280
    kChunkListItem = 9,      // {next, previous, object}, 12
    kChunkListCell = 10,     // head or tail cell of a list, 4
    kChunkThreeFloats = 11,  // 12
    kChunkObjExt = 12,       // 192
    kChunkHolders = 32,      // reference sets: 2 bytes per element
    kChunkRefVector0 = 33,
    kChunkRefVector1 = 34,
    kChunkRefVector2 = 35,
    kChunkSecondSet = 37,
};

struct CMemChunk {
    virtual ~CMemChunk() = default;

    int32_t type = 0;
    int32_t size = 0;
    uint32_t key = 0;    // the block's key in the file
    uint32_t block = 0;  // saving: the live block it stands for; loading: the recreated block
    uint8_t used = 0;    // set when a fix-up looked the chunk up
};

class CMemChunks {
public:
    CMemChunks() = default;
    virtual ~CMemChunks() = default;
    CMemChunks(const CMemChunks&) = delete;
    CMemChunks& operator=(const CMemChunks&) = delete;

    // Appends a chunk; false (nothing added) when size or key is 0 or the key is registered.
    bool add(int32_t size, uint32_t key, int32_t type, uint32_t block = 0);
    bool findByKey(uint32_t key) const;
    // The recreated block of a saved key, marking the chunk used; 0 for key 0 or an unknown key.
    uint32_t resolve(uint32_t key);
    // The chunk of a key; null when none has it.
    const CMemChunk* chunkOfKey(uint32_t key) const;
    int32_t count() const { return int32_t(m_chunks.size()); }
    CMemChunk& entry(int32_t index) { return m_chunks[size_t(index)]; }
    const CMemChunk& entry(int32_t index) const { return m_chunks[size_t(index)]; }
    // Frees the registry (not the blocks).
    void destroy();

    // Saving. A live block is named by its kind and an identity within the kind (an object
    // number, a store handle). addLive registers it under the next key and answers that key, or
    // 0 when the block is already registered; keyOfLive answers its key (0 when unregistered).
    uint32_t addLive(int32_t type, int32_t size, uint64_t identity);
    uint32_t keyOfLive(int32_t type, uint64_t identity) const;
    // Objects whose owned blocks were collected (a record may be registered before it is walked).
    bool markWalked(int32_t objectNumber);

private:
    static uint64_t liveId(int32_t type, uint64_t identity) { return (uint64_t(uint32_t(type)) << 48) | identity; }

    std::vector<CMemChunk> m_chunks;
    std::unordered_map<uint32_t, uint32_t> m_byKey;    // key -> index
    std::unordered_map<uint64_t, uint32_t> m_byLive;   // (type, identity) -> key
    std::vector<uint8_t> m_walked;
    uint32_t m_nextKey = 1;
};

}  // namespace zq
