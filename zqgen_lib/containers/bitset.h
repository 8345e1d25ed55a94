#pragma once
// _bitset: the library's twin of CBitArray (same layout) with operations on ranges of bits.
// The XML reader uses it as a set of character classes.

#include "zqgen_lib/containers/bitarray.h"

namespace zq {

class _bitset : public CBitArray {
public:
    explicit _bitset(int32_t bitCount) : CBitArray(bitCount) {}

    // Bits first..last, both included. A range with last < first, or lying wholly below 0 or
    // wholly at or beyond bitCount, changes nothing; otherwise it is clamped to the set.
    void setRange(int32_t first, int32_t last);
    void clearRange(int32_t first, int32_t last);
    void toggleRange(int32_t first, int32_t last);

private:
    enum class RangeOp { Set, Clear, Toggle };
    static void applyMask(uint8_t& byte, uint8_t mask, RangeOp op);
    void applyRange(int32_t first, int32_t last, RangeOp op);
};

}  // namespace zq
