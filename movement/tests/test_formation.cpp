// Formations: row tables by kind and count, slots of single and composed rows, the rear unit, the
// row centre and the turning of offsets.
#include "movement/formation.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zq;

namespace {

CFormation make(int16_t kind, int16_t units, int16_t width, bool rear = false, int16_t rearOffset = 0)
{
    CFormation f;
    f.setKind(kind);
    f.setUnitCount(units);
    f.setWidth(width);
    f.setRearUnit(rear, rearOffset);
    return f;
}

std::vector<std::pair<int32_t, int32_t>> slots(CFormation f)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < f.unitCount(); ++i) {
        f.getSlotPos(i);
        out.emplace_back(f.slotX(), f.slotY());
        EXPECT_EQ(f.spacing(), 48);
    }
    return out;
}

}  // namespace

TEST(Formation, RowTablesByKindAndCount)
{
    struct Case {
        int16_t kind;
        int16_t units;
        bool rear;
        std::vector<uint16_t> rows;
        std::vector<int32_t> units_;
    };
    const std::vector<Case> cases = {
        {1, 4, false, {0x30}, {4}},
        {1, 5, false, {0x10, 0x11, 0x30}, {1, 1, 3}},
        {1, 10, false, {0x10, 0x11, 0x30}, {2, 2, 6}},
        {2, 11, false, {0x30}, {11}},
        {2, 12, false, {0x20, 0x21, 0x30, 0x40, 0x41}, {1, 1, 8, 1, 1}},
        {3, 12, false, {0x01, 0x30}, {9, 3}},
        {1, 5, true, {0x30, 0x100}, {4, 1}},
        {1, 6, true, {0x10, 0x11, 0x30, 0x100}, {1, 1, 3, 1}},
        {0, 1, true, {0x30}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " units " << c.units << " rear " << c.rear);
        const CFormation f = make(c.kind, c.units, 4, c.rear);
        EXPECT_EQ(f.rows(), c.rows);
        std::vector<int32_t> units;
        for (int32_t r = 0; r < f.rowCount(); ++r)
            units.push_back(f.unitsInRow(r));
        EXPECT_EQ(units, c.units_);
        EXPECT_EQ(f.unitsBefore(f.rowCount() - 1) + f.unitsInRow(f.rowCount() - 1), c.units);
        EXPECT_EQ(f.rowOfUnit(c.units - 1), f.rowCount() - 1);
    }
}

TEST(Formation, SingleRowRanksAndEvenShift)
{
    // 7 units at width 3: ranks of 3, 3, 1; the last unit in the centre column.
    EXPECT_EQ(slots(make(0, 7, 3)), (std::vector<std::pair<int32_t, int32_t>>{
                                         {-2, 0}, {0, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}, {0, 4}}));
    // An even rank sits half a slot to the left of an odd one's columns.
    EXPECT_EQ(slots(make(0, 4, 4)), (std::vector<std::pair<int32_t, int32_t>>{{-3, 0}, {-1, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(slots(make(0, 5, 3)),
              (std::vector<std::pair<int32_t, int32_t>>{{-2, 0}, {0, 0}, {2, 0}, {-1, 2}, {1, 2}}));
    const CFormation f = make(0, 7, 3);
    EXPECT_EQ(f.ranksOfRow(0), 3);
}

TEST(Formation, ComposedRowsTakeTheirOffsets)
{
    // Kind 1 with 5 units at width 3: the wings sit (W/2 + 1) slots out and 10 ranks ahead.
    EXPECT_EQ(slots(make(1, 5, 3)),
              (std::vector<std::pair<int32_t, int32_t>>{{-4, -20}, {4, -20}, {-2, 0}, {0, 0}, {2, 0}}));
    // Kind 2 with 12 units at width 4: front and back side rows of one unit, a main row of 8.
    const std::vector<std::pair<int32_t, int32_t>> s = slots(make(2, 12, 4));
    EXPECT_EQ(s[0], std::make_pair(-6, -20));
    EXPECT_EQ(s[1], std::make_pair(6, -20));
    EXPECT_EQ(s[2], std::make_pair(-3, 0));
    EXPECT_EQ(s[9], std::make_pair(3, 2));
    EXPECT_EQ(s[10], std::make_pair(-6, 20));
    EXPECT_EQ(s[11], std::make_pair(6, 20));
}

TEST(Formation, RearUnitStandsAloneBehind)
{
    // 7 units, rear flag: a main row of 6 at width 3 (two ranks), the rear unit 6 / 3 - 1 + 2 ranks
    // behind.
    const std::vector<std::pair<int32_t, int32_t>> s = slots(make(0, 7, 3, true, 2));
    EXPECT_EQ(s[5], std::make_pair(2, 2));
    EXPECT_EQ(s[6], std::make_pair(0, 6));
    // 8 units: 7 in the main row leave a remainder, no rank is taken off.
    const std::vector<std::pair<int32_t, int32_t>> t = slots(make(0, 8, 3, true, 0));
    EXPECT_EQ(t[7], std::make_pair(0, 4));
}

TEST(Formation, RowCentreSlot)
{
    CFormation f = make(0, 6, 4);
    f.setRowCenterSlot(0);
    // m = 4: slot of index 2 (x 1) moved half a slot left.
    EXPECT_EQ(f.slotX(), 0);
    EXPECT_EQ(f.slotY(), 0);
    CFormation g = make(0, 3, 5);
    g.setRowCenterSlot(0);
    EXPECT_EQ(g.slotX(), 0);
}

TEST(Formation, RotationAndHelpers)
{
    struct Case {
        int32_t angle, x, y, scale, ex, ey;
    };
    for (const Case& c : {Case{90, 2, 0, 48, 48, 0}, Case{0, 2, 0, 48, 0, 24}, Case{0, 0, 2, 48, -48, 0},
                          Case{450, 2, 0, 48, 48, 0}, Case{-90, 2, 0, 48, -48, 0}, Case{180, 0, 4, 48, 96, 0}}) {
        SCOPED_TRACE(c.angle);
        int32_t x = 0;
        int32_t y = 0;
        rotateFormationOffset(c.angle, c.x, c.y, c.scale, x, y);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
    EXPECT_EQ(formationLineUnits(0, 0, 300, 400, 48, 99), 17);  // (500 - 100) * 2 / 48 + 1
    EXPECT_EQ(formationLineUnits(0, 0, 300, 400, 0, 99), 26);   // spacing 32
    EXPECT_EQ(formationLineUnits(0, 0, 300, 400, 48, 10), 10);
    EXPECT_FLOAT_EQ(sinDegree(30), 0.5f);
    EXPECT_EQ(cosDegree(-270), 0.0f);
}
