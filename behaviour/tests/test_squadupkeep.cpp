// Tests of the fighting, under-attack and idle queries the squad upkeep asks, of the squad's
// settling and re-forming after a rest, and of the rally point check.
#include "behaviour/squads/squads.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgids.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "map/search/bgridfreepos.h"
#include "movement/routeserver.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectptrs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kLine = 9;     // formation with leader slots, counts as fighting after a shot
constexpr int16_t kSteady = 10;  // like kLine, re-forms without waiting (column 529)
constexpr int16_t kDepot = 11;   // has a rally point (column 104)
// Also written to the settings row by loadTypes, so the times in the tests and the loaded period
// cannot drift apart.
constexpr int32_t kUnderAttackMs = 1000;

// Builds squads that are ready, quiet and without a recent shot, so that each test changes one
// thing and sees its effect. The route server is shared between tests and is emptied both before
// and after each one.
class SquadUpkeepTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        routeServer().clear();
        loadTypes(true);
    }
    void TearDown() override
    {
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    // Passing false leaves the under-attack period out of the settings row. The test that needs
    // this calls it a second time after SetUp and relies on the new table replacing the old one.
    static void loadTypes(bool withUnderAttackPeriod)
    {
        TypeTable table;
        for (int16_t type : {kLine, kSteady})
            table.set(type, 98, {3}).set(type, 1, {300}).set(type, 26, {40}).set(type, 31, {1, 3}).set(type, 108, {1});
        // Column 529 is the one difference between the two line types, so a differing result
        // between them comes from it.
        table.set(kSteady, 529, {1}).set(kDepot, 98, {4}).set(kDepot, 104, {1});
        if (withUnderAttackPeriod)
            table.set(kSettingsRow, 414, {kUnderAttackMs});
        table.load();
    }
    // A squad of n members of the type, led by the first, 10 units apart along x.
    std::vector<_OBJECT*> squad(int32_t n, int16_t type = kLine)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            members.push_back(create(type, 1, int16_t(300 + 10 * i), 400));
            // State 2 is the one in which a member counts as ready for orders. The 60000 ms on the
            // next line lies far beyond the eight seconds that count as fighting.
            members.back()->sState = 2;
            members.back()->lSinceLastShot = 60000;
            if (i > 0)
                appendToCmdGroup(members.back(), members.front(), false, false, false);
        }
        return members;
    }
};

TEST_F(SquadUpkeepTest, FightingMeansALiveTargetOrAShotWithinEightSeconds)
{
    _OBJECT* unit = create(kLine);
    _OBJECT* enemy = create(kLine, 2, 600, 400);
    _OBJECT* plain = create(kSoldier);  // no column 108
    struct Case {
        const char* name;
        _OBJECT* object;
        int32_t sinceLastShot;
        bool targetsEnemy;
        bool fighting;
    };
    // The limit is exclusive: 7999 ms still counts and 8000 no longer does. A shot counts only for
    // types with column 108, a live target for both.
    const Case cases[] = {
        {"shot just now", unit, 0, false, true},
        {"shot 7999 ms ago", unit, 7999, false, true},
        {"shot 8000 ms ago", unit, 8000, false, false},
        {"long ago but a live target", unit, 60000, true, true},
        {"a type without column 108 that just shot", plain, 0, false, false},
        {"a type without column 108 with a live target", plain, 60000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two objects serve several cases, so the time and the target are both written
        // anew each time, the target also when it has to be empty.
        c.object->lSinceLastShot = c.sinceLastShot;
        if (c.targetsEnemy)
            setRefFromObject(c.object->targetObject, enemy);
        else
            setRefFromObject(c.object->targetObject, nullptr);
        EXPECT_EQ(do_obj_isFighting(c.object), c.fighting);
    }
    // A target that died no longer counts.
    setRefFromObject(unit->targetObject, enemy);
    unit->lSinceLastShot = 60000;
    // The reference still names the enemy; the destroyed mark alone has to end the fight, as the
    // last shot is long past.
    enemy->bDestroyed = 1;
    EXPECT_FALSE(do_obj_isFighting(unit));
}

TEST_F(SquadUpkeepTest, TheSquadFightsWhenAnyMemberDoes)
{
    std::vector<_OBJECT*> members = squad(4);
    EXPECT_FALSE(do_squad_isFighting(members[2]));
    members[3]->lSinceLastShot = 100;
    members[1]->lSinceLastShot = 7000;
    EXPECT_TRUE(do_squad_isFighting(members[0]));
    // Two of the four members shot less than 8000 ms ago, 100 and 7000, so the factor is 2 / 4.
    EXPECT_FLOAT_EQ(do_squad_getFightingFactor(members[0]), 0.5f);
}

TEST_F(SquadUpkeepTest, UnderAttackWhileTheLastDamageLiesWithinThePeriod)
{
    // Game time 5000, period 1000: the group's time word with a record, the object's own stamp
    // without one.
    struct Case {
        const char* name;
        bool record;
        int32_t stamp;
        bool underAttack;
    };
    // Here the limit is inclusive: 5000 - 4000 = 1000 still counts and 1001 does not.
    const Case cases[] = {
        {"group hit 1000 ms ago", true, 4000, true},
        {"group hit 1001 ms ago", true, 3999, false},
        {"group hit just now", true, 5000, true},
        {"unit hit 1000 ms ago", false, 4000, true},
        {"unit hit 1001 ms ago", false, 3999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* unit = create(kLine);
        if (c.record) {
            getObjExt(unit)->lTime = c.stamp;
            // Set to the present, which on its own would mean under attack, so the 3999 case comes
            // out false only if the record's time is read.
            unit->lLastDamageTick = 5000;  // the record's word counts, not the object's
        } else {
            unit->lLastDamageTick = c.stamp;
        }
        EXPECT_EQ(do_obj_isUnderAttack(unit), c.underAttack);
    }
    EXPECT_FALSE(do_obj_isUnderAttack(nullptr));
}

TEST_F(SquadUpkeepTest, WithoutThePeriodSettingOnlyDamageAtThisVeryTimeCounts)
{
    // Without the setting the period acts as 0: damage at 4999 is already 1 ms old at game time
    // 5000 and is too late, damage at 5000 still counts.
    loadTypes(false);
    _OBJECT* unit = create(kLine);
    unit->lLastDamageTick = 4999;
    EXPECT_FALSE(do_obj_isUnderAttack(unit));
    unit->lLastDamageTick = 5000;
    EXPECT_TRUE(do_obj_isUnderAttack(unit));
}

// Gives the squad a list of two waits (and a patrol jump) and puts every member on its first command.
void startList(std::vector<_OBJECT*>& members, bool patrolLoop)
{
    // Two waits, so that there is a second command for a member to have moved on to. The list is
    // given through the first member and shared by the others.
    CGroupCmdUtils::addWait(members[0], 5);
    CGroupCmdUtils::addWait(members[0], 5);
    if (patrolLoop) {
        CGroupCmdUtils::addCmd(GROUPCMD_JMP_PATROLBEGIN, members[0]);
        CGroupCmdUtils::finishCmd(members[0]);
    }
    // Each member keeps its own place in the shared list, so it has to be set one by one.
    for (_OBJECT* m : members)
        m->hCurrentCmd = cmdListOf(m)->hFirst;
}

TEST_F(SquadUpkeepTest, IdleSquadsTakeOrdersAndStandAtTheStartOfTheirList)
{
    struct Case {
        const char* name;
        void (*change)(std::vector<_OBJECT*>&);
        bool idle;
    };
    // Most cases break a single condition in a single member. The patrol ones show that the flag
    // and the loop count only together: either one alone leaves the squad idle, both make it busy.
    const Case cases[] = {
        {"every member ready", [](std::vector<_OBJECT*>&) {}, true},
        {"a member in another state", [](std::vector<_OBJECT*>& m) { m[2]->sState = 40; }, false},
        {"a member on a path", [](std::vector<_OBJECT*>& m) { m[1]->sPathIndex = 1; }, false},
        {"a member waiting for a route",
         [](std::vector<_OBJECT*>& m) { routeServer().queueStep(*m[1], 1000, RA_CMD_BREAK); }, false},
        {"a member that just shot", [](std::vector<_OBJECT*>& m) { m[2]->lSinceLastShot = 10; }, false},
        {"a list at its first command", [](std::vector<_OBJECT*>& m) { startList(m, false); }, true},
        {"a list past its first command",
         [](std::vector<_OBJECT*>& m) {
             startList(m, false);
             // Moves one member to the second wait while the others stay on the first, which is
             // enough to end idleness. startList has to run first, as it puts everyone back to the
             // start.
             m[1]->hCurrentCmd = groupCmdOf(cmdListOf(m[1])->hFirst)->hNext;
         },
         false},
        {"patrolling without a patrol loop",
         [](std::vector<_OBJECT*>& m) {
             startList(m, false);
             m[0]->lObjAttribs2 |= kAttr2Patrolling;
         },
         true},
        {"a list with a patrol loop, not patrolling", [](std::vector<_OBJECT*>& m) { startList(m, true); }, true},
        {"patrolling along a patrol loop",
         [](std::vector<_OBJECT*>& m) {
             startList(m, true);
             m[2]->lObjAttribs2 |= kAttr2Patrolling;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<_OBJECT*> members = squad(3);
        c.change(members);
        // Asked through the first and the last member, since the answer belongs to the squad and
        // must not depend on who is asked.
        EXPECT_EQ(do_squad_isIdle(members[0]), c.idle);
        EXPECT_EQ(do_squad_isIdle(members[2]), c.idle);
        // One case queues a route step; it is removed so that it cannot reach a later case.
        routeServer().clear();
    }
    EXPECT_FALSE(do_squad_isIdle(nullptr));
}

// A squad of three at rest whose member left, its rest counter 40 ms short of the 10000 ms rest.
class SettleTest : public SquadUpkeepTest {
protected:
    std::vector<_OBJECT*> restingSquad(int16_t type)
    {
        std::vector<_OBJECT*> members = squad(3, type);
        _OBJEXT* ext = getObjExt(members[0]);
        // Assigned and not added, so requests left from building the squad cannot pass for the
        // result of the upkeep.
        ext->lFlags = kObjExtSettling | kObjExtMemberLeft;
        // 9960 + 40 = 10000, so the very next tick completes the rest.
        for (_OBJECT* m : members)
            m->lRestCounter = 9960;
        return members;
    }
    static void tick(const std::vector<_OBJECT*>& members)
    {
        // Time moves first, then every member has its upkeep, because each one keeps its own rest
        // counter while the squad's part is done through the first.
        advanceGameTime(40);
        for (_OBJECT* m : members)
            do_squad_upkeep(m);
    }
};

TEST_F(SettleTest, AfterTheRestTheSquadReformsUnlessItFights)
{
    struct Case {
        const char* name;
        int16_t type;
        bool fighting;
        bool underAttack;
        bool reforms;
    };
    const Case cases[] = {
        {"quiet", kLine, false, false, true},
        {"a member fighting", kLine, true, false, false},
        {"under attack", kLine, false, true, false},
        {"fighting, but the type re-forms at once", kSteady, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<_OBJECT*> members = restingSquad(c.type);
        _OBJEXT* ext = objExtOf(members[0]);
        if (c.fighting)
            members[2]->lSinceLastShot = 100;
        // The tick adds 40 ms, which keeps a hit at the present time within the 1000 ms period;
        // five periods back is well outside it.
        ext->lTime = c.underAttack ? getGameTime() : getGameTime() - 5 * kUnderAttackMs;
        tick(members);
        const uint32_t reform = kObjExtPlacementRequested | kObjExtRecomputeRequested;
        if (c.reforms) {
            // Masking all three bits and comparing with two checks at once that both requests are
            // set and that the mark of the lost member is gone. In the other branch that mark has
            // to stay, so the re-forming is still owed.
            EXPECT_EQ(ext->lFlags & (reform | kObjExtMemberLeft), reform);
        } else {
            EXPECT_EQ(ext->lFlags & (reform | kObjExtMemberLeft), kObjExtMemberLeft);
        }
        // 9960 + 40 - 10000 = 0. The counter wraps whether or not the squad re-forms, so a squad
        // held back by a fight begins a new rest.
        for (const _OBJECT* m : members)
            EXPECT_EQ(m->lRestCounter, 0) << "the rest counter keeps the remainder";
    }
}

TEST_F(SettleTest, ASquadAtRestSettlesOnceNoMemberMoves)
{
    std::vector<_OBJECT*> members = restingSquad(kLine);
    _OBJEXT* ext = objExtOf(members[0]);
    // Neither settled nor missing a member, so the test sees the settling itself, without a
    // re-forming.
    ext->lFlags = 0;
    members[1]->fSpeed = 3.0f;
    tick(members);
    EXPECT_EQ(ext->lFlags & kObjExtSettling, 0u) << "a member still moves";

    // Brings the counters back to 40 ms short of the rest, so the second tick completes one again
    // and differs from the first only in the member's speed.
    for (_OBJECT* m : members)
        m->lRestCounter = 9960;
    members[1]->fSpeed = 0.0f;
    tick(members);
    EXPECT_TRUE(ext->lFlags & kObjExtSettling);
    EXPECT_EQ(ext->lSettleTime, getGameTime());
    EXPECT_EQ(ext->lFlags & kObjExtPlacementRequested, 0u) << "no member left: no re-forming";

    // Moving again clears the settled state at once, whoever moves.
    members[0]->fWantedSpeed = 2.0f;
    // No time passes before this call, and the member only wants to move while its speed is still
    // 0. That is already enough to end the settled state and reset its time.
    do_squad_upkeep(members[0]);
    EXPECT_EQ(ext->lFlags & kObjExtSettling, 0u);
    EXPECT_EQ(ext->lSettleTime, 0);
}

// A depot with a rally point on a 1024 x 1024 map whose building grid has 64 x 32 cells.
class RallyPointTest : public SquadUpkeepTest {
protected:
    void SetUp() override
    {
        SquadUpkeepTest::SetUp();
        // With 64 by 32 cells on this map a cell is 16 wide and 32 high, so x and y have to be
        // divided by different sizes.
        g_mapPixelSize = {1024, 1024};
        m_grid.create(1024, 1024);
        setBuildingGrid(&m_grid);
        depot = create(kDepot, 1, 500, 500);
        depot->sRallyX = 520;
        depot->sRallyY = 530;
    }
    void TearDown() override
    {
        // The grid is a member of the fixture and dies with it, so the global pointer to it has to
        // be dropped here.
        setBuildingGrid(nullptr);
        g_mapPixelSize = {};
        SquadUpkeepTest::TearDown();
    }
    // Takes map coordinates: (520, 530) becomes column 520 / 16 = 32 and row 530 / 32 = 16.
    void occupy(int32_t x, int32_t y) { m_grid.cells().set(x / m_grid.cellWidth, y / m_grid.cellHeight, 1); }
    // Looks at the last message only. The size is tested first, as back() must not be called on an
    // empty list.
    bool wroteRallyPoint() { return opcodes().size() >= 2 && opcodes().back() == NETMSG_SETOBJECTLONG; }

    CBuildingGrid m_grid;
    _OBJECT* depot = nullptr;
};

TEST_F(RallyPointTest, ABlockedRallyPointMovesToTheNearestFreeCellAndTheHostTellsTheClients)
{
    beHost();
    do_obj_checkRallyPoint(depot);
    EXPECT_EQ(depot->sRallyX, 520);
    EXPECT_EQ(depot->sRallyY, 530);
    EXPECT_FALSE(wroteRallyPoint()) << "a free rally point stays and is not sent";

    occupy(520, 530);
    int32_t freeX = 0;
    int32_t freeY = 0;
    // The expected place comes from the search itself, so the test checks that the rally point
    // follows that search without fixing coordinates of its own. The ASSERT below makes sure that
    // there is a free place to move to.
    do_bgrid_findFreePos(520, 530, freeX, freeY);
    ASSERT_NE(freeX, kNoFreePos);
    do_obj_checkRallyPoint(depot);
    EXPECT_EQ(depot->sRallyX, freeX);
    EXPECT_EQ(depot->sRallyY, freeY);
    ASSERT_TRUE(wroteRallyPoint());
    // y goes into the upper 16 bits and x into the lower. The point (520, 530) would pack to
    // 0x02120208 and be sent low byte first as 08, 02, 12, 02.
    const uint32_t packed = (uint32_t(freeY) << 16) | uint32_t(freeX);
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{kLongRallyPoint, uint8_t(packed), uint8_t(packed >> 8),
                                             uint8_t(packed >> 16), uint8_t(packed >> 24)}));
}

TEST_F(RallyPointTest, ALiveRallyTargetOrAFullMapKeepsTheRallyPoint)
{
    occupy(520, 530);
    _OBJECT* target = create(kLine, 1, 520, 530);
    // The cell is blocked as in the test before, so only the live target can be what keeps the
    // point in place.
    setRefFromObject(depot->rallyTarget, target);
    do_obj_checkRallyPoint(depot);
    EXPECT_EQ(depot->sRallyX, 520);

    for (int32_t row = 0; row < m_grid.cells().getHeight(); ++row)
        for (int32_t column = 0; column < m_grid.cells().getWidth(); ++column)
            m_grid.cells().set(column, row, 1);
    // Takes away the first reason to stay, so that the completely filled grid is now the only one:
    // with no free cell the old point is kept.
    target->bDestroyed = 1;
    do_obj_checkRallyPoint(depot);
    EXPECT_EQ(depot->sRallyX, 520);
    EXPECT_EQ(depot->sRallyY, 530);
}

TEST_F(RallyPointTest, TheUpkeepStepChecksTheRallyPointEveryFourSeconds)
{
    occupy(520, 530);
    int32_t elapsed = 0;
    // Stops at the first change of x, so the place found has to lie in another column. The bound
    // of 10000 ms ends the loop if the point never moves, and the check below then fails instead
    // of hanging.
    while (depot->sRallyX == 520 && elapsed < 10000) {
        advanceGameTime(40);
        elapsed += 40;
        do_obj_upkeepStep(depot);
    }
    // 100 steps of 40 ms: an earlier or a later check would both change this sum.
    EXPECT_EQ(elapsed, 4000);
}

}  // namespace
