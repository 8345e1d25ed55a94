#pragma once
// Writes IGV files: three little-endian 32-bit header values, then the data.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

std::vector<uint8_t> igvFileBytes(int32_t header1, int32_t header2, int32_t header3, const std::vector<uint8_t>& data);
bool writeIgvFile(const std::string& path, int32_t header1, int32_t header2, int32_t header3,
                  const std::vector<uint8_t>& data);

}  // namespace zq
