// CBitArray: construction, copying and the operations on all bits.

#include "zqgen_lib/containers/bitarray.h"

#include <cstring>

namespace zq {

CBitArray::CBitArray(int32_t bitCount) : m_bitCount(bitCount > 0 ? bitCount : 0)
{
    // The parentheses zero the buffer, so all bits start clear. A count of 0 or less still gets
    // one byte.
    m_data = new uint8_t[size_t(byteCount())]();
}

CBitArray::CBitArray(const CBitArray& other) : m_bitCount(other.m_bitCount)
{
    m_data = new uint8_t[size_t(byteCount())];
    std::memcpy(m_data, other.m_data, size_t(byteCount()));
}

CBitArray& CBitArray::operator=(const CBitArray& other)
{
    // Without this test, self-assignment would delete the bytes it is about to copy.
    if (this == &other)
        return *this;
    delete[] m_data;
    m_bitCount = other.m_bitCount;
    m_data = new uint8_t[size_t(byteCount())];
    std::memcpy(m_data, other.m_data, size_t(byteCount()));
    return *this;
}

CBitArray::~CBitArray()
{
    delete[] m_data;
}

void CBitArray::clearAll()
{
    std::memset(m_data, 0x00, size_t(byteCount()));
}

void CBitArray::setAll()
{
    // Also sets the unused bits past the count: with 10 bits, bits 10 to 15 of the buffer become 1
    // as well.
    std::memset(m_data, 0xFF, size_t(byteCount()));
}

}  // namespace zq
