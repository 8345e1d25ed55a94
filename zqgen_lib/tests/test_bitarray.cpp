/*
 * Checks the bit layout of CBitArray and the range operations of _bitset. Results are compared as
 * strings of '0' and '1' from bits() with what expectRange() builds one bit at a time, and the raw
 * bytes are checked where the masks at the ends of a range matter.
 */
#include "zqgen_lib/containers/bitarray.h"
#include "zqgen_lib/containers/bitset.h"

#include <gtest/gtest.h>

#include <string>

using zq::_bitset;
using zq::CBitArray;

namespace {

// The set bits of the first n bits as '0'/'1', bit 0 first.
std::string bits(const CBitArray& a, int32_t n)
{
    std::string out;
    for (int32_t i = 0; i < n; ++i)
        out += a.test(i) ? '1' : '0';
    return out;
}

std::string expectRange(int32_t n, int32_t first, int32_t last)
{
    // Testing each index on its own keeps this model free of byte masks; first > last gives a
    // string of zeros.
    std::string out;
    for (int32_t i = 0; i < n; ++i)
        out += (i >= first && i <= last) ? '1' : '0';
    return out;
}

}  // namespace

TEST(BitArray, LayoutAndSingleBits)
{
    CBitArray a(16);
    // The buffer takes bits / 8 + 1 bytes: 16 bits give 3, and 13 bits give 2.
    EXPECT_EQ(a.byteCount(), 3);
    EXPECT_EQ(bits(a, 24), std::string(24, '0'));
    a.setAll();
    // Bits 16 to 23 lie inside the buffer although isValid() refuses them, and setAll() and
    // clearAll() reach them too.
    EXPECT_TRUE(a.test(16));  // the spare byte
    EXPECT_TRUE(a.test(23));
    a.clearAll();
    EXPECT_FALSE(a.test(16));

    // Bit i is bit i % 8 of byte i / 8, lowest first: bit 9 is 0x02 in byte 1, and bit 15 is 0x80.
    a.set(0);
    a.set(9);
    EXPECT_EQ(a.data()[0], 0x01);
    EXPECT_EQ(a.data()[1], 0x02);
    a.toggle(9);
    a.toggle(15);
    EXPECT_EQ(a.data()[1], 0x80);
    a.clear(0);
    EXPECT_EQ(a.data()[0], 0x00);

    EXPECT_TRUE(a.isValid(0));
    EXPECT_TRUE(a.isValid(15));
    EXPECT_FALSE(a.isValid(16));
    EXPECT_FALSE(a.isValid(-1));
    EXPECT_EQ(CBitArray(13).byteCount(), 2);
}

TEST(BitArray, CopyAndAssignCopyTheWholeBuffer)
{
    CBitArray a(20);
    a.set(3);
    a.set(19);
    CBitArray b(a);
    EXPECT_EQ(b.bitCount(), 20);
    EXPECT_EQ(bits(b, 20), bits(a, 20));
    EXPECT_NE(b.data(), a.data());

    // The target starts out larger, so the assignment has to take over the size as well as the
    // bits.
    CBitArray c(100);
    c = a;
    EXPECT_EQ(c.bitCount(), 20);
    EXPECT_EQ(c.byteCount(), 3);
    EXPECT_EQ(bits(c, 20), bits(a, 20));
    // Self-assignment must not release the buffer before copying from it.
    c = c;
    EXPECT_TRUE(c.test(19));
}

TEST(BitSet, Ranges)
{
    struct Case {
        int32_t first, last;
        int32_t expectFirst, expectLast;  // expectFirst > expectLast: nothing set
    };
    // Ranges include both ends and are clipped to 0 .. 63: 5..100 sets 5..63. A range wholly
    // outside, or one that runs backwards such as 3..2, sets nothing.
    const Case cases[] = {
        {0, 3, 0, 3},     {2, 7, 2, 7},     {5, 100, 5, 63}, {-5, -1, 1, 0}, {70, 80, 1, 0},
        {-5, 3, 0, 3},    {8, 15, 8, 15},   {3, 2, 1, 0},    {1, 62, 1, 62}, {9, 9, 9, 9},
        {7, 8, 7, 8},     {0, 63, 0, 63},   {-1, 64, 0, 63}, {63, 63, 63, 63},
    };
    for (const Case& c : cases) {
        // Reading 72 bits also covers the spare ninth byte, which must stay clear when a range is
        // clipped.
        _bitset s(64);
        s.setRange(c.first, c.last);
        EXPECT_EQ(bits(s, 72), expectRange(72, c.expectFirst, c.expectLast))
            << c.first << ".." << c.last;
    }
}

TEST(BitSet, EdgeMasks)
{
    for (int k = 1; k <= 7; ++k) {
        _bitset s(64);
        s.setRange(k, 15);
        // For k = 3 the first byte is 0xFF << 3 cut to a byte, 0xF8: bits 3 to 7.
        EXPECT_EQ(s.data()[0], uint8_t(0xFF << k)) << k;
        EXPECT_EQ(s.data()[1], 0xFF);
    }
    for (int k = 0; k <= 6; ++k) {
        _bitset s(64);
        s.setRange(0, 8 + k);
        EXPECT_EQ(s.data()[0], 0xFF);
        // For k = 2 the range ends at bit 10, so byte 1 is 0xFF >> 5 = 0x07.
        EXPECT_EQ(s.data()[1], uint8_t(0xFF >> (7 - k))) << k;
    }
}

TEST(BitSet, ClearAndToggleRanges)
{
    _bitset s(64);
    s.setAll();
    s.clearRange(8, 15);
    EXPECT_EQ(s.data()[0], 0xFF);
    EXPECT_EQ(s.data()[1], 0x00);
    EXPECT_EQ(s.data()[2], 0xFF);

    s.clearRange(3, 4);
    // Both ends fall in one byte, so the two edge masks must be combined: bits 3 and 4 are 0x18,
    // and 0xFF without them is 0xE7.
    EXPECT_EQ(s.data()[0], 0xE7);

    _bitset t(64);
    t.set(0);
    t.set(10);
    t.set(40);
    const std::string before = bits(t, 64);
    t.toggleRange(5, 50);
    const std::string after = bits(t, 64);
    // Bits outside the range must keep their old value, whether they were set (0) or clear (51).
    for (int i = 0; i < 64; ++i) {
        const bool inside = i >= 5 && i <= 50;
        EXPECT_EQ(after[i] != before[i], inside) << i;
    }
    EXPECT_FALSE(t.test(10));
    EXPECT_TRUE(t.test(11));
    EXPECT_TRUE(t.test(0));
    EXPECT_FALSE(t.test(51));
    t.toggleRange(5, 50);
    EXPECT_EQ(bits(t, 64), before);
}

TEST(BitSet, CharacterClass)
{
    _bitset names(256);
    names.setRange('a', 'z');
    names.setRange('A', 'Z');
    names.setRange('0', '9');
    std::string members;
    for (int c = 0; c < 256; ++c) {
        if (names.test(c))
            members += char(c);
    }
    // The members come out in character code order: digits, capitals, small letters.
    EXPECT_EQ(members, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}
