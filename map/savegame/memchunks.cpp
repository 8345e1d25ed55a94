// The registry of memory chunks of a save game.
#include "map/savegame/memchunks.h"

namespace zq {

// Keeps the chunks in a vector and a hash map from key to vector index, so a chunk keeps its index
// until destroy empties both. Saving goes through addLive, which numbers live blocks and remembers
// them by kind and identity in a second map. Loading registers the file's own keys through add and
// turns them into block handles through resolve. Key 0 stands for no block throughout.
bool CMemChunks::add(int32_t size, uint32_t key, int32_t type, uint32_t block)
{
    if (size == 0 || key == 0 || m_byKey.count(key))
        return false;
    m_byKey.emplace(key, uint32_t(m_chunks.size()));
    CMemChunk& chunk = m_chunks.emplace_back();
    chunk.type = type;
    chunk.size = size;
    chunk.key = key;
    chunk.block = block;
    return true;
}

bool CMemChunks::findByKey(uint32_t key) const
{
    return m_byKey.count(key) != 0;
}

const CMemChunk* CMemChunks::chunkOfKey(uint32_t key) const
{
    const auto found = m_byKey.find(key);
    return found == m_byKey.end() ? nullptr : &m_chunks[found->second];
}

uint32_t CMemChunks::resolve(uint32_t key)
{
    if (key == 0)
        return 0;
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return 0;
    CMemChunk& chunk = m_chunks[found->second];
    chunk.used = 1;
    return chunk.block;
}

void CMemChunks::destroy()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_byKey.clear();
    m_byLive.clear();
    m_walked.clear();
    m_nextKey = 1;
}

uint32_t CMemChunks::addLive(int32_t type, int32_t size, uint64_t identity)
{
    if (size <= 0)
        return 0;  // an empty block (a set without elements) is not saved; its slot reads 0
    // One emplace both looks the block up and reserves the next key. The counter advances only
    // after a real insertion, so a repeated block leaves no gap in the numbering.
    const auto [where, inserted] = m_byLive.emplace(liveId(type, identity), m_nextKey);
    if (!inserted)
        return 0;
    const uint32_t key = m_nextKey++;
    add(size, key, type, uint32_t(identity));
    return key;
}

uint32_t CMemChunks::keyOfLive(int32_t type, uint64_t identity) const
{
    const auto found = m_byLive.find(liveId(type, identity));
    return found == m_byLive.end() ? 0 : found->second;
}

bool CMemChunks::markWalked(int32_t objectNumber)
{
    if (objectNumber < 0)
        return false;
    // Grows on demand: number 5 on an empty vector gives six zeroed flags.
    if (m_walked.size() <= size_t(objectNumber))
        m_walked.resize(size_t(objectNumber) + 1, 0);
    if (m_walked[size_t(objectNumber)])
        return false;
    m_walked[size_t(objectNumber)] = 1;
    return true;
}

}  // namespace zq
