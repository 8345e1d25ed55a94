// Tests of the 2-D cell grids: cell access, rectangles, copies, passes and the stored form.
#include "zqgen_lib/geometry/memrectbuffer.h"

#include "raisecapture.h"
#include "tempfixture.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

using zq::CMemRectBuffer;
using zq::_datastream;
using zq::_rect;

namespace {

// The error word after a single-cell access outside the grid. Rectangle operations that are merely
// cut at the edges leave the word at 0.
constexpr int32_t kOutside = int32_t(0x80000000u);

// A seeded generator of whole numbers in lo … hi.
class Dice {
public:
    // A fixed seed repeats the same sequence on each run with a given standard library, so a
    // failing round can be reproduced.
    explicit Dice(uint32_t seed) : m_engine(seed) {}
    int32_t range(int32_t lo, int32_t hi)
    {
        return std::uniform_int_distribution<int32_t>(lo, hi)(m_engine);
    }
    // Full 32-bit values, so narrower cells also have to show that the excess bits are cut off.
    uint32_t next() { return uint32_t(m_engine()); }

private:
    std::mt19937 m_engine;
};

// A grid whose cells can be read as one vector for comparisons.
std::vector<uint32_t> cellsOf(CMemRectBuffer& g)
{
    // Row by row, so cell (x, y) is at index y * width + x. The model vectors in the tests use the
    // same order.
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < g.getHeight(); ++y)
        for (int32_t x = 0; x < g.getWidth(); ++x)
            out.push_back(g.get(x, y));
    return out;
}

// Cells of a w x h grid given row by row as text digits ("0120" …).
void fillFromRows(CMemRectBuffer& g, const std::vector<std::string>& rows)
{
    // The rows must fit the grid: a digit beyond it would not be stored and would set the error
    // word.
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            g.set(int32_t(x), int32_t(y), uint32_t(rows[y][x] - '0'));
}

// Turns the cells back into digits, so a failed comparison shows the grid as a picture. It reads
// well only for values 0 to 9.
std::vector<std::string> rowsOf(CMemRectBuffer& g)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < g.getHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < g.getWidth(); ++x)
            row += char('0' + g.get(x, y));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(MemRectBuffer, ConstructionAttachAndCreate)
{
    CMemRectBuffer g;
    EXPECT_EQ(g.errorWord, 0);
    EXPECT_EQ(g.getOutsideValue(), 0u);
    EXPECT_FALSE(g.hasCells());
    EXPECT_FALSE(g.ownsCells());

    uint16_t* cells = g.create16(4, 3);
    ASSERT_NE(cells, nullptr);
    EXPECT_TRUE(g.ownsCells());
    // Clip corners are inclusive: a 4 x 3 grid ends at (3, 2), and the width is 3 - 0 + 1 = 4.
    EXPECT_EQ(g.getClip(), _rect(0, 0, 3, 2));
    EXPECT_EQ(g.getClipWidth(), 4);
    EXPECT_EQ(g.getClipHeight(), 3);
    // Cells lie row after row without padding, so (1, 2) is index 2 * 4 + 1 = 9.
    cells[2 * 4 + 1] = 0xBEEF;
    EXPECT_EQ(g.get(1, 2), 0xBEEFu);

    uint32_t own[6] = {1, 2, 3, 4, 5, 0xFFFFFFFF};
    // Attaching makes the grid work directly on the caller's array, so the write to (0, 1) below
    // shows up in own[1 * 3 + 0]. The array has to outlive its use by the grid.
    g.attach32(own, 3, 2);
    EXPECT_FALSE(g.ownsCells());
    EXPECT_EQ(g.get(2, 1), 0xFFFFFFFFu);
    g.set(0, 1, 77);
    EXPECT_EQ(own[3], 77u);

    g.setOutsideValue255();
    // Reset takes back the outside value as well as the cells: 255 returns to 0.
    g.reset();
    EXPECT_FALSE(g.hasCells());
    EXPECT_EQ(g.getOutsideValue(), 0u);
}

TEST(MemRectBuffer, SingleCellsOutsideTheGrid)
{
    CMemRectBuffer g;
    g.create8(10, 10);
    g.setOutsideValue255();
    EXPECT_EQ(g.get(-1, 0), 255u);
    EXPECT_EQ(g.errorWord, kOutside);
    g.set(3, 3, 0x1234);  // cut to the cell size
    EXPECT_EQ(g.get(3, 3), 0x34u);
    EXPECT_EQ(g.errorWord, kOutside) << "an in-range access never clears the error word";

    // Cleared by hand, since a later valid access would not do it and the next check could pass on
    // the old value.
    g.errorWord = 0;
    g.set(10, 0, 1);
    EXPECT_EQ(g.errorWord, kOutside);
    g.errorWord = 0;
    EXPECT_EQ(g.cellAddress(0, 10), nullptr);
    EXPECT_EQ(g.errorWord, kOutside);
    // Row 3 of a grid ten cells wide starts at byte 30, so (3, 3) is byte 33.
    EXPECT_EQ(static_cast<uint8_t*>(g.cellAddress(3, 3)), static_cast<uint8_t*>(g.getCells()) + 33);
}

TEST(MemRectBuffer, ClipRectangle)
{
    struct Case {
        int32_t xa, ya, xb, yb;
        _rect clip;
        int32_t w, h;
    };
    // Corners may come in either order: (5, 7) and (2, 1) become 2 … 5 by 1 … 7, which is 4 x 7
    // cells. Each coordinate is then limited to the grid, so a rectangle wholly outside collapses
    // to the single cell (0, 0) and not to an empty one.
    const Case cases[] = {
        {5, 7, 2, 1, {2, 1, 5, 7}, 4, 7},
        {-3, 0, 20, 9, {0, 0, 9, 9}, 10, 10},
        {9, 9, 9, 9, {9, 9, 9, 9}, 1, 1},
        {-5, -5, -1, -1, {0, 0, 0, 0}, 1, 1},
    };
    CMemRectBuffer g;
    g.create8(10, 10);
    for (const Case& c : cases) {
        g.setClip(c.xa, c.ya, c.xb, c.yb);
        EXPECT_EQ(g.getClip(), c.clip) << c.xa << "," << c.ya << "," << c.xb << "," << c.yb;
        EXPECT_EQ(g.getClipWidth(), c.w);
        EXPECT_EQ(g.getClipHeight(), c.h);
    }
    g.setClip(2, 2, 6, 6);
    // Each side moves in by one cell, here from 2 … 6 to 3 … 5.
    g.shrinkClip();
    EXPECT_EQ(g.getClip(), _rect(3, 3, 5, 5));
    g.resetClip();
    EXPECT_EQ(g.getClip(), _rect(0, 0, 9, 9));
}

TEST(MemRectBuffer, RectanglesAreCutToTheGrid)
{
    CMemRectBuffer g;
    g.create8(5, 4);
    // Cut to 0 … 2 in both directions. A start of -5 is an ordinary coordinate; only x0 = -1 has a
    // special meaning.
    g.fillRect(-5, -5, 2, 2, 1);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"11100", "11100", "11100", "00000"}));

    g.setClip(3, 1, 4, 2);
    g.fillRect(-1, 99, 99, 99, 2);  // x0 = -1: the clip rectangle, whatever the rest says
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"11100", "11122", "11122", "00000"}));

    // Rectangles "as given" that reach out of the grid touch only the cells inside.
    g.orRect(3, 2, 50, 50, 4);
    // Cut to the single cell (0, 0), which is ANDed with 0.
    g.andRect(-20, -20, 0, 0, 0);
    // The last two arguments are the value looked for and its replacement. Row 3 is 00044 after
    // the orRect, so its zeros become 3 and the row ends as 33344.
    g.replaceInRect(-10, 3, 10, 10, 0, 3);
    g.fillRect(7, 7, 9, 9, 9);  // misses the grid entirely
    g.fillRect(3, 0, 1, 0, 9);  // corners crossed: empty
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"01100", "11122", "11166", "33344"}));
    // Cutting a rectangle is normal use and not an error, unlike a single-cell access outside.
    EXPECT_EQ(g.errorWord, 0);

    // With false the answer is true when each cell equals the value; with true, when none does.
    // The second call below fails because columns 3 and 4 hold 4, the last because row 2 holds 6.
    EXPECT_TRUE(g.checkRect(0, 3, 2, 3, 3, false));
    EXPECT_FALSE(g.checkRect(0, 3, 4, 3, 3, false));
    EXPECT_TRUE(g.checkRect(0, 0, 4, 3, 5, true));
    EXPECT_FALSE(g.checkRect(0, 0, 4, 3, 6, true));
    EXPECT_TRUE(g.checkRect(10, 10, 20, 20, 1, false)) << "nothing to check in an empty cut";
}

TEST(MemRectBuffer, GridWithoutCellsDoesNothing)
{
    CMemRectBuffer g;
    g.fillRect(0, 0, 5, 5, 1);
    g.orRect(-1, 0, 0, 0, 1);
    g.fillCircle(3, 1, 2, 2);
    g.floodFill(1, 0, 0);
    g.neighbourPass(1, 2, 1);
    g.smooth();
    // Without cells the check fails, whereas an empty cut of a grid that has cells passes.
    EXPECT_FALSE(g.checkRect(0, 0, 1, 1, 0, false));
    EXPECT_EQ(g.get(0, 0), 0u);
    EXPECT_EQ(g.errorWord, kOutside);
}

TEST(MemRectBuffer, CheckRectTopBit)
{
    CMemRectBuffer g32;
    g32.create32(4, 4);
    // True means that no cell in the rectangle has bit 31 set. The two narrower checks below pass
    // because they leave out column 2, where the marked cell is.
    EXPECT_TRUE(g32.checkRectTopBit(0, 0, 3, 3));
    g32.set(2, 2, 0x80000000u);
    EXPECT_FALSE(g32.checkRectTopBit(0, 0, 3, 3));
    EXPECT_TRUE(g32.checkRectTopBit(0, 0, 1, 3));
    EXPECT_TRUE(g32.checkRectTopBit(3, 0, 3, 3));

    for (int16_t size : {int16_t(1), int16_t(2)}) {
        CMemRectBuffer g;
        g.create(size, 4, 4);
        // Even with all bits set, one- and two-byte cells pass, because they have no bit 31.
        g.fillRect(-1, 0, 0, 0, 0xFFFFFFFFu);
        EXPECT_TRUE(g.checkRectTopBit(0, 0, 3, 3)) << "cell size " << size;
    }
}

// Every rectangle operation on every cell size gives what a cell-by-cell model gives, whatever
// the alignment of the rectangle.
TEST(MemRectBuffer, RectangleOperationsMatchCellByCell)
{
    Dice random(1234);
    for (int16_t size : {int16_t(1), int16_t(2), int16_t(4)}) {
        CMemRectBuffer g;
        // 37 is odd, so with one- and two-byte cells the rows start at changing offsets within a
        // machine word, and fills that work in wider steps meet different edges.
        const int32_t w = 37;
        const int32_t h = 11;
        g.create(size, w, h);
        const uint32_t mask = size == 1 ? 0xFF : (size == 2 ? 0xFFFF : 0xFFFFFFFF);
        // The model starts with zeros, so the first comparison also requires that create hands out
        // zeroed cells.
        std::vector<uint32_t> model(size_t(w * h));
        for (int round = 0; round < 400; ++round) {
            int32_t x0 = random.range(-3, w + 2);
            int32_t y0 = random.range(-3, h + 2);
            const int32_t x1 = random.range(-3, w + 2);
            const int32_t y1 = random.range(-3, h + 2);
            // -1 would select the clip rectangle, which the model does not follow. -2 is cut to
            // the same column 0 and keeps the meaning of a plain rectangle.
            if (x0 == -1)
                x0 = -2;
            const uint32_t v = random.next();
            const int op = random.range(0, 3);
            bool allEqual = true;
            bool noneEqual = true;
            // The limits do the same cut as the grid. With crossed corners the loops do not run
            // and both flags stay true, the answer expected for an empty rectangle.
            for (int32_t y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y) {
                for (int32_t x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) {
                    uint32_t& c = model[size_t(y * w + x)];
                    switch (op) {
                    case 0: c = v & mask; break;
                    case 1: c |= v & mask; break;
                    // The low four bits of each byte are kept; otherwise repeated ANDs would clear
                    // much of the grid and later rounds would compare mostly zeros.
                    case 2: c &= v | 0x0F0F0F0F; break;
                    default:
                        allEqual &= c == (v & mask);
                        noneEqual &= c != (v & mask);
                        break;
                    }
                }
            }
            switch (op) {
            case 0: g.fillRect(x0, y0, x1, y1, v); break;
            case 1: g.orRect(x0, y0, x1, y1, v); break;
            case 2: g.andRect(x0, y0, x1, y1, v | 0x0F0F0F0F); break;
            default:
                ASSERT_EQ(g.checkRect(x0, y0, x1, y1, v, false), allEqual);
                ASSERT_EQ(g.checkRect(x0, y0, x1, y1, v, true), noneEqual);
                break;
            }
            // The whole grid is compared, so a write outside the rectangle fails as well as a
            // wrong one inside.
            ASSERT_EQ(cellsOf(g), model) << "cell size " << size << " round " << round;
        }
    }
}

TEST(MemRectBuffer, Borders)
{
    CMemRectBuffer g;
    g.create8(7, 6);
    g.setClip(1, 1, 5, 4);
    // The arguments are thickness and value, and the frame lies inside the clip rectangle: columns
    // 1 and 5, rows 1 and 4.
    g.fillBorder(1, 1);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "0111110", "0100010", "0100010",
                                                   "0111110", "0000000"}));
    EXPECT_TRUE(g.checkBorder(1, 1, false));
    // A thickness of 2 takes in the zeros inside the frame.
    EXPECT_FALSE(g.checkBorder(2, 1, false));
    EXPECT_TRUE(g.checkBorder(1, 0, true));
    // The clip rectangle is four rows high, so two rows from the top and two from the bottom cover
    // it completely: 1 | 2 gives 3 on the frame and 0 | 2 gives 2 inside.
    g.orBorder(2, 2);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "0333330", "0322230", "0322230",
                                                   "0333330", "0000000"}));
    // Only the outer ring is ANDed: 3 & 1 is 1, while the inner 2 stays.
    g.andBorder(1, 1);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "0111110", "0122210", "0122210",
                                                   "0111110", "0000000"}));
    // Strips wider than half the clip rectangle overlap and cover it.
    g.fillBorder(3, 4);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "0444440", "0444440", "0444440",
                                                   "0444440", "0000000"}));
}

TEST(MemRectBuffer, FillCircle)
{
    CMemRectBuffer g;
    g.create8(7, 7);
    // The arguments are radius, value and centre. Radius 0 is a single cell.
    g.fillCircle(0, 1, 3, 3);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "0000000", "0000000", "0001000",
                                                   "0000000", "0000000", "0000000"}));
    g.fillRect(-1, 0, 0, 0, 0);
    // From the centre row outwards the spans reach 3, 3, 2 and 1 cells to each side, so the disc
    // ends in rows of three cells and not in single points.
    g.fillCircle(3, 1, 3, 3);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0011100", "0111110", "1111111", "1111111",
                                                   "1111111", "0111110", "0011100"}));
    // A disc reaching out of the grid is cut.
    g.fillRect(-1, 0, 0, 0, 0);
    g.fillCircle(2, 2, 0, 0);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"2220000", "2220000", "2200000", "0000000",
                                                   "0000000", "0000000", "0000000"}));
    EXPECT_EQ(g.errorWord, 0);
    // A span that starts at column -1 is cut like any other, not read as "the clip rectangle".
    g.fillRect(-1, 0, 0, 0, 0);
    // In rows 2 to 4 the span is columns -1 … 3, cut to 0 … 3. In rows 1 and 5 it is 0 … 2.
    g.fillCircle(2, 3, 1, 3);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"0000000", "3330000", "3333000", "3333000",
                                                   "3333000", "3330000", "0000000"}));
}

TEST(MemRectBuffer, CopyFromCutsAtBothClipRectangles)
{
    CMemRectBuffer source;
    source.create8(5, 4);
    fillFromRows(source, {"12345", "67891", "23456", "78912"});
    source.setClip(1, 1, 3, 2);  // block 789 / 345

    struct Case {
        int32_t x, y;
        std::vector<std::string> rows;
    };
    // The position is where the corner of the source's clip block lands. At (2, 2) only the 7 and
    // 8 of its first row fit; at (1, -1) the first row falls off the top and 345 lands in row 0.
    // At x = 4 and x = -3 the block misses the four columns completely.
    const Case cases[] = {
        {0, 0, {"7890", "3450", "0000"}},
        {-2, 0, {"9000", "5000", "0000"}},  // two leftmost columns cut off, lands on column 0
        {2, 2, {"0000", "0000", "0078"}},
        {1, -1, {"0345", "0000", "0000"}},
        {4, 0, {"0000", "0000", "0000"}},
        {-3, 0, {"0000", "0000", "0000"}},
    };
    for (const Case& c : cases) {
        CMemRectBuffer dest;
        dest.create8(4, 3);
        dest.copyFrom(source, c.x, c.y);
        EXPECT_EQ(rowsOf(dest), c.rows) << c.x << "," << c.y;
    }

    CMemRectBuffer dest;
    dest.create8(4, 3);
    // The destination's clip rectangle cuts too. The block would cover columns 0 … 2 from row 1
    // on, so its first column is lost and 89 and 45 remain.
    dest.setClip(1, 0, 2, 2);
    dest.copyFrom(source, 0, 1);
    EXPECT_EQ(rowsOf(dest), (std::vector<std::string>{"0000", "0890", "0450"}));
}

TEST(MemRectBuffer, CopyWithinOneGrid)
{
    const std::vector<std::string> start{"1234", "5678", "9123", "4567"};
    struct Case {
        int32_t x, y;
        std::vector<std::string> rows;
    };
    // Source and target overlap, and the result must be as if read from a copy of the start.
    // Moving down by one has to take the lower rows first, moving up the upper rows first; in the
    // wrong order 1234 would be repeated down the whole grid.
    const Case cases[] = {
        {0, 1, {"1234", "1234", "5678", "9123"}},
        {0, -1, {"5678", "9123", "4567", "4567"}},
        {1, 1, {"1234", "5123", "9567", "4912"}},
        {-1, -1, {"6784", "1238", "5673", "4567"}},
    };
    for (const Case& c : cases) {
        CMemRectBuffer g;
        g.create8(4, 4);
        fillFromRows(g, start);
        g.copyFrom(g, c.x, c.y);
        EXPECT_EQ(rowsOf(g), c.rows) << c.x << "," << c.y;
    }
}

TEST(MemRectBuffer, OrFromAndMatchesAt)
{
    CMemRectBuffer a;
    a.create8(4, 3);
    fillFromRows(a, {"1200", "0000", "0004"});
    CMemRectBuffer b;
    b.create8(3, 3);
    fillFromRows(b, {"111", "222", "444"});
    b.setClip(0, 1, 2, 2);
    a.setClip(2, 2, 3, 2);
    // The corner of b's clip block, 222 over 444, lands on the corner of a's clip rectangle, (2,
    // 2). There 0 | 2 gives 2 and 4 | 2 gives 6; the third column and the second row fall outside
    // a.
    a.orFrom(b);
    EXPECT_EQ(rowsOf(a), (std::vector<std::string>{"1200", "0000", "0026"}));
    EXPECT_EQ(a.errorWord, kOutside) << "cells beyond the grid are skipped and flagged";

    CMemRectBuffer pattern;
    pattern.create8(2, 1);
    fillFromRows(pattern, {"26"});
    a.resetClip();
    // The pattern is laid with its corner at the given cell of the other grid. One column to the
    // left it would compare 2 with 0 and fail.
    EXPECT_TRUE(pattern.matchesAt(a, 2, 2));
    EXPECT_FALSE(pattern.matchesAt(a, 1, 2));
    EXPECT_FALSE(pattern.matchesAt(a, 3, 2));
    fillFromRows(pattern, {"62"});
    EXPECT_TRUE(pattern.matchesAt(a, 3, 2)) << "cut by the other grid: only the '6' is compared";
    EXPECT_FALSE(pattern.matchesAt(a, 9, 9)) << "nothing left to compare";
}

TEST(MemRectBuffer, DifferentCellSizesDoNothing)
{
    CMemRectBuffer a;
    a.create8(4, 4);
    a.fillRect(-1, 0, 0, 0, 5);
    CMemRectBuffer b;
    b.create16(4, 4);
    b.fillRect(-1, 0, 0, 0, 7);

    a.copyFrom(b, 0, 0);
    // -1 marks a mismatch of cell sizes, distinct from the value for an outside access. It is set
    // on the grid the method is called on.
    EXPECT_EQ(a.errorWord, -1);
    a.errorWord = 0;
    a.orFrom(b);
    EXPECT_EQ(a.errorWord, -1);
    a.errorWord = 0;
    EXPECT_FALSE(a.matchesAt(b, 0, 0));
    EXPECT_EQ(a.errorWord, -1);
    // With x0 = -1 the check covers the whole clip rectangle, here the whole grid, and shows that
    // neither side was written.
    EXPECT_TRUE(a.checkRect(-1, 0, 0, 0, 5, false));
    EXPECT_TRUE(b.checkRect(-1, 0, 0, 0, 7, false));

    CMemRectBuffer image;
    image.create16(4, 4);
    CMemRectBuffer bytes;
    bytes.create8(4, 4);
    EXPECT_FALSE(bytes.isSimilarImage(image, 100.0f, 4096));
    EXPECT_EQ(bytes.errorWord, -1);
}

TEST(MemRectBuffer, StampGrids)
{
    CMemRectBuffer target;
    target.create8(4, 2);
    fillFromRows(target, {"1111", "1111"});
    zq::g_levelDataStampGrid = nullptr;
    zq::g_spriteStampGrid = nullptr;
    // orStamp and andStamp take their grid from one global pointer, copyStampKeyed from the other.
    // Null is allowed and makes them do nothing.
    target.orStamp(0, 0);
    target.andStamp(0, 0);
    target.copyStampKeyed(0, 0, 0);
    EXPECT_EQ(rowsOf(target), (std::vector<std::string>{"1111", "1111"})) << "unset stamps do nothing";

    CMemRectBuffer stamp;
    stamp.create8(2, 2);
    fillFromRows(stamp, {"23", "45"});
    zq::g_levelDataStampGrid = &stamp;
    // The stamp's corner goes to (1, 0): 1 | 2 and 1 | 3 both give 3, 1 | 4 and 1 | 5 both give 5.
    target.orStamp(1, 0);
    EXPECT_EQ(rowsOf(target), (std::vector<std::string>{"1331", "1551"}));
    // Only the stamp's first cell is inside the target, at (3, 1), and 1 & 2 is 0.
    target.andStamp(3, 1);
    EXPECT_EQ(rowsOf(target), (std::vector<std::string>{"1331", "1550"}));

    fillFromRows(stamp, {"90", "09"});
    zq::g_spriteStampGrid = &stamp;
    // The last argument is the key value, which is not copied. Only the stamp's second column is
    // inside, landing on column 0: its 0 overwrites row 0, and its 9 leaves the 1 in row 1.
    target.copyStampKeyed(-1, 0, 9);
    EXPECT_EQ(rowsOf(target), (std::vector<std::string>{"0331", "1550"}));
    // The stamp is a local of this test, so the globals must let go of it before it is destroyed.
    zq::g_levelDataStampGrid = nullptr;
    zq::g_spriteStampGrid = nullptr;
}

TEST(MemRectBuffer, IsSimilarImageThresholds)
{
    struct Case {
        int32_t format;
        uint16_t a, b;
        float threshold;
        bool similar;
    };
    // The channel differences of a pixel are added up and may equal the threshold. Format 4096
    // compares four 4-bit channels in sixteenths, so 0x1234 against 0x2345 is 4 / 16 = 0.25.
    // Format 8192 compares three 5-bit channels in thirty-seconds plus the top bit. These
    // fractions are exact in binary, so the limit cases are not blurred by rounding. A pixel of 0
    // matches only another 0, whatever the threshold.
    const Case cases[] = {
        {4096, 0x1234, 0x1234, 0.0f, true},
        {4096, 0x1234, 0x1235, 0.0625f, true},   // 1/16
        {4096, 0x1234, 0x1235, 0.06f, false},
        {4096, 0x1234, 0x2345, 0.25f, true},     // four channels, 1/16 each
        {4096, 0x1234, 0x2345, 0.24f, false},
        {4096, 0xF000, 0x0F00, 1.875f, true},    // 15/16 + 15/16
        {4096, 0xF000, 0x0F00, 1.87f, false},
        {8192, 0x0421, 0x0421, 0.0f, true},
        {8192, 0x0001, 0x0002, 0.03125f, true},  // 1/32
        {8192, 0x0001, 0x0002, 0.03f, false},
        {8192, 0x8421, 0x0421, 0.5f, true},      // the top bit counts half
        {8192, 0x8421, 0x0421, 0.49f, false},
        {8192, 0x7FFF, 0x0001, 2.875f, true},    // 31/32 + 31/32 + 30/32
        {8192, 0x7FFF, 0x0001, 2.87f, false},
        {4096, 0x0000, 0x0001, 100.0f, false},   // exactly one pixel is 0
        {8192, 0x0001, 0x0000, 100.0f, false},
        {8192, 0x0000, 0x0000, 0.0f, true},
    };
    for (const Case& c : cases) {
        CMemRectBuffer mine;
        mine.create16(2, 1);
        // The first pixel is equal on both sides and not 0, so the second alone decides.
        mine.set(0, 0, 0x0101);
        mine.set(1, 0, c.b);
        CMemRectBuffer other;
        other.create16(2, 1);
        other.set(0, 0, 0x0101);
        other.set(1, 0, c.a);
        EXPECT_EQ(mine.isSimilarImage(other, c.threshold, c.format), c.similar)
            << std::hex << c.a << " " << c.b << " " << c.threshold << " " << std::dec << c.format;
    }
}

TEST(MemRectBuffer, IsSimilarImagePlacementAndRefusals)
{
    CMemRectBuffer mine;
    mine.create16(3, 3);
    mine.fillRect(-1, 0, 0, 0, 0x1111);
    CMemRectBuffer other;
    other.create16(4, 4);
    other.fillRect(-1, 0, 0, 0, 0x2222);
    other.fillRect(2, 2, 3, 3, 0x1111);
    other.setClip(2, 2, 3, 3);  // its clip block lands on (0, 0) … (1, 1)
    EXPECT_TRUE(mine.isSimilarImage(other, 0.0f, 4096));
    // The block still lands on (0, 0), not on the corner of this clip rectangle, which only limits
    // what is compared. That is why the differing cell written at (0, 0) does no harm.
    mine.setClip(1, 1, 2, 2);  // only (1, 1) of the block is compared
    mine.set(0, 0, 0x7777);
    EXPECT_TRUE(mine.isSimilarImage(other, 0.0f, 4096));
    // With no pixel left to compare the answer is false, even under a threshold this wide.
    mine.setClip(2, 2, 2, 2);  // nothing of the 2 x 2 block reaches it
    EXPECT_FALSE(mine.isSimilarImage(other, 100.0f, 4096));

    mine.resetClip();
    EXPECT_FALSE(mine.isSimilarImage(other, 100.0f, 1234));
    // An unknown format is reported on the grid passed in.
    EXPECT_EQ(other.errorWord, -1);
    CMemRectBuffer empty;
    EXPECT_FALSE(mine.isSimilarImage(empty, 100.0f, 4096));
}

TEST(MemRectBuffer, NeighbourPassModes)
{
    const std::vector<std::string> start{"000000", "000000", "005000", "000000", "000000", "000000"};
    struct Case {
        int32_t mode;
        std::vector<std::string> rows;
    };
    // The pass takes a replacement, a key and a mode. Modes 1 and 2 write the replacement or the
    // key into the empty cells around the 5, diagonals included. The ring is one cell wide:
    // freshly written cells do not spread further within the pass.
    const Case cases[] = {
        {1, {"000000", "077700", "075700", "077700", "000000", "000000"}},
        {2, {"000000", "099900", "095900", "099900", "000000", "000000"}},
        {3, {"000000", "000000", "005000", "000000", "000000", "000000"}},
    };
    for (const Case& c : cases) {
        CMemRectBuffer g;
        g.create8(6, 6);
        fillFromRows(g, start);
        // The pass works inside the clip rectangle, so one cell is kept free all round and each
        // visited cell has eight neighbours in the grid.
        g.shrinkClip();
        g.neighbourPass(7, 9, c.mode);
        EXPECT_EQ(rowsOf(g), c.rows) << "mode " << c.mode;
    }

    // Mode 3 turns key cells into the replacement over the clip rectangle.
    CMemRectBuffer g;
    g.create8(3, 1);
    fillFromRows(g, {"919"});
    // The key 9 becomes 4 even in the edge cells, since mode 3 does not need neighbours.
    g.neighbourPass(4, 9, 3);
    EXPECT_EQ(rowsOf(g)[0], "414");
}

TEST(MemRectBuffer, NeighbourPassStaysInsideTheGrid)
{
    // With the clip rectangle on the whole grid the edge cells are left alone (their neighbours
    // would lie outside the cells).
    CMemRectBuffer g;
    g.create8(4, 4);
    fillFromRows(g, {"5000", "0000", "0000", "0003"});
    g.neighbourPass(7, 9, 1);
    // The corner 5 reaches only (1, 1) and the corner 3 only (2, 2). Cell (1, 0) also touches the
    // 5 but lies on the edge and stays 0.
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"5000", "0700", "0070", "0003"}));
}

TEST(MemRectBuffer, FloodFillFillsTheFourConnectedRegion)
{
    CMemRectBuffer g;
    g.create8(7, 6);
    fillFromRows(g, {"1111111", "1000101", "1011101", "1101001", "1000101", "1111111"});
    // A small clip rectangle away from the start cell: it must not limit the fill, which sets it
    // back to the whole grid.
    g.setClip(2, 2, 3, 3);
    // The arguments are value and start cell. The 0 at (2, 3) touches the filled (1, 2) only
    // diagonally and is not reached.
    g.floodFill(2, 1, 1);
    EXPECT_EQ(g.getClip(), _rect(0, 0, 6, 5)) << "the fill works on the whole grid";
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"1111111", "1222101", "1211101", "1101001",
                                                   "1000101", "1111111"}));
    // A second fill takes the region below. It stops before (4, 3), which again touches it only
    // across a corner.
    g.floodFill(3, 2, 4);
    EXPECT_EQ(rowsOf(g), (std::vector<std::string>{"1111111", "1222101", "1211101", "1131001",
                                                   "1333101", "1111111"}));
}

TEST(MemRectBuffer, FloodFillRefusals)
{
    const std::vector<std::string> open{"11111", "10001", "10000", "11111"};
    CMemRectBuffer g;
    g.create8(5, 4);
    fillFromRows(g, open);
    // The 0 at (4, 2) is on the border, so the start region is not closed off by walls.
    g.floodFill(2, 1, 1);
    EXPECT_EQ(rowsOf(g), open) << "a 0 on the border stops the fill";

    const std::vector<std::string> closed{"11111", "10001", "10001", "11111"};
    fillFromRows(g, closed);
    g.floodFill(0, 1, 1);
    g.floodFill(0x100, 1, 1);  // cut to the cell size: 0
    EXPECT_EQ(rowsOf(g), closed) << "a fill with 0 does nothing";
    g.floodFill(2, 0, 0);
    EXPECT_EQ(rowsOf(g), closed) << "a start cell that is not 0 changes nothing";
    EXPECT_EQ(g.errorWord, 0);
    // Row 5 of a grid with four rows: unlike the refusals above, a start outside the grid sets the
    // error word.
    g.floodFill(2, 5, 1);
    EXPECT_EQ(rowsOf(g), closed);
    EXPECT_EQ(g.errorWord, kOutside);
}

// Random walls: the fill equals a breadth-first search of the start cell's region.
TEST(MemRectBuffer, FloodFillMatchesBreadthFirstSearch)
{
    Dice random(99);
    for (int round = 0; round < 20; ++round) {
        const int32_t w = 40;
        const int32_t h = 30;
        CMemRectBuffer g;
        g.create16(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                g.set(x, y, random.range(0, 99) < 35 ? 1 : 0);
        // Closes the border, since the fill refuses a grid with a 0 there. The search below relies
        // on it too: it looks at neighbours without a range check.
        g.fillBorder(1, 1);
        const int32_t sx = random.range(1, w - 2);
        const int32_t sy = random.range(1, h - 2);
        // The random walls may have covered the start cell, and the fill would then change
        // nothing.
        g.set(sx, sy, 0);

        std::vector<uint32_t> expected = cellsOf(g);
        std::deque<std::pair<int32_t, int32_t>> queue{{sx, sy}};
        expected[size_t(sy * w + sx)] = 5;
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop_front();
            const std::pair<int32_t, int32_t> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& [nx, ny] : next) {
                uint32_t& c = expected[size_t(ny * w + nx)];
                if (c == 0) {
                    // Cells are marked when queued, not when taken out, so none enters the queue
                    // twice.
                    c = 5;
                    queue.push_back({nx, ny});
                }
            }
        }
        g.floodFill(5, sx, sy);
        ASSERT_EQ(cellsOf(g), expected) << "round " << round;
    }
}

// A 4096 x 4096 spiral corridor: one region of about eight million cells, a single path that
// winds to the centre.
TEST(MemRectBuffer, FloodFillOfALargeSpiral)
{
    const int32_t n = 4096;
    CMemRectBuffer g;
    uint8_t* cells = g.create8(n, n);
    // Walls on the even rings; each wall ring k > 0 has a gap at (k + 1, k) leading inwards, and a
    // block at (k + 2, k + 1) makes the corridor inside go the whole way round before the next gap.
    for (int32_t k = 0; k <= n / 2 - 1; k += 2) {
        g.setClip(k, k, n - 1 - k, n - 1 - k);
        g.fillBorder(1, 1);
        // The outermost ring gets no gap, because a 0 on the border would stop the fill.
        if (k > 0)
            g.set(k + 1, k, 0);
        if (k + 2 < n - 1 - k)
            g.set(k + 2, k + 1, 1);
    }
    // The loop leaves the clip rectangle on the innermost ring.
    g.resetClip();
    int64_t zeros = 0;
    for (int64_t i = 0; i < int64_t(n) * n; ++i)
        zeros += cells[i] == 0;
    // Makes sure the walls really left a large corridor; the comparison below would also hold for
    // a nearly solid grid.
    ASSERT_GT(zeros, int64_t(n) * n / 3);

    // The corridor is one long path, so a fill that recursed from cell to cell would nest millions
    // of calls deep.
    g.floodFill(2, 1, 1);
    int64_t filled = 0;
    int64_t left = 0;
    for (int64_t i = 0; i < int64_t(n) * n; ++i) {
        filled += cells[i] == 2;
        left += cells[i] == 0;
    }
    // Equal counts mean that the whole corridor was reached from one start cell, so it is a single
    // region.
    EXPECT_EQ(filled, zeros);
    EXPECT_EQ(left, 0);
}

TEST(MemRectBuffer, Smooth)
{
    CMemRectBuffer g;
    g.create8(5, 5);
    g.set(2, 2, 130);
    g.smooth();
    // Weights are 5 for the cell itself and 1 for each of its eight neighbours, 13 in total. The
    // neighbours of the 130 therefore get 10 each.
    EXPECT_EQ(g.get(2, 2), 50u);          // 5 * 130 / 13
    EXPECT_EQ(g.get(1, 1), 10u);          // 130 / 13
    EXPECT_EQ(g.get(0, 0), 0u) << "the outer rows and columns stay";

    CMemRectBuffer big;
    big.create32(3, 3);
    // Thirteen times the largest value needs more than 32 bits. If the sum wrapped, the quotient
    // would come out smaller than the cells.
    big.fillRect(-1, 0, 0, 0, 0xFFFFFFFFu);
    big.smooth();
    EXPECT_EQ(big.get(1, 1), 0xFFFFFFFFu) << "sums of 4-byte cells do not wrap";

    // Only the clip block's interior changes, read from the cells before the pass.
    CMemRectBuffer part;
    part.create8(5, 3);
    fillFromRows(part, {"00000", "09990", "00000"});
    part.setClip(1, 0, 3, 2);
    // Only (2, 1) is inside the 3 x 3 clip block's edge: (5 * 9 + 9 + 9) / 13 = 63 / 13, cut to 4.
    part.smooth();
    EXPECT_EQ(rowsOf(part), (std::vector<std::string>{"00000", "09490", "00000"}));
}

using MemRectBufferFile = TempFolder;

TEST_F(MemRectBufferFile, RawDumpOfTwoByteGrids)
{
    CMemRectBuffer g;
    g.create16(3, 2);
    g.set(0, 0, 0x1234);
    g.set(2, 1, 0xABCD);
    ASSERT_TRUE(g.writeRaw(path("grid.raw").c_str()));
    const std::vector<uint8_t> bytes = readBytes("grid.raw");
    // The dump is just the cells, without a header: 3 * 2 cells of two bytes. The low byte comes
    // first, so the last byte is the high byte of 0xABCD.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[11], 0xAB);

    CMemRectBuffer back;
    back.create16(3, 2);
    ASSERT_TRUE(back.readRaw(path("grid.raw").c_str()));
    EXPECT_EQ(cellsOf(back), cellsOf(g));

    writeFile("short.raw", std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(back.readRaw(path("short.raw").c_str()));
    EXPECT_EQ(cellsOf(back), cellsOf(g)) << "a short file leaves the cells alone";
    EXPECT_FALSE(back.readRaw(path("missing.raw").c_str()));

    CMemRectBuffer bytesGrid;
    bytesGrid.create8(3, 2);
    // Grids with one-byte cells can neither write nor read a raw dump, even with matching
    // dimensions.
    EXPECT_FALSE(bytesGrid.writeRaw(path("g8.raw").c_str()));
    EXPECT_FALSE(bytesGrid.readRaw(path("grid.raw").c_str()));
    CMemRectBuffer empty;
    EXPECT_FALSE(empty.writeRaw(path("e.raw").c_str()));
}

// --- stored form ---

namespace {

// A grid of the given cell size with a partial clip, outside value 255 and distinct cells.
void makeStoredSample(CMemRectBuffer& g, int16_t size)
{
    // The grid owns its cells, which state_get requires.
    g.create(size, 7, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            g.set(x, y, 0x01010101u * uint32_t(y * 7 + x + 1) + (size == 4 ? 0x80000000u : 0));
    g.setClip(1, 2, 5, 3);
    g.setOutsideValue255();
}

// A snapshot for before-and-after comparisons. It holds the address of the cells too, so equality
// also means that the storage was not replaced by a copy with the same content.
struct GridImage {
    int16_t cellSize;
    int32_t width, height, clipWidth, clipHeight;
    uint32_t outside;
    _rect clip;
    const void* cells;
    std::vector<uint32_t> values;
    bool operator==(const GridImage&) const = default;
};

GridImage imageOf(CMemRectBuffer& g)
{
    return {g.getCellSize(), g.getWidth(), g.getHeight(), g.getClipWidth(), g.getClipHeight(),
            g.getOutsideValue(), g.getClip(), g.getCells(), cellsOf(g)};
}

std::vector<uint8_t> storedBytes(CMemRectBuffer& g)
{
    _datastream stream(64);
    EXPECT_TRUE(g.state_get(stream));
    // Only the bytes up to the write position belong to the stored form.
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getPosition());
}

}  // namespace

TEST(MemRectBufferStore, RoundTripsOfEveryCellSize)
{
    for (int16_t size : {int16_t(1), int16_t(2), int16_t(4)}) {
        CMemRectBuffer g;
        makeStoredSample(g, size);
        const std::vector<uint8_t> bytes = storedBytes(g);
        // Opening mark, cell size, five 4-byte fields, four clip coordinates, the cells and the
        // closing mark. For two-byte cells this is 5 + 2 + 20 + 16 + 70 + 6 = 119.
        ASSERT_EQ(bytes.size(), size_t(5 + 2 + 5 * 4 + 4 * 4 + size * 35 + 6));
        // A mark is a two-byte length, low byte first, followed by its text.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), std::string("\x03\x00mrb", 5));
        EXPECT_EQ(std::string(bytes.end() - 6, bytes.end()), std::string("\x04\x00/mrb", 6));
        EXPECT_EQ(bytes[5], uint8_t(size));
        EXPECT_EQ(bytes[23], 255) << "outside value, low byte first";

        CMemRectBuffer back;
        uint8_t attached[4] = {};
        // The target starts on attached cells, so reading has to give it cells of its own and must
        // not write into this small array.
        back.attach8(attached, 2, 2);
        _datastream in(bytes.data(), int32_t(bytes.size()));
        ASSERT_TRUE(back.state_set(in));
        EXPECT_EQ(in.getRemaining(), 0);
        EXPECT_TRUE(back.ownsCells());
        GridImage a = imageOf(g);
        GridImage b = imageOf(back);
        // The two grids have different storage by nature, so the addresses are left out of this
        // comparison.
        a.cells = b.cells = nullptr;
        EXPECT_EQ(a, b) << "cell size " << size;
        EXPECT_EQ(storedBytes(back), bytes) << "a read grid writes the same bytes";
    }
}

TEST(MemRectBufferStore, StateGetOfAnAttachedGridRaises)
{
    zq::test::RaiseCapture raised;
    uint16_t cells[4] = {};
    CMemRectBuffer g;
    g.attach16(cells, 2, 2);
    _datastream stream(16);
    EXPECT_FALSE(g.state_get(stream));
    // The refusal comes before the first byte is written, so the stream stays usable.
    EXPECT_EQ(stream.getPosition(), 0);
    ASSERT_EQ(raised.messages().size(), 1u);
    EXPECT_EQ(raised.messages()[0], "mrb: state_get not allowed for static mrb's...");
}

TEST(MemRectBufferStore, EmptyOwnedGridRoundTrips)
{
    CMemRectBuffer g;
    // A grid of 0 x 0 counts as owned and may be stored, although it has no cells.
    g.create8(0, 0);
    const std::vector<uint8_t> bytes = storedBytes(g);
    CMemRectBuffer back;
    _datastream in(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(back.state_set(in));
    EXPECT_EQ(back.getWidth(), 0);
    EXPECT_FALSE(back.hasCells());
}

TEST(MemRectBufferStore, StreamCutAnywhereFailsAndKeepsTheGrid)
{
    zq::test::RaiseCapture raised;
    CMemRectBuffer sample;
    makeStoredSample(sample, 2);
    const std::vector<uint8_t> bytes = storedBytes(sample);

    CMemRectBuffer g;
    // Cell size and clip rectangle differ from the stored grid, so any field taken over too early
    // would show in the snapshot.
    makeStoredSample(g, 1);
    g.setClip(0, 0, 1, 1);
    const GridImage before = imageOf(g);
    // The cuts run through each prefix length, including those within the closing mark. There the
    // cells have already arrived, and still nothing may be taken over.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        raised.messages().clear();
        _datastream in(bytes.data(), int32_t(cut));
        EXPECT_FALSE(g.state_set(in)) << "cut at " << cut;
        EXPECT_FALSE(raised.messages().empty()) << "cut at " << cut;
        ASSERT_EQ(imageOf(g), before) << "cut at " << cut;
    }
}

TEST(MemRectBufferStore, BadFieldsFailWithTheirName)
{
    zq::test::RaiseCapture raised;
    CMemRectBuffer sample;
    makeStoredSample(sample, 2);
    const std::vector<uint8_t> good = storedBytes(sample);

    // Overwrites four bytes, low byte first as in the stored form.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        bool wide;
        const char* expected;
    };
    // Offsets: mark 0, cellSize 5, width 7, height 11, clipWidth 15, clipHeight 19, outside 23,
    // clip 27 … 39, cells 43.
    const Case cases[] = {
        {"cell size 3", 5, 3, false, "'cellSize'"},
        {"cell size 0", 5, 0, false, "'cellSize'"},
        {"negative width", 7, uint32_t(-7), true, "'width'"},
        {"negative height", 11, uint32_t(-1), true, "'height'"},
        {"huge width", 7, 0x7FFFFFFF, true, "'cells'"},
        {"above 256 MiB", 7, 0x01000000, true, "'cells'"},
        {"more than remains", 11, 6, true, "'cells'"},
        {"clip width", 15, 4, true, "'clip.x'"},
        {"clip x1 outside", 35, 7, true, "'clip.x'"},
        {"clip x0 negative", 27, uint32_t(-1), true, "'clip.x'"},
        {"clip y1 before y0", 39, 1, true, "'clip.y'"},
        {"mark", 2, 'x', false, "expected mark 'mrb'"},
        {"end mark", good.size() - 1, 'x', false, "expected mark '/mrb'"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.wide)
            put32(bytes, c.at, c.value);
        else
            bytes[c.at] = uint8_t(c.value);
        CMemRectBuffer g;
        g.create8(2, 2);
        g.set(1, 1, 9);
        const GridImage before = imageOf(g);
        raised.messages().clear();
        _datastream in(bytes.data(), int32_t(bytes.size()));
        EXPECT_FALSE(g.state_set(in)) << c.what;
        // Exactly one message: reading stops at the first bad field and does not report errors
        // that follow from it.
        ASSERT_EQ(raised.messages().size(), 1u) << c.what;
        EXPECT_NE(raised.messages()[0].find(c.expected), std::string::npos)
            << c.what << ": " << raised.messages()[0];
        EXPECT_EQ(imageOf(g), before) << c.what;
    }
}

// Whatever is worked out from a grid tells by its identity and change count whether the cells may
// have changed since: every operation that writes cells or geometry counts, reading does not, and
// no two grids share an identity.
TEST(MemRectBuffer, EveryWriteCountsAChangeAndNoReadDoes)
{
    CMemRectBuffer g;
    g.create32(8, 8);
    CMemRectBuffer other;
    other.create32(8, 8);
    EXPECT_NE(g.identity(), other.identity());
    // The lambdas capture nothing, so they convert to plain function pointers and fit into a
    // constant table with their names.
    const struct {
        const char* name;
        void (*write)(CMemRectBuffer&, CMemRectBuffer&);
    } writes[] = {
        {"set", [](CMemRectBuffer& b, CMemRectBuffer&) { b.set(1, 1, 5); }},
        {"cellAddress", [](CMemRectBuffer& b, CMemRectBuffer&) { (void)b.cellAddress(2, 2); }},
        {"fillRect", [](CMemRectBuffer& b, CMemRectBuffer&) { b.fillRect(0, 0, 2, 2, 7); }},
        {"orRect", [](CMemRectBuffer& b, CMemRectBuffer&) { b.orRect(0, 0, 2, 2, 8); }},
        {"andRect", [](CMemRectBuffer& b, CMemRectBuffer&) { b.andRect(0, 0, 2, 2, 1); }},
        {"replaceInRect", [](CMemRectBuffer& b, CMemRectBuffer&) { b.replaceInRect(0, 0, 7, 7, 1, 2); }},
        {"fillBorder", [](CMemRectBuffer& b, CMemRectBuffer&) { b.fillBorder(1, 3); }},
        {"orBorder", [](CMemRectBuffer& b, CMemRectBuffer&) { b.orBorder(1, 4); }},
        {"andBorder", [](CMemRectBuffer& b, CMemRectBuffer&) { b.andBorder(1, 4); }},
        {"fillCircle", [](CMemRectBuffer& b, CMemRectBuffer&) { b.fillCircle(2, 9, 4, 4); }},
        {"copyFrom", [](CMemRectBuffer& b, CMemRectBuffer& o) { b.copyFrom(o, 0, 0); }},
        {"orFrom", [](CMemRectBuffer& b, CMemRectBuffer& o) { b.orFrom(o); }},
        {"neighbourPass", [](CMemRectBuffer& b, CMemRectBuffer&) { b.neighbourPass(1, 2, 0); }},
        {"floodFill", [](CMemRectBuffer& b, CMemRectBuffer&) { b.floodFill(6, 4, 4); }},
        {"smooth", [](CMemRectBuffer& b, CMemRectBuffer&) { b.smooth(); }},
        {"markChanged", [](CMemRectBuffer& b, CMemRectBuffer&) { b.markChanged(); }},
        {"create", [](CMemRectBuffer& b, CMemRectBuffer&) { b.create32(8, 8); }},
        {"setDims", [](CMemRectBuffer& b, CMemRectBuffer&) { b.setDims(4, 8, 8); }},
        {"allocData", [](CMemRectBuffer& b, CMemRectBuffer&) { b.allocData(); }},
        {"reset", [](CMemRectBuffer& b, CMemRectBuffer&) { b.reset(); }},
    };
    // The entries run in order on the same grid, so reset comes last: it leaves no cells for
    // another entry to write to.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const uint64_t before = g.changeCount();
        w.write(g, other);
        // Only growth is required, not a step of one, because an operation may count several
        // times. Equal content is no excuse: after copyFrom both grids hold only zeros, so orFrom
        // changes no value and must still count.
        EXPECT_GT(g.changeCount(), before);
    }

    CMemRectBuffer read;
    read.create32(8, 8);
    const uint64_t before = read.changeCount();
    const uint64_t identity = read.identity();
    (void)read.get(1, 1);
    (void)read.checkRect(0, 0, 3, 3, 0, false);
    (void)read.checkBorder(1, 0, true);
    (void)read.matchesAt(other, 0, 0);
    // Moving the clip rectangle is no change either, as it touches neither cells nor dimensions.
    read.setClip(1, 1, 5, 5);
    read.resetClip();
    EXPECT_EQ(read.changeCount(), before);
    EXPECT_EQ(read.identity(), identity);
}
