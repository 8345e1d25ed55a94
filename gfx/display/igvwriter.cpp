// The IGV file writer.
#include "gfx/display/igvwriter.h"

#include <fstream>

namespace zq {

// Builds the bytes of an IGV file in memory and writes them out in one call. The header values are
// split by shifting, so the file is little-endian whatever the machine's byte order.
std::vector<uint8_t> igvFileBytes(int32_t header1, int32_t header2, int32_t header3, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(12 + data.size());
    for (int32_t value : {header1, header2, header3}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(value) >> shift));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

bool writeIgvFile(const std::string& path, int32_t header1, int32_t header2, int32_t header3,
                  const std::vector<uint8_t>& data)
{
    const std::vector<uint8_t> bytes = igvFileBytes(header1, header2, header3, data);
    // Binary mode keeps bytes that look like line ends unchanged. If opening fails, the stream is
    // in a failed state, the write does nothing and the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace zq
