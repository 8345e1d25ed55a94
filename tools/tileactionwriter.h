#pragma once
// Writers of the tile action file "%s.act": placements and tile-set switches as 18-byte records
// one after another. The file is replaced whole: a failed write leaves the old one. For tests the
// output can be cut after n bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "map/level/tileactiondata.h"

namespace zq {

class CTileActionWriter {
public:
    // A switch record; its serial counts the switches written so far.
    void switchTileSet(uint16_t index);
    void placeTile(int32_t number, uint16_t cellX, uint16_t cellY);
    void add(const _TILEACTION& record) { m_records.push_back(record); }
    void setCutAt(int64_t bytes) { m_cutAt = bytes; }
    // The records as the file holds them.
    std::vector<uint8_t> bytes() const;
    // False when the file could not be written; error() then names it.
    bool write(const char* path) const;
    const std::string& error() const { return m_error; }
    const std::vector<_TILEACTION>& records() const { return m_records; }

private:
    std::vector<_TILEACTION> m_records;
    int16_t m_serial = 0;
    int64_t m_cutAt = -1;
    mutable std::string m_error;
};

}  // namespace zq
