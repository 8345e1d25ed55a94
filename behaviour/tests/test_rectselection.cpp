// The rectangle selection choice: the winning kind of object, the type limits, the commander,
// the allied parties with their tie, objects other players hold, and the item-count guard.
#include "behaviour/input/rectselection.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/localparty.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBuilding = 10;   // one at most per tally
constexpr int16_t kLimited = 11;    // in numbers, at most 4 per rectangle
constexpr int16_t kUnlimitedColumn = 12;  // in numbers, no column 445

// Kept at namespace scope because the raise handler is a plain function and has no fixture to
// write to. Clear it before installing the handler, or messages of an earlier run would be read.
std::vector<std::string> g_raised;

// Raise handler that stores a copy of the text, so the message can be checked after the raise has
// returned. The second argument plays no part.
void noteRaise(const _string& message, bool)
{
    g_raised.emplace_back(message.c_str());
}

// Fixture with the local player in slot 0 and party 1. unit() makes objects that qualify for
// selection, a test then spoils one property or varies the numbers, and chosen() reads what the
// selection left in m_list, in list order.
class RectSelectionTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // Column 105 lets a type be taken in numbers, column 445 caps how many, and column 125
        // lists the types that kMedic leads. kSoldier and kMedic have no column 105, so they tally
        // 1 however many there are.
        TypeTable()
            .set(kTank, 98, {3})
            .set(kTank, 105, {1})
            .set(kTank, 445, {20})
            .set(kSoldier, 98, {3})
            .set(kMedic, 98, {3})
            .set(kMedic, 102, {1})
            .set(kMedic, 125, {kSoldier, kTank})
            .set(kBuilding, 98, {3})
            .set(kLimited, 98, {3})
            .set(kLimited, 105, {1})
            .set(kLimited, 445, {4})
            .set(kUnlimitedColumn, 98, {3})
            .set(kUnlimitedColumn, 105, {1})
            .load();
        // Session slot and local party are globals that outlive the test. They must be read before
        // the assignments below, since TearDown puts these values back.
        m_savedSession = netmsgLayer().session().localSlot;
        m_savedParty = getLocalSlotParty();
        netmsgLayer().session().localSlot = 0;
        setLocalParty(1);
        g_partyRelations = CPartyRelations();
        // The list is taken from a shared pool and locked; TearDown has to release it again.
        m_list = GetNextFreeObjectPtrs();
        LockAndClearObjectPtrs(m_list);
    }
    void TearDown() override
    {
        releaseObjectPtrs(m_list);
        g_partyRelations = CPartyRelations();
        setLocalParty(m_savedParty);
        netmsgLayer().session().localSlot = m_savedSession;
        GroupWorldTest::TearDown();
    }
    _OBJECT* unit(int16_t type, int16_t party, int16_t x, int16_t y, int16_t mode = 0)
    {
        // The selectable flag is set here because an object without it is passed over. A lock of
        // -1 means held by nobody; 0 would not do, as that is the slot of the local player.
        _OBJECT* object = create(type, party, x, y);
        object->bSelectable = 1;
        object->sOperatingMode = mode;
        object->sLockParty = -1;
        return object;
    }
    std::vector<_OBJECT*> chosen() const { return objectPtrsMembers(m_list); }

    _OBJECTPTRS* m_list = nullptr;
    int16_t m_savedSession = 0;
    int16_t m_savedParty = 0;
};

TEST_F(RectSelectionTest, TheMostNumerousModeOfATypeWins)
{
    std::vector<_OBJECT*> modeZero;
    // Modes of one type are tallied apart: five tanks in mode 0 against three in mode 1. The
    // result is 5, not 8, and the limit of 20 does not come into play.
    for (int16_t i = 0; i < 5; ++i)
        modeZero.push_back(unit(kTank, 1, int16_t(1000 + 20 * i), 1000));
    for (int16_t i = 0; i < 3; ++i)
        unit(kTank, 1, int16_t(1000 + 20 * i), 1050, 1);
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 5);
    for (_OBJECT* object : chosen())
        EXPECT_EQ(object->sOperatingMode, 0);
}

TEST_F(RectSelectionTest, TypesWithoutTheNumbersColumnTallyOnce)
{
    // Three buildings tally 1; two tanks tally 2 and win.
    for (int16_t i = 0; i < 3; ++i)
        unit(kBuilding, 1, int16_t(1000 + 30 * i), 1000);
    _OBJECT* a = unit(kTank, 1, 1000, 1100);
    _OBJECT* b = unit(kTank, 1, 1040, 1100);
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 2);
    // The order is by distance to the first corner (900, 900): a is offset by (100, 200), b by
    // (140, 200).
    EXPECT_EQ(chosen(), (std::vector<_OBJECT*>{a, b}));

    // Buildings alone: the one nearest the first corner.
    LockAndClearObjectPtrs(m_list);
    // Offset (10, 10) from the corner against (100, 100) for the other building. The objects of
    // the first half may stay in the world, as they lie outside this rectangle.
    _OBJECT* near = unit(kBuilding, 1, 2010, 2010);
    unit(kBuilding, 1, 2100, 2100);
    EXPECT_EQ(SelectBestAlliedParty(m_list, 2000, 2000, 2200, 2200), 1);
    EXPECT_EQ(chosen(), std::vector<_OBJECT*>{near});
}

TEST_F(RectSelectionTest, TheLimitDropsTheNearestFirst)
{
    std::vector<_OBJECT*> row;
    // Each step of 20 to the right is further from (990, 990), so the sorted order equals the
    // order of creation. With a limit of 4, 6 - 4 = 2 are dropped from the front, which leaves
    // row[2] to row[5].
    for (int16_t i = 0; i < 6; ++i)
        row.push_back(unit(kLimited, 1, int16_t(1000 + 20 * i), 1000));
    // Sorted by distance to (990, 990): the first two go.
    EXPECT_EQ(SelectBestAlliedParty(m_list, 990, 990, 1200, 1200), 4);
    EXPECT_EQ(chosen(), (std::vector<_OBJECT*>{row[2], row[3], row[4], row[5]}));

    // Without column 445 the limit is 0: nothing stays.
    LockAndClearObjectPtrs(m_list);
    unit(kUnlimitedColumn, 1, 3000, 3000);
    EXPECT_EQ(SelectBestAlliedParty(m_list, 2900, 2900, 3100, 3100), 0);
}

TEST_F(RectSelectionTest, TheCommanderOfTheWinningTypeJoins)
{
    // The medic is created first and is also nearest the corner, yet it is expected last: a
    // commander is appended behind the objects of the winning type.
    _OBJECT* medic = unit(kMedic, 1, 1000, 1000);
    _OBJECT* s1 = unit(kSoldier, 1, 1050, 1000);
    unit(kSoldier, 1, 1060, 1000);
    // Soldiers tally 1 like the medic; the soldier's type (lower) wins the tie, the nearest
    // soldier stays, and the medic that leads soldiers joins it.
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 2);
    EXPECT_EQ(chosen(), (std::vector<_OBJECT*>{s1, medic}));

    // Tanks win: the medic leads tanks, so it is added behind them.
    LockAndClearObjectPtrs(m_list);
    // The medic and both soldiers are still in the rectangle. Two tanks tally 2 against 1 for each
    // of those types, and the commander brings the count to 3.
    _OBJECT* t1 = unit(kTank, 1, 1100, 1000);
    _OBJECT* t2 = unit(kTank, 1, 1120, 1000);
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 3);
    EXPECT_EQ(chosen(), (std::vector<_OBJECT*>{t1, t2, medic}));
}

TEST_F(RectSelectionTest, CentresOutsideAndUnavailableObjectsAreNotTaken)
{
    _OBJECT* inside = unit(kTank, 1, 1000, 1000);
    // Drawn across the rectangle's edge, centred outside it.
    _OBJECT* overlapping = unit(kTank, 1, 1010, 1000);
    // The screen rectangle runs from (1150, 950) to (1350, 1050), so its centre is (1250, 1000),
    // beyond the right edge at 1200. The object's own position (1010, 1000) is inside, which shows
    // that the drawn centre decides.
    overlapping->lScreenRect[0] = 1150;
    overlapping->lScreenRect[1] = 950;
    overlapping->lScreenRect[2] = 1350;
    overlapping->lScreenRect[3] = 1050;
    // The next four tanks lie well inside and fail one condition each: not selectable, inactive,
    // bit 15 of the second attributes, bit 22 of the extension flags. If one of these tests were
    // lost, the count would rise above 2.
    unit(kTank, 1, 1020, 1000)->bSelectable = 0;
    unit(kTank, 1, 1030, 1000)->lObjAttribs3 |= kAttr3Inactive;
    unit(kTank, 1, 1040, 1000)->lObjAttribs2 |= 1u << 15;
    getObjExt(unit(kTank, 1, 1050, 1000))->lFlags |= 1u << 22;
    // Held by the player of slot 3.
    unit(kTank, 1, 1060, 1000)->sLockParty = 3;
    // Held by the local player himself: still taken.
    _OBJECT* mine = unit(kTank, 1, 1070, 1000);
    // The lock is compared with the player's slot, 0 here, and not with his party, which is 1.
    mine->sLockParty = 0;
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 2);
    EXPECT_EQ(chosen(), (std::vector<_OBJECT*>{inside, mine}));
}

TEST_F(RectSelectionTest, AnAlliedPartyWithMoreObjectsWinsAndALaterOneWinsATie)
{
    // One setup of relations seen from party 1, with the party whose tanks should be chosen and
    // how many of them.
    struct Case {
        const char* name;
        uint8_t relationTo2;
        uint8_t relationTo3;
        int16_t expectedParty;
        int32_t expectedCount;
    };
    // In all cases party 1 has 2 tanks and parties 2 and 3 have 3 each, so the relations alone
    // decide. Relations 16 and 17 admit a party; with 1 or 0 it is ignored although it has more,
    // and the own 2 remain.
    const Case cases[] = {
        {"an ally of relation 17 with more objects", 17, 1, 2, 3},
        {"relation 16 counts too", 16, 1, 2, 3},
        {"neutral parties are never taken", 1, 0, 1, 2},
        {"equal allies: the later party wins the tie", 17, 17, 3, 3},
    };
    for (const Case& c : cases) {
        g_partyRelations = CPartyRelations();
        g_partyRelations.set(1, 2, c.relationTo2);
        g_partyRelations.set(1, 3, c.relationTo3);
        // Without deleting and sweeping, the tanks would add up from case to case: party 1 would
        // already have 4 in the second one, and the expected counts would no longer hold.
        world().deleteAllObjects();
        sweep();
        LockAndClearObjectPtrs(m_list);
        for (int16_t i = 0; i < 2; ++i)
            unit(kTank, 1, int16_t(1000 + 20 * i), 1000);
        for (int16_t i = 0; i < 3; ++i) {
            unit(kTank, 2, int16_t(1000 + 20 * i), 1050);
            unit(kTank, 3, int16_t(1000 + 20 * i), 1100);
        }
        EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), c.expectedCount) << c.name;
        for (_OBJECT* object : chosen())
            EXPECT_EQ(object->sParty, c.expectedParty) << c.name;
    }
}

TEST_F(RectSelectionTest, MoreItemRowsThanTheTallyHoldsRaiseAndChooseNothing)
{
    TypeTable table;
    table.set(kTank, 98, {3}).set(kTank, 105, {1}).set(kTank, 445, {20});
    table.set(int16_t(kRectSelectMaxItems), 98, {3});  // row 2048: 2,049 rows
    table.load();
    unit(kTank, 1, 1000, 1000);
    g_raised.clear();
    _exception::setHandler(noteRaise);
    // The tank at (1000, 1000) would be chosen with a smaller table, as the end of this test
    // shows. The 0 therefore comes from the row guard, which reports through the handler and then
    // gives up with an empty list.
    const int32_t count = SelectBestAlliedParty(m_list, 900, 900, 1200, 1200);
    // The handler is removed before the checks, so that later raises no longer end up in g_raised.
    _exception::setHandler(nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_list->lObjectCnt, 0);
    ASSERT_FALSE(g_raised.empty());
    EXPECT_EQ(g_raised.front(), "MAX_ITEMS <= g_idb.m_rows.size() ... increase that dirty constant crap...");

    // Inside a try bracket the raise throws at the first rectangle selection.
    _exception::tryOpen();
    EXPECT_THROW(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), _exception);
    _exception::tryClose();

    // 2,048 rows are fine.
    TypeTable fits;
    fits.set(kTank, 98, {3}).set(kTank, 105, {1}).set(kTank, 445, {20});
    // Rows count from 0, so a highest row of 2047 makes exactly 2,048, the largest table the guard
    // lets through.
    fits.set(int16_t(kRectSelectMaxItems - 1), 98, {3});
    fits.load();
    EXPECT_EQ(SelectBestAlliedParty(m_list, 900, 900, 1200, 1200), 1);
}

}  // namespace
