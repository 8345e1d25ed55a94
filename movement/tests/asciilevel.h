#pragma once
// Test levels drawn in text: one character per route cell ('#' wall, 'c' terrain class, digits
// 1..9 a cost where a cost map is built, anything else free), written into a 32-bit cell
// attribute grid as the level data holds it.

#include "movement/routemap.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::test {

inline constexpr uint32_t kWall = 0x80000000u;
inline constexpr uint32_t kClass = 0x20000u;

class AsciiLevel {
public:
    // All rows of equal length.
    explicit AsciiLevel(const std::vector<std::string>& rows) { draw(rows); }
    // An open level of w x h cells.
    AsciiLevel(int32_t w, int32_t h) { draw(std::vector<std::string>(size_t(h), std::string(size_t(w), '.'))); }
    AsciiLevel(const AsciiLevel& other) { draw(other.m_rows); }

    void draw(const std::vector<std::string>& rows)
    {
        m_rows = rows;
        const int32_t h = int32_t(rows.size());
        const int32_t w = h > 0 ? int32_t(rows[0].size()) : 0;
        m_attributes.create32(w, h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                setCell(x, y, rows[size_t(y)][size_t(x)]);
        }
    }

    void setCell(int32_t x, int32_t y, char c)
    {
        m_attributes.set(x, y, c == '#' ? kWall : c == 'c' ? kClass : 0u);
        if (y < int32_t(m_rows.size()) && x < int32_t(m_rows[size_t(y)].size()))
            m_rows[size_t(y)][size_t(x)] = c;
    }

    // The cost map of the level: walls blocked, digits their cost, the two-cell border blocked.
    void fillCostMap(CAddMap& cost) const
    {
        for (int32_t y = 0; y < height(); ++y) {
            for (int32_t x = 0; x < width(); ++x) {
                const char c = m_rows[size_t(y)][size_t(x)];
                uint16_t v = 0;
                if (c == '#')
                    v = kCostBlocked;
                else if (c >= '1' && c <= '9')
                    v = uint16_t(c - '0');
                cost.data()[y * width() + x] = v;
            }
        }
        cost.resetClip();
        cost.fillBorder(kRouteBorder, kCostBlocked);
    }

    CMemRectBuffer& attributes() { return m_attributes; }
    int32_t width() const { return m_attributes.getWidth(); }
    int32_t height() const { return m_attributes.getHeight(); }

private:
    CMemRectBuffer m_attributes;
    std::vector<std::string> m_rows;
};

}  // namespace zq::test
