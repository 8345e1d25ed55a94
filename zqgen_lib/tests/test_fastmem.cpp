/*
 * Checks an arena that hands out pieces from large blocks and releases them all together, and
 * briefly a vector of 32-bit integers. Requests are rounded up to multiples of 8 and cut from the
 * newest block; when the rest is too small, a new block is added and that rest is given up.
 * Expected block sizes and bytes left are worked out from the default block size of 16384.
 */
#include "zqgen_lib/containers/fastmem.h"
#include "zqgen_lib/containers/longvector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using zq::CFastMem;
using zq::CLongVector;

namespace {

std::vector<int64_t> blockSizes(const CFastMem& mem)
{
    std::vector<int64_t> sizes;
    for (const CFastMem::Block& block : mem.getBlocks())
        sizes.push_back(block.size);
    return sizes;
}

uint8_t* bytes(void* p)
{
    return static_cast<uint8_t*>(p);
}

}  // namespace

TEST(FastMem, SmallPiecesAreEightByteGranules)
{
    CFastMem mem;
    EXPECT_EQ(mem.getBlockSize(), 16384);
    uint8_t* a = bytes(mem.alloc(1));
    uint8_t* b = bytes(mem.alloc(1));
    uint8_t* c = bytes(mem.alloc(9));
    uint8_t* d = bytes(mem.alloc(8));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(d - c, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(blockSizes(mem), (std::vector<int64_t>{16384}));
    // The requests 1, 1, 9 and 8 take 8 + 8 + 16 + 8 = 40 bytes.
    EXPECT_EQ(mem.getBytesLeft(), 16384 - 40);
}

TEST(FastMem, OversizedRequestsTakeTheNextWholeMultiple)
{
    struct Case {
        int32_t request;
        int64_t block;
        int64_t left;
    };
    // Above 16384 the block is the next multiple beyond the request, even for an exact one: 32768
    // gets 49152. A request of 16385 is first rounded to 16392, which leaves 32768 - 16392 =
    // 16376.
    const Case cases[] = {
        {20000, 32768, 12768},
        {16384, 16384, 0},
        {16385, 32768, 16384 - 8},
        {32768, 49152, 16384},
        {1, 16384, 16376},
    };
    for (const Case& c : cases) {
        // A fresh arena for each case, since the rest of an earlier block could otherwise serve
        // the request.
        CFastMem mem;
        mem.alloc(c.request);
        ASSERT_EQ(blockSizes(mem), (std::vector<int64_t>{c.block})) << c.request;
        EXPECT_EQ(mem.getBytesLeft(), c.left) << c.request;
    }
}

TEST(FastMem, NextPieceComesFromTheRestOfAnOversizedBlock)
{
    CFastMem mem;
    uint8_t* big = bytes(mem.alloc(20000));
    uint8_t* next = bytes(mem.alloc(8));
    EXPECT_EQ(next - big, 20000);
    EXPECT_EQ(blockSizes(mem), (std::vector<int64_t>{32768}));
    EXPECT_EQ(mem.getBytesLeft(), 12760);
}

TEST(FastMem, RestOfABlockIsLostWhenARequestDoesNotFit)
{
    CFastMem mem;
    // Leaves 16384 - 16376 = 8 bytes, too few for the following 16, so that piece starts a second
    // block and leaves 16368 there.
    mem.alloc(16376);
    EXPECT_EQ(mem.getBytesLeft(), 8);
    uint8_t* p = bytes(mem.alloc(16));
    EXPECT_EQ(blockSizes(mem), (std::vector<int64_t>{16384, 16384}));
    EXPECT_EQ(p, mem.getBlocks().back().bytes.get());
    EXPECT_EQ(mem.getBytesLeft(), 16368);

    // An exact fit stays in the block.
    mem.alloc(16368);
    EXPECT_EQ(mem.getBlocks().size(), 2u);
    EXPECT_EQ(mem.getBytesLeft(), 0);
}

TEST(FastMem, PiecesStayValidAndFreeAllEmptiesTheArena)
{
    CFastMem mem;
    std::vector<uint8_t*> pieces;
    for (int i = 0; i < 3000; ++i) {
        uint8_t* p = bytes(mem.alloc(24));
        // Neighbouring pieces get different fill values, so an overlap or a block moved by later
        // growth would show in the check below.
        std::memset(p, i & 0xff, 24);
        pieces.push_back(p);
    }
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(pieces[i][23], i & 0xff);
    // Four blocks hold 4 * 682 = 2728 pieces, so the remaining 272 need a fifth.
    EXPECT_EQ(mem.getBlocks().size(), 5u);  // 682 pieces of 24 bytes per block

    // Releases the blocks themselves, so the pointers collected above must not be used after this
    // call.
    mem.freeAll();
    EXPECT_TRUE(mem.getBlocks().empty());
    EXPECT_EQ(mem.getBytesLeft(), 0);
}

TEST(LongVector, BehavesAsAVectorOfInt32)
{
    CLongVector v;
    EXPECT_TRUE(v.empty());
    v.push_back(-1);
    v.push_back(7);
    v.push_back(INT32_MIN);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[2], INT32_MIN);
    v[1] = 9;
    int64_t sum = 0;
    for (int32_t x : v)
        sum += x;
    EXPECT_EQ(sum, int64_t(-1) + 9 + INT32_MIN);
    v.clear();
    EXPECT_EQ(v.size(), 0u);
}
