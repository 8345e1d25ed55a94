#pragma once
// Writers of the tile action file "%s.act": placements and tile-set switches as 18-byte records
// one after another. For tests the output can be cut after n bytes.

#include <cstdint>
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
    bool write(const char* path) const;

private:
    std::vector<_TILEACTION> m_records;
    int16_t m_serial = 0;
    int64_t m_cutAt = -1;
};

}  // namespace zq
