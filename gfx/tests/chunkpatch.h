#pragma once
// Damaging chunk files on purpose: finding chunk headers by name in a written file and
// overwriting their fields, as a broken or hostile mod file might have them.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq::test {

constexpr uint32_t kChunkNextField = 8;
constexpr uint32_t kChunkDataSizeField = 20;

// The file offsets of the headers of the chunks of that name.
inline std::vector<uint32_t> chunkHeaders(const std::string& path, const std::string& name)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = name + std::string(1, '\0');
    std::vector<uint32_t> headers;
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
        const size_t header = at - CChunkHeader::kSize + CChunkHeader::kNameSize;
        // A chunk header starts with its own offset; the name elsewhere is inside some data.
        if (at >= CChunkHeader::kSize && getLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + header) == header)
            headers.push_back(static_cast<uint32_t>(header));
    }
    return headers;
}

// Overwrites a 32-bit field of the chunk header at that offset.
inline void setHeaderField(const std::string& path, uint32_t header, uint32_t field, uint32_t value)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t le[4];
    putLE32(le, value);
    file.seekp(static_cast<std::streamoff>(header + field));
    file.write(reinterpret_cast<const char*>(le), 4);
}

}  // namespace zq::test
