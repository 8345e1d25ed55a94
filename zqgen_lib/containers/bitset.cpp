// _bitset: setting, clearing and toggling ranges of bits.

#include "zqgen_lib/containers/bitset.h"

#include <cstring>

namespace zq {

void _bitset::setRange(int32_t first, int32_t last)
{
    applyRange(first, last, RangeOp::Set);
}

void _bitset::clearRange(int32_t first, int32_t last)
{
    applyRange(first, last, RangeOp::Clear);
}

void _bitset::toggleRange(int32_t first, int32_t last)
{
    applyRange(first, last, RangeOp::Toggle);
}

void _bitset::applyMask(uint8_t& byte, uint8_t mask, RangeOp op)
{
    switch (op) {
    case RangeOp::Set:
        byte |= mask;
        break;
    case RangeOp::Clear:
        byte &= uint8_t(~mask);
        break;
    case RangeOp::Toggle:
        byte ^= mask;
        break;
    }
}

// Applies op to a partial first byte, a partial last byte and the whole bytes between. For 3 .. 20
// that is mask 0xF8 on byte 0, all of byte 1, and mask 0x1F on byte 2.
void _bitset::applyRange(int32_t first, int32_t last, RangeOp op)
{
    if (last < first || (first < 0 && last < 0) || (first >= m_bitCount && last >= m_bitCount))
        return;
    if (first < 0)
        first = 0;
    // In a set of 0 bits this makes last -1; the tail mask then becomes 0 and nothing changes.
    if (last >= m_bitCount)
        last = m_bitCount - 1;

    const int32_t firstByte = first / 8;
    const int32_t lastByte = last / 8;
    // Bits (first mod 8) .. 7 of the first byte, bits 0 .. (last mod 8) of the last one.
    const uint8_t headMask = uint8_t(0xFFu << (first % 8));
    const uint8_t tailMask = uint8_t(0xFFu >> (7 - last % 8));

    // Both ends in one byte need the masks combined: 2 .. 5 gives 0xFC & 0x3F = 0x3C. Going on
    // instead would touch bits outside the range and make the count below wrap around.
    if (firstByte == lastByte) {
        applyMask(m_data[firstByte], uint8_t(headMask & tailMask), op);
        return;
    }
    applyMask(m_data[firstByte], headMask, op);
    applyMask(m_data[lastByte], tailMask, op);

    // The whole bytes in between.
    uint8_t* begin = m_data + firstByte + 1;
    // Zero when the two end bytes are neighbours.
    const size_t count = size_t(lastByte - firstByte - 1);
    if (op == RangeOp::Toggle) {
        for (size_t b = 0; b < count; ++b)
            begin[b] ^= 0xFF;
    } else {
        std::memset(begin, op == RangeOp::Set ? 0xFF : 0x00, count);
    }
}

}  // namespace zq
