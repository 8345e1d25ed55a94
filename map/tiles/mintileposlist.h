#pragma once
// CMinTilePosList: cell positions in the order they were added. With a rectangle set, a presence
// bit per cell of the rectangle keeps each position listed once.

#include <cstdint>
#include <memory>
#include <vector>

#include "zqgen_lib/containers/bitarray.h"
#include "zqgen_lib/geometry/rect.h"

namespace zq {

struct _MINTILE_POS {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const _MINTILE_POS&) const = default;
};

class CMinTilePosList {
public:
    CMinTilePosList() = default;
    CMinTilePosList(const CMinTilePosList&) = delete;
    CMinTilePosList& operator=(const CMinTilePosList&) = delete;
    virtual ~CMinTilePosList() { clear(); }

    void clear();
    // Clears and covers the inclusive rectangle with zeroed presence bits.
    void setRect(const _rect& rect);
    void add(_MINTILE_POS pos);
    // Copies the bits (none when bits is null) and takes the rectangle; the positions stay.
    void assign(const CBitArray* bits, const _rect& rect);

    const std::vector<_MINTILE_POS>& positions() const { return m_positions; }
    const CBitArray* presence() const { return m_presence.get(); }
    size_t size() const { return m_positions.size(); }

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

private:
    std::vector<_MINTILE_POS> m_positions;
    std::unique_ptr<CBitArray> m_presence;
};

}  // namespace zq
