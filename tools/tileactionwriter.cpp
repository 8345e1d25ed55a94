// CTileActionWriter: ".act" files from records in memory.
#include "tools/tileactionwriter.h"

#include <cstdio>

#include "platform/files/files.h"

namespace zq {

// Gathers tile action records in order and turns them into fixed-size bytes for a file. Switches
// and placements share one list, so a placement belongs to the last switch before it. write()
// encodes the list through bytes() and replaces the target only on commit.
void CTileActionWriter::switchTileSet(uint16_t index)
{
    _TILEACTION record;
    record.kind = TILEACTION_TILESET;
    record.value = ++m_serial;
    record.x = index;
    m_records.push_back(record);
}

void CTileActionWriter::placeTile(int32_t number, uint16_t cellX, uint16_t cellY)
{
    _TILEACTION record;
    record.kind = TILEACTION_PLACE;
    record.value = number;
    record.x = cellX;
    record.y = cellY;
    m_records.push_back(record);
}

std::vector<uint8_t> CTileActionWriter::bytes() const
{
    std::vector<uint8_t> out(m_records.size() * kTileActionSize);
    for (size_t i = 0; i < m_records.size(); ++i)
        m_records[i].encode(out.data() + i * kTileActionSize);
    // A negative cut means none. With two 18-byte records a cut at 20 leaves one whole record and
    // two bytes; a cut at 36 or more changes nothing.
    if (m_cutAt >= 0 && size_t(m_cutAt) < out.size())
        out.resize(size_t(m_cutAt));
    return out;
}

bool CTileActionWriter::write(const char* path) const
{
    m_error.clear();
    const std::string target = path ? path : "";
    platform::ReplacingFile file;
    FILE* out = target.empty() ? nullptr : file.create(target);
    const std::vector<uint8_t> data = bytes();
    if (!out || !(data.empty() || std::fwrite(data.data(), 1, data.size(), out) == data.size()) || !file.commit()) {
        m_error = "tile actions '" + target + "': cannot be written; the file stays as it was";
        return false;
    }
    return true;
}

}  // namespace zq
