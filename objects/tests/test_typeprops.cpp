// Tests of the type property accessors: missing rows and cells, clamping, the attribute words
// and the handler binding by class.
#include "behaviour/handlers/defaulthandlers.h"
#include "objects/placed/tileobjects.h"
#include "objects/records/typemotion.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objecttestworld.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Checks the type accessors against a small item table loaded anew for every test. Each set()
// names a row, a column and the cell's values; column 98 holds the class, so row 1 is of class 3
// and rows 5 and 6 are of class 7. The tests read those rows through the accessors and compare
// words, clamped values and handler handles. The motion-value test at the end stands outside the
// fixture and loads, replaces and clears tables of its own.
class TypePropsTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(1, 98, {3})
            .set(1, 9, {70000, -40000})
            .set(1, 17, {-5})
            .set(1, 11, {40000})
            .set(1, 108, {1})
            .set(1, 104, {1})
            .set(1, 123, {1})
            .set(2, 98, {4})
            .set(2, 96, {1})
            .set(2, 107, {1})
            .set(3, 98, {5})
            .set(4, 98, {2})
            .set(4, 108, {1})
            .set(4, 103, {1})
            .set(5, 98, {7})
            .set(5, 115, {9})
            .set(6, 98, {7})
            .set(6, 115, {1})
            .set(7, 98, {1})
            .set(8, 128, {0, 2000})
            .setFloat(kSettingsRow, kColReloadShortening, 0.25f)
            .load();
    }
};

// The handle of a Process or Draw handler (the same function keeps its first handle).
uint32_t handleOf(void (*fn)(_OBJECT*), HandlerKind kind = HandlerKind::Process)
{
    // The expected handle is therefore the same whether the accessor or the test registers the
    // function first.
    return uint32_t(handlerTable().add(kind, fn, "test"));
}

TEST_F(TypePropsTest, MissingRowsAndCellsReadZeroAndWordsAreClamped)
{
    // Besides a negative and an unloaded row these are numbers beyond 16 bits: 0x8001 with its top
    // bit dropped would be row 1, which exists and would answer class 3.
    for (int32_t row : {-1, 32768, 0x8001, 9000, 0}) {
        EXPECT_EQ(typeLong(row, 98), 0) << row;
        EXPECT_EQ(getTypeProcessFn(row), 0u) << row;
        EXPECT_EQ(getTypeObjectFlags(row), 0u) << row;
    }
    EXPECT_EQ(typeLong(1, 5000), 0);
    EXPECT_EQ(typeLong(1, 98, 3), 0);
    // A plain cast would wrap instead of clamping: 70000 would read 4464 and -40000 would read
    // 25536.
    EXPECT_EQ(getTypeCol9Value0(1), INT16_MAX);
    EXPECT_EQ(getTypeCol9Value1(1), INT16_MIN);
    EXPECT_EQ(getTypeCol11Value0(1), INT16_MAX);
    EXPECT_EQ(getTypeCol17(1), -5);
}

TEST_F(TypePropsTest, AttributeWordsFollowTheClass)
{
    EXPECT_EQ(getTypeAttribs1(1), 0x10000000u);
    EXPECT_EQ(getTypeAttribs1(2), 0u);
    // Class 3 with columns 108 and 104 and 123 (no 0x10000).
    EXPECT_EQ(getTypeObjectFlags(1), 0x98400080u | 0x02000000u | 0x04000000u);
    // Class 4 with 96 and 107, without 123.
    EXPECT_EQ(getTypeObjectFlags(2), 0x20200200u + 0x18u + 0x00010000u);
    // Row 3 has nothing but its class 5, so the 0x00010000 here is the bit that row 2 also gets
    // for lacking column 123.
    EXPECT_EQ(getTypeObjectFlags(3), 0x20200210u + 0x00010000u);
    EXPECT_EQ(getTypeObjectFlags(4), 0u);  // class 2 ignores its boolean columns
    // Class 1 gets its single bit only, without 0x00010000 although column 123 is missing here
    // too.
    EXPECT_EQ(getTypeObjectFlags(7), 0x80000000u);
    EXPECT_EQ(getTypeAttribs4(1), 0x08000000u);
    EXPECT_EQ(getTypeAttribs4(4), 0u);
}

TEST_F(TypePropsTest, HandlersFallBackToTheClassDefaults)
{
    EXPECT_EQ(getTypeProcessFn(1), handleOf(&ProcessDefaultClass3));
    EXPECT_EQ(getTypeDrawFn(1), handleOf(&DrawDefaultClass3, HandlerKind::Draw));
    EXPECT_EQ(getTypeProcessFn(2), handleOf(&ProcessDefault));
    EXPECT_EQ(getTypeDrawFn(3), handleOf(&DrawDefault, HandlerKind::Draw));
    EXPECT_EQ(getTypeProcessFn(4), handleOf(&ProcessDefaultClass2));
    // Class 7 with column 115 = 9: processed as a unit, never drawn.
    EXPECT_EQ(getTypeProcessFn(5), handleOf(&ProcessDefaultClass3));
    EXPECT_EQ(getTypeDrawFn(5), 0u);
    // Rows 5 and 6 differ only in column 115, so the value 1 instead of 9 is what selects the tile
    // handler.
    EXPECT_EQ(getTypeProcessFn(6), handleOf(&ProcessTileObject));
    // Guards the comparisons above: were registration to answer 0, a missing handler would equal
    // the expected one.
    EXPECT_NE(handleOf(&ProcessDefaultClass3), 0u);
}

TEST_F(TypePropsTest, ReloadTimeShortenedWhileTheEffectHolds)
{
    _OBJECT object{};
    // A zeroed object has weapon type 0, which has no row, so its reload time reads 0.
    EXPECT_EQ(getWeaponReloadTime(object), 0);
    object.sWeaponType = 8;
    EXPECT_EQ(getWeaponReloadTime(object), 2000);
    // Bit 24 switches the shortening on: the settings row holds 0.25, so 2000 becomes 2000 * (1 -
    // 0.25) = 1500.
    object.lObjAttribs4 |= 1u << 24;
    EXPECT_EQ(getWeaponReloadTime(object), 1500);

    int32_t half = 0;
    int32_t full = 0;
    // Only rows 5 and 6 set column 115, so the expected pair comes from no value in the table;
    // full is twice half.
    getTypeCol115Pair(object, 900, half, full);
    EXPECT_EQ(half, 640);
    EXPECT_EQ(full, 1280);
}

}  // namespace

// The motion values answer what the plain reads answer, for present and missing rows, and a type's
// values are read again once the database changed.
TEST(TypeMotionValuesTest, AnswerThePlainReadsAndFollowTheDatabase)
{
    const auto expectPlain = [](int32_t row) {
        const TypeMotionValues v = typeMotionValues(row);
        for (int32_t n = 0; n < 5; ++n)
            EXPECT_EQ(v.speedProfile[n], typeFloat(row, 16, n)) << row << " " << n;
        EXPECT_EQ(v.deceleration, typeFloat(row, 14)) << row;
        EXPECT_EQ(v.collisionRadius, typeLong(row, 24)) << row;
        EXPECT_EQ(v.avoidRadius, typeLong(row, 25)) << row;
    };
    TypeTable()
        .setFloats(2, 16, {20.0f, 200.0f, 24.0f, 50.0f, 30.0f})
        .setFloat(2, 14, 300.0f)
        .set(2, 24, {12})
        .set(2, 25, {30})
        .set(3, 24, {7})
        .load();
    // Row 2 has all the columns, row 3 only column 24; the others are missing or out of range and
    // must read zero the same way.
    for (int32_t row : {2, 3, 1, 0, 4, 9000, -1, 32768})
        expectPlain(row);
    // Fixed numbers are needed as well, since expectPlain would also pass if both ways of reading
    // answered zero.
    EXPECT_EQ(typeMotionValues(2).speedProfile[1], 200.0f);
    EXPECT_EQ(typeMotionValues(3).collisionRadius, 7);
    // The new table replaces the old one whole: row 3 is gone, and row 2 keeps only two speed
    // values, so the other three and the deceleration read 0.
    TypeTable().set(2, 24, {40}).setFloats(2, 16, {5.0f, 6.0f}).load();
    for (int32_t row : {2, 3})
        expectPlain(row);
    EXPECT_EQ(typeMotionValues(2).collisionRadius, 40);
    EXPECT_EQ(typeMotionValues(3).collisionRadius, 0);
    // Clearing without a new load must also drop the values kept for row 2, or 40 would still be
    // answered.
    g_itemDb.clear();
    expectPlain(2);
    EXPECT_EQ(typeMotionValues(2).collisionRadius, 0);
}
