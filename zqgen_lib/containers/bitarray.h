#pragma once
// CBitArray: a fixed number of bits in a byte buffer. Bit i is bit (i mod 8) of byte i / 8,
// counted from the least significant bit. The buffer holds bitCount / 8 + 1 bytes, so a count
// that is a multiple of 8 has one spare byte.
//
// The single-bit operations do not check i (they sit in inner loops); callers test isValid()
// first or know the range.

#include <cassert>
#include <cstdint>

namespace zq {

class CBitArray {
public:
    explicit CBitArray(int32_t bitCount);
    CBitArray(const CBitArray& other);
    CBitArray& operator=(const CBitArray& other);
    virtual ~CBitArray();

    int32_t bitCount() const { return m_bitCount; }
    int32_t byteCount() const { return m_bitCount / 8 + 1; }
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }

    bool isValid(int32_t i) const { return i >= 0 && i < m_bitCount; }

    void set(int32_t i)
    {
        assertInBuffer(i);
        m_data[i >> 3] |= uint8_t(1u << (i & 7));
    }
    void clear(int32_t i)
    {
        assertInBuffer(i);
        m_data[i >> 3] &= uint8_t(~(1u << (i & 7)));
    }
    void toggle(int32_t i)
    {
        assertInBuffer(i);
        m_data[i >> 3] ^= uint8_t(1u << (i & 7));
    }
    bool test(int32_t i) const
    {
        assertInBuffer(i);
        return (m_data[i >> 3] >> (i & 7)) & 1u;
    }

    void clearAll();
    void setAll();

protected:
    void assertInBuffer([[maybe_unused]] int32_t i) const
    {
        assert(i >= 0 && i < byteCount() * 8);
    }

    uint8_t* m_data = nullptr;
    int32_t m_bitCount = 0;
};

}  // namespace zq
