// CMinTilePosList: the position list and its presence bits.
#include "map/tiles/mintileposlist.h"

namespace zq {

void CMinTilePosList::clear()
{
    m_presence.reset();
    m_positions.clear();
}

void CMinTilePosList::setRect(const _rect& rect)
{
    // Old positions have to go together with the old bits, since the new bits would know nothing
    // of them.
    clear();
    left = rect.x0;
    top = rect.y0;
    right = rect.x1;
    bottom = rect.y1;
    const int64_t bits = int64_t(bottom - top + 1) * (right - left + 1);
    m_presence = std::make_unique<CBitArray>(static_cast<int32_t>(bits > 0 ? bits : 0));
}

void CMinTilePosList::add(_MINTILE_POS pos)
{
    if (!m_presence) {
        m_positions.push_back(pos);
        return;
    }
    // Bits run row by row: with x 2..4 and y 1..2 there are 6 bits, and position (3, 2) has bit 1
    // * 3 + 1 = 4.
    const int64_t bit = int64_t(pos.y - top) * (right - left + 1) + (pos.x - left);
    if (bit < 0 || bit >= m_presence->bitCount() || m_presence->test(static_cast<int32_t>(bit)))
        return;
    m_positions.push_back(pos);
    m_presence->set(static_cast<int32_t>(bit));
}

void CMinTilePosList::assign(const CBitArray* bits, const _rect& rect)
{
    // With null bits, add goes back to appending every position, duplicates included.
    m_presence = bits ? std::make_unique<CBitArray>(*bits) : nullptr;
    left = rect.x0;
    top = rect.y0;
    right = rect.x1;
    bottom = rect.y1;
}

}  // namespace zq
