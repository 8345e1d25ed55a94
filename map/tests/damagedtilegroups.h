#pragma once
// Damaged tile-group tables that once stopped the reader: shared by the tests and the fuzz target's
// seeds.

#include "zqgen_lib/io/chunkfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zq::test {

// A tile-group table of one group: the "[TileGroups]" chunk with its count, then a "[TileGroup]"
// chunk whose header gives claimedSize as its data size, followed by the data bytes there are.
inline std::vector<uint8_t> tileGroupTable(int32_t claimedSize, const std::vector<uint8_t>& data)
{
    constexpr int32_t kTable = CChunkFile::kMagicSize;
    constexpr int32_t kGroup = kTable + CChunkHeader::kSize + 2;
    std::vector<uint8_t> bytes(size_t(kGroup + CChunkHeader::kSize) + data.size());
    std::memcpy(bytes.data(), "CCHK", 4);
    CChunkHeader table;
    std::strcpy(table.name, "[TileGroups]");
    table.ownOffset = kTable;
    table.next = kGroup;
    table.dataSize = 2;
    table.dataOffset = kTable + CChunkHeader::kSize;
    table.encode(bytes.data() + kTable);
    bytes[size_t(table.dataOffset)] = 1;  // one group
    CChunkHeader group;
    std::strcpy(group.name, "[TileGroup]");
    group.ownOffset = kGroup;
    group.prev = kTable;
    group.dataSize = claimedSize;
    group.dataOffset = kGroup + CChunkHeader::kSize;
    group.encode(bytes.data() + kGroup);
    std::copy(data.begin(), data.end(), bytes.begin() + group.dataOffset);
    return bytes;
}

// A table of one group whose two sub-chunks name each other as the next: a ring.
inline std::vector<uint8_t> tileGroupRing()
{
    constexpr int32_t kTable = CChunkFile::kMagicSize;
    constexpr int32_t kGroup = kTable + CChunkHeader::kSize + 2;
    constexpr int32_t kFirst = kGroup + CChunkHeader::kSize + 2;
    constexpr int32_t kSecond = kFirst + CChunkHeader::kSize;
    std::vector<uint8_t> bytes(size_t(kSecond + CChunkHeader::kSize));
    std::memcpy(bytes.data(), "CCHK", 4);
    const auto put = [&bytes](int32_t at, const char* name, int32_t dataSize, int32_t firstChild, int32_t next,
                              int32_t parent) {
        CChunkHeader h;
        std::strcpy(h.name, name);
        h.ownOffset = at;
        h.firstChild = firstChild;
        h.next = next;
        h.parent = parent;
        h.dataSize = dataSize;
        h.dataOffset = at + CChunkHeader::kSize;
        h.encode(bytes.data() + at);
    };
    put(kTable, "[TileGroups]", 2, 0, kGroup, 0);
    bytes[size_t(kTable + CChunkHeader::kSize)] = 1;  // one group
    put(kGroup, "[TileGroup]", 2, kFirst, 0, 0);      // older form, no tiles
    put(kFirst, "[Other]", 0, 0, kSecond, kGroup);
    put(kSecond, "[Another]", 0, 0, kFirst, kGroup);
    return bytes;
}

}  // namespace zq::test
