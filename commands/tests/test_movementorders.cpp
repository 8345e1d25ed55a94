// Tests of the movement orders: the waypoint count of planned paths (with a missing spacing), when
// a squad's path is planned, the blocks a destination appends for lone units and formation squads,
// appending behind a list, the travel heading, and narrowing a formation that does not fit.
#include "commands/orders/groupcmdutils.h"
#include "commands/input/interfacecommands.h"
#include "commands/tests/cmdlistview.h"
#include "commands/orders/movementplanning.h"

#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "movement/tests/asciilevel.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kFlier = 9;  // class 3, altitude 200

// Only the code and flags of a command, so a whole list can be compared with one EXPECT_EQ.
// Coordinates and parameters are left out of the comparison; the tests check those on single
// commands.
struct Step {
    int16_t code;
    uint32_t flags;
    bool operator==(const Step&) const = default;
};

// Lets the test library print a Step when two lists differ; it is found because it sits in the
// same namespace as Step. The number base of a stream is sticky, so std::dec puts it back before
// the next step's code is printed.
std::ostream& operator<<(std::ostream& out, const Step& s)
{
    return out << "{" << s.code << ", 0x" << std::hex << s.flags << std::dec << "}";
}

// Tests here give an order and then read back the command list it left on the unit or squad; no
// test runs the commands. The push placer, route server and path world are shared by the whole
// program, so the fixture resets them after each test, while the level belongs to the fixture
// itself.
class MovementOrderTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        types().load();
    }
    // openLevel hands the route server a pointer into the level member. It is taken back here,
    // before the fixture's members are destroyed, and the path world is cleared only after the
    // route server has let go of it.
    void TearDown() override
    {
        setPushPlacer(nullptr);
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        GroupWorldTest::TearDown();
    }
    // Builds a fresh table on each call. A test that needs one more entry therefore writes
    // types().set(...).load() and gets these entries plus its own, with nothing carried over from
    // an earlier change. For kSoldier, entry 31 holds the least, default and greatest formation
    // width (2, 8, 10), and entry 373 is the distance that ends up in GROUPCMD_WAITFORDISTANCE.
    static TypeTable types()
    {
        TypeTable table;
        table.set(kSoldier, 98, {3})
            .set(kSoldier, 31, {2, 8, 10})
            .set(kSoldier, 373, {40})
            .set(kTank, 98, {3})
            .set(kTank, 373, {60})
            .set(kFlier, 98, {3})
            .set(kFlier, 30, {200})
            .set(kFlier, 31, {1, 2});
        return table;
    }
    std::vector<_GROUPCMD*> commands(const _OBJECT* object) { return listedCommands(object); }
    std::vector<Step> steps(const _OBJECT* object)
    {
        std::vector<Step> out;
        for (const _GROUPCMD* c : commands(object))
            out.push_back({c->sCode, c->lFlags});
        return out;
    }
    // Keeps list order, so front() is the first such command of the list and back() the last. The
    // pointers are the list's own commands and go stale once an order replaces the list.
    std::vector<_GROUPCMD*> withCode(const _OBJECT* object, int16_t code)
    {
        std::vector<_GROUPCMD*> out;
        for (_GROUPCMD* c : commands(object)) {
            if (c->sCode == code)
                out.push_back(c);
        }
        return out;
    }
    // The members stand in a row 40 units apart along +x: three with the default start are at x
    // 300, 340 and 380. The first one leads, and the loop over the others starts at 1 because the
    // group is formed by appending to it.
    std::vector<_OBJECT*> squad(int16_t type, int32_t n, int16_t x = 300, int16_t y = 480)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i)
            members.push_back(create(type, 1, int16_t(x + 40 * i), y));
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
    // Counts the probes that planning has created and already marked deleted; one still alive is
    // not counted. Earlier probes stay in the count, so a test that expects 1 after two orders is
    // saying that the second order was not planned. Only the first 256 main object slots are
    // looked at.
    int32_t probes()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < 256; ++i) {
            const _OBJECT* o = world().mainObject(i);
            n += o && o->lUniqueId != -1 && (o->lObjAttribs4 & kAttr4Probe) && o->bDeleted;
        }
        return n;
    }
    // An open level of w x h route cells for planning.
    void openLevel(int32_t w, int32_t h)
    {
        // A route cell is 16 units wide, so 200 x 60 cells make a map of 3200 x 960 units. The
        // level is kept in a member because the route server goes on using its attributes after
        // this helper returns.
        level = std::make_unique<AsciiLevel>(w, h);
        // The clock stands still, so the path world measures no elapsed time and the result does
        // not depend on the speed of the machine.
        pathWorld().setClock([] { return 0; });
        ASSERT_TRUE(pathWorld().prepath(level->attributes(), "orders"));
        routeServer().setLevel(&pathWorld(), &level->attributes());
    }

    std::unique_ptr<AsciiLevel> level;
};

TEST(WaypointCountTest, HalfASpacingDecidesTheLastWaypointAndNoSpacingGivesNone)
{
    struct Case {
        int32_t length;
        int32_t spacing;
        int32_t waypoints;
    };
    // The cases fit length / spacing rounded to the nearest whole number, halves upward, less one
    // for the destination itself, and never below zero. 240 / 100 rounds to 2 and gives 1
    // waypoint, 250 / 100 rounds to 3 and gives 2, and 2000 / 500 is 4 and gives 3. A spacing of
    // zero or less gives none, so it must not reach the division.
    const Case cases[] = {
        {240, 100, 1}, {260, 100, 2}, {140, 100, 0}, {99, 100, 0}, {250, 100, 2},
        {5000, 0, 0},  {5000, -3, 0}, {0, 100, 0},   {2000, 500, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGroupCmdUtils::waypointCount(c.length, c.spacing), c.waypoints) << c.length << " / " << c.spacing;
}

TEST_F(MovementOrderTest, ALoneUnitGetsOneStoppedBlockWithItsWaitDistance)
{
    _OBJECT* tank = create(kTank, 1, 100, 200);
    CGroupCmdUtils::addWait(tank, 5);  // replaced: the order stops the unit first
    CGroupCmdUtils::newDestination(tank, 0, 900, 700, -1);
    // The first five commands deal with the unit's mode and the block proper begins at index 5.
    // The whole list is compared, so a command that is added, dropped or moved fails here, and the
    // fixed index 5 used below would shift with it.
    const std::vector<Step> expected = {
        {GROUPCMD_WAITFORNOMODESWITCHING, 0x100},
        {GROUPCMD_ISINMOVEABLEOPMODE, 0},
        {GROUPCMD_JMP_ONSTATE, 0xc},
        {GROUPCMD_SWITCHALTMODE, 0x100},
        {GROUPCMD_CONTINUE, 0},
        {GROUPCMD_CONTINUE, 0xc2},
        {GROUPCMD_WAITFOROTHERS, 0x100},
        {GROUPCMD_ASSIGNGETROUTETIX, 0x4},
        {GROUPCMD_GO, 0x288},
        {GROUPCMD_WAITFORDISTANCE, 0x100},
        {GROUPCMD_JMP_ONSTATE, 0xc},
        {GROUPCMD_WAIT, 0x104},
        {GROUPCMD_JMP, 0x4},
        {GROUPCMD_CONTINUE, 0x2000},
    };
    EXPECT_EQ(steps(tank), expected);
    const _GROUPCMD* go = withCode(tank, GROUPCMD_GO).front();
    EXPECT_EQ(go->lX, 100);
    EXPECT_EQ(go->lY, 200);
    EXPECT_EQ(go->lDestX, 900);
    EXPECT_EQ(go->lDestY, 700);
    EXPECT_EQ(go->sParams[1], 0);
    // The block's opening CONTINUE, the one with flags 0xc2, keeps the place the unit started from
    // as its patrol point.
    const _GROUPCMD* head = commands(tank)[5];
    EXPECT_EQ(head->lPatrolX, 100);
    EXPECT_EQ(head->lPatrolY, 200);
    // 60 is the tank's own entry 373 in the type table.
    EXPECT_EQ(withCode(tank, GROUPCMD_WAITFORDISTANCE).front()->sParams[0], 60);
    EXPECT_EQ(withCode(tank, GROUPCMD_WAIT).front()->sParams[0], 10000);
    // Counted from the jump itself at index 12, four back is index 8, the GO: after the wait the
    // unit is sent off again.
    EXPECT_EQ(withCode(tank, GROUPCMD_JMP).front()->sParams[0], -4);
    bool stopped = false;
    bool announced = false;
    // Other events may have been fired as well, so the two are searched for by object and number
    // instead of comparing the whole list. Event 354 goes with stopping the unit; the next test
    // checks that an appended order does not fire it.
    for (const auto& [objNr, event] : firedEvents()) {
        stopped = stopped || (objNr == tank->sObjNr && event == 354);
        announced = announced || (objNr == tank->sObjNr && event == 577);
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(announced);
}

TEST_F(MovementOrderTest, AppendingStartsAtTheListEndWithoutAStop)
{
    _OBJECT* tank = create(kTank, 1, 100, 200);
    CGroupCmdUtils::newDestination(tank, 0, 900, 700, -1);
    const size_t first = commands(tank).size();
    // The first order did stop the unit and fired 354. Without this clear, the check below would
    // find that old event.
    firedEvents().clear();
    CGroupCmdUtils::newDestination(tank, kOrderAppend, 400, 300, -1);
    ASSERT_GT(commands(tank).size(), first);
    EXPECT_EQ(commands(tank)[first - 1]->sCode, GROUPCMD_CONTINUE);  // the first block stays
    for (const auto& [objNr, event] : firedEvents())
        EXPECT_NE(event, 354);
    const std::vector<_GROUPCMD*> gos = withCode(tank, GROUPCMD_GO);
    ASSERT_EQ(gos.size(), 2u);
    // The second leg starts at (900, 700), where the first one ends, and not at (100, 200), where
    // the tank still stands.
    EXPECT_EQ(gos[1]->lX, 900);
    EXPECT_EQ(gos[1]->lY, 700);
}

TEST_F(MovementOrderTest, AFormationSquadFacesItsTravelAndKeepsItsWidth)
{
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    CGroupCmdUtils::addNewDestination(members[0], 0, 1000, 480, kDestPlain, -1);  // along +x
    const std::vector<_GROUPCMD*> recompute = withCode(members[0], GROUPCMD_RECOMPUTEFORMATION);
    ASSERT_EQ(recompute.size(), 1u);
    EXPECT_EQ(recompute[0]->sParams[0], 0);  // (90 + 270) mod 360
    EXPECT_EQ(recompute[0]->sParams[1], 8);  // the type's default width
    EXPECT_EQ(recompute[0]->lFlags, 0x802u);
    const _GROUPCMD* go = withCode(members[0], GROUPCMD_GO).front();
    EXPECT_EQ(go->lFlags, 0x280u);
    // In order: parameter 1 is the kind of destination, 2 the formation width and 3 the heading.
    // The same places are read in the tests below.
    EXPECT_EQ((std::vector<int16_t>{go->sParams[0], go->sParams[1], go->sParams[2], go->sParams[3]}),
              (std::vector<int16_t>{0, 0, 8, 0}));
    // The leader's record takes the new heading and destination as soon as the order is given,
    // before any command has run.
    EXPECT_EQ(objExtOf(members[0])->sAngle, 0);
    EXPECT_EQ(objExtOf(members[0])->lLastPosX, 1000);
    // A squad has one list that its members share, so looking at the leader's commands covers them
    // all.
    for (const _OBJECT* member : members)
        EXPECT_EQ(member->hCmdList, members[0]->hCmdList);
}

TEST_F(MovementOrderTest, ANarrowerFormationIsTakenWhereTheWideOneIsPushedAway)
{
    std::vector<int32_t> tried;
    setPushPlacer([&tried](_OBJECT& object, int32_t, int32_t, int32_t) {
        // The placer is not told the width, so it reads the leader's record. placeFormation
        // therefore has to write each width it tries into that record before it asks, and leave
        // the chosen one there at the end.
        const int16_t width = objExtOf(&object)->sFormationWidth;
        tried.push_back(width);
        if (width == 8)
            return PushPlacement{100, 0, 1.0f};
        if (width == 6)
            return PushPlacement{20, 0, 3.0f};
        return PushPlacement{0, 0, 0.0f};
    });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    getObjExt(members[0])->sFormationWidth = 8;
    int32_t x = 1000;
    int32_t y = 480;
    CGroupCmdUtils::placeFormation(members[0], 90, 300, 480, x, y);
    EXPECT_EQ(objExtOf(members[0])->sFormationWidth, 6);
    // The push found for the accepted width is added to the destination in place: 1000 + 20. That
    // is why x is set back to 1000 before the second call.
    EXPECT_EQ(x, 1020);
    EXPECT_EQ(y, 480);
    // The first 8 is the placement as ordered; the search then begins again at 8 and goes down by
    // two. Width 4 would not have been pushed at all, but it is never asked for: the search takes
    // the first width that will do, not the one with the smallest push.
    EXPECT_EQ(tried, (std::vector<int32_t>{8, 8, 6}));  // the search stopped at 6
    // An accepted first placement keeps the width.
    tried.clear();
    getObjExt(members[0])->sFormationWidth = 4;
    x = 1000;
    CGroupCmdUtils::placeFormation(members[0], 90, 300, 480, x, y);
    EXPECT_EQ(objExtOf(members[0])->sFormationWidth, 4);
    EXPECT_EQ(tried, (std::vector<int32_t>{4}));
}

TEST_F(MovementOrderTest, OnlyDestinationsBeyond1024UnitsArePlanned)
{
    // Without a level the probe finds no path: a planned order gives nothing.
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    // A fractional position puts the two destinations half a unit either side of the limit: 1123 -
    // 99.5 = 1023.5 is not planned, 1124 - 99.5 = 1024.5 is. The appended order further down is
    // exactly 1024.0 long and is not planned either, so the limit itself still counts as near.
    members[0]->fSubX = 99.5f;
    CGroupCmdUtils::newDestination(members[0], 0, 99 + 1024, 480, -1);  // 1023.5
    EXPECT_FALSE(commands(members[0]).empty());
    EXPECT_EQ(probes(), 0);
    CGroupCmdUtils::newDestination(members[0], 0, 100 + 1024, 480, -1);  // 1024.5
    EXPECT_EQ(probes(), 1);
    // Appended: from the list's end at (1123, 480), exactly 1024.0 away.
    const size_t before = commands(members[0]).size();
    CGroupCmdUtils::newDestination(members[0], kOrderAppend, 99, 480, -1);
    EXPECT_EQ(probes(), 1);
    EXPECT_GT(commands(members[0]).size(), before);
}

TEST_F(MovementOrderTest, LoneMembersAndFliersGoStraightWhateverTheDistance)
{
    // Both destinations lie far beyond 1024 units, so distance alone would have them planned. The
    // fliers show that a squad of that type is exempt, and the soldier that a unit without a squad
    // is.
    const std::vector<_OBJECT*> fliers = squad(kFlier, 3);
    CGroupCmdUtils::newDestination(fliers[0], 0, 3000, 3000, -1);
    EXPECT_EQ(withCode(fliers[0], GROUPCMD_GO).size(), 1u);
    _OBJECT* lone = create(kSoldier, 1, 100, 100);
    CGroupCmdUtils::newDestination(lone, 0, 3000, 3000, -1);
    EXPECT_EQ(withCode(lone, GROUPCMD_GO).size(), 1u);
    EXPECT_EQ(probes(), 0);
}

TEST_F(MovementOrderTest, AFarSquadMoveIsCutIntoWaypointBlocksAlongOnePlannedPath)
{
    openLevel(200, 60);
    // Sets the waypoint spacing to 500 units. The way from 300 to 2300 is 2000 long, which gives
    // three waypoints and then the destination: four GO commands.
    types().set(kSettingsRow, 562, {500}).load();
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 5, 300, 488);
    CGroupCmdUtils::newDestination(members[0], 0, 2300, 488, -1);
    EXPECT_EQ(probes(), 1);
    const std::vector<_GROUPCMD*> gos = withCode(members[0], GROUPCMD_GO);
    std::vector<int16_t> kinds;
    for (const _GROUPCMD* go : gos)
        kinds.push_back(go->sParams[1]);
    // The kind tells the blocks apart: 0x800 for the first, 0x1000 for those in between and 0x2000
    // for the last.
    EXPECT_EQ(kinds, (std::vector<int16_t>{0x800, 0x1000, 0x1000, 0x2000}));
    ASSERT_EQ(gos.size(), 4u);
    for (size_t i = 0; i + 1 < gos.size(); ++i) {
        // The waypoints should be near x 800, 1300 and 1800. They are taken from a planned path
        // and may lie a little off the straight line, hence the tolerance; the final destination
        // is checked exactly.
        EXPECT_NEAR(gos[i]->lDestX, 300 + 500 * int32_t(i + 1), 40) << i;
        EXPECT_NEAR(gos[i]->lDestY, 488, 40) << i;
    }
    EXPECT_EQ(gos.back()->lDestX, 2300);
    EXPECT_EQ(withCode(members[0], GROUPCMD_CHECKMAPTHERE).size(), 3u);
    EXPECT_EQ(withCode(members[0], GROUPCMD_CONTINUE).back()->lFlags, kCmdBlockEnd);
    // On the way, 512 units from a waypoint is near enough; only the last block waits for the
    // soldier's own distance of 40 from entry 373.
    for (const _GROUPCMD* wait : withCode(members[0], GROUPCMD_WAITFORDISTANCE))
        EXPECT_EQ(wait->sParams[0], wait == withCode(members[0], GROUPCMD_WAITFORDISTANCE).back() ? 40 : 512);
    for (const _OBJECT* member : members)
        EXPECT_EQ(member->hCmdList, members[0]->hCmdList);
}

// Every waypoint block of a far squad move, not only the last, lays the formation out at its own
// point and hands out the routes to it before the squad goes there.
TEST_F(MovementOrderTest, EveryWaypointBlockSpreadsTheSquadIntoItsFormationAtItsPoint)
{
    openLevel(200, 60);
    types().set(kSettingsRow, 562, {500}).load();
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 5, 300, 488);
    CGroupCmdUtils::newDestination(members[0], 0, 2300, 488, -1);
    // Starts with one empty block so that back() is valid for the first command. A closing
    // CONTINUE belongs to the block it ends, so a list that ends with one leaves an empty block
    // behind, which the loop below skips because it has no GO.
    std::vector<std::vector<const _GROUPCMD*>> blocks(1);
    for (const _GROUPCMD* c : commands(members[0])) {
        blocks.back().push_back(c);
        if (c->sCode == GROUPCMD_CONTINUE && c->lFlags == kCmdBlockEnd)
            blocks.emplace_back();
    }
    int32_t goes = 0;
    for (const auto& block : blocks) {
        const auto go = std::find_if(block.begin(), block.end(),
                                     [](const _GROUPCMD* c) { return c->sCode == GROUPCMD_GO; });
        if (go == block.end())
            continue;
        SCOPED_TRACE(goes);
        ++goes;
        // The search ends at the GO, so a command that is missing, or that comes only after the
        // GO, gives back go itself. That is why the checks below compare with go and not with
        // block.end().
        const auto before = [&](int16_t code) {
            return std::find_if(block.begin(), go, [&](const _GROUPCMD* c) { return c->sCode == code; });
        };
        const auto recompute = before(GROUPCMD_RECOMPUTEFORMATION);
        const auto routes = before(GROUPCMD_ASSIGNGETROUTETIX);
        ASSERT_NE(recompute, go);
        ASSERT_NE(routes, go);
        // The formation has to be laid out before routes are handed out, since the order of these
        // two commands decides where each member is sent.
        EXPECT_LT(recompute - block.begin(), routes - block.begin());
        EXPECT_EQ((*recompute)->lDestX, (*go)->lDestX);
        EXPECT_EQ((*recompute)->lDestY, (*go)->lDestY);
        EXPECT_EQ((*routes)->lDestX, (*go)->lDestX);
        EXPECT_EQ((*routes)->lDestY, (*go)->lDestY);
    }
    EXPECT_EQ(goes, 4);
}

TEST_F(MovementOrderTest, WithoutAWaypointSpacingAFarMoveIsOneJoinableBlock)
{
    openLevel(200, 60);
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 5, 300, 488);
    CGroupCmdUtils::newDestination(members[0], 0, 2300, 488, -1);
    // The move is still planned, since it is farther than 1024 units. Only the cutting is left
    // out: the default table has no entry 562, and a missing spacing gives no waypoints.
    EXPECT_EQ(probes(), 1);
    const std::vector<_GROUPCMD*> gos = withCode(members[0], GROUPCMD_GO);
    ASSERT_EQ(gos.size(), 1u);
    EXPECT_EQ(gos[0]->sParams[1], kDestJoinable);
}

TEST_F(MovementOrderTest, DestinationsOutsideTheMapAreClamped)
{
    openLevel(100, 60);
    _OBJECT* tank = create(kTank, 1, 100, 200);
    CGroupCmdUtils::newDestination(tank, 0, 99999, -50, -1);
    const _GROUPCMD* go = withCode(tank, GROUPCMD_GO).front();
    // 100 cells of 16 units cover x from 0 to 1599, so the last valid coordinate is one less than
    // the width. The negative y becomes 0.
    EXPECT_EQ(go->lDestX, 100 * 16 - 1);
    EXPECT_EQ(go->lDestY, 0);
}

TEST_F(MovementOrderTest, ALineOrderSetsTheWidthThatFitsButAShortLineKeepsIt)
{
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    getObjExt(members[0])->sFormationWidth = 6;
    // The order is given to the second member, yet the list and width are read from the leader
    // below: an order to any of these members acts on the squad. The line is 60 by 40 units, about
    // 72 long, too short to set a width, so the 6 stays.
    CGroupCmdUtils::addNewDestinationLine(members[1], 500, 500, 560, 540);  // 72 units
    const std::vector<Step> expected = {
        {GROUPCMD_CONTINUE, 0},       {GROUPCMD_WAITFOROTHERS, 0x100}, {GROUPCMD_RECOMPUTEFORMATION, 0x802},
        {GROUPCMD_ASSIGNGETROUTETIX, 0x800}, {GROUPCMD_GO, 0x2c2},     {GROUPCMD_WAITFORDISTANCE, 0x100},
        {GROUPCMD_JMP_ONSTATE, 0},    {GROUPCMD_WAIT, 0x100},          {GROUPCMD_JMP, 0},
        {GROUPCMD_CONTINUE, 0},
    };
    EXPECT_EQ(steps(members[0]), expected);
    const _GROUPCMD* go = withCode(members[0], GROUPCMD_GO).front();
    EXPECT_EQ(go->sParams[2], 6);
    EXPECT_EQ(go->lDestX, 500);
    EXPECT_EQ(go->lDestY, 500);
    EXPECT_EQ(withCode(members[0], GROUPCMD_RECOMPUTEFORMATION).front()->sParams[1], 6);

    CGroupCmdUtils::addNewDestinationLine(members[0], 500, 500, 900, 500);  // 400 units along +x
    // Fetched again because the second order replaced the list, and the old pointer belonged to
    // the replaced commands.
    go = withCode(members[0], GROUPCMD_GO).front();
    EXPECT_EQ(go->sParams[2], 3);  // three members fit, within 2 .. 10
    EXPECT_EQ(go->sParams[3], 0);
    EXPECT_EQ(steps(members[0]).size(), expected.size());  // the earlier line was replaced
    _OBJECT* lone = create(kSoldier, 1, 50, 50);
    CGroupCmdUtils::addNewDestinationLine(lone, 500, 500, 900, 500);
    EXPECT_EQ(cmdListOf(lone), nullptr);  // only squads line up
}

TEST_F(MovementOrderTest, ANewFormationKindReformsTheSquadWhereItStands)
{
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    getObjExt(members[0])->sAngle = 45;
    // Given to the last member, but the kind is stored with the leader. The squad keeps its
    // heading of 45 and re-forms around the middle of its row, x 340 between 300 and 380.
    CGroupCmdUtils::setFormationKind(members[2], 2);
    EXPECT_EQ(objExtOf(members[0])->sFormationKind, 2);
    const std::vector<_GROUPCMD*> gos = withCode(members[0], GROUPCMD_GO);
    ASSERT_EQ(gos.size(), 1u);
    EXPECT_EQ(gos[0]->sParams[3], 45);
    EXPECT_EQ(gos[0]->lDestX, 340);  // the middle member
    EXPECT_EQ(gos[0]->lDestY, 480);
}

TEST_F(MovementOrderTest, APlayerWithInputModeOneWhoHasTheUnitSelectedIsNamedByCommandSix)
{
    struct Case {
        int16_t selectedBy;
        int16_t inputMode;
        bool named;
    };
    // The slots -1, -32768 and 9 belong to no player, so they must be turned away before the
    // player table is read. Slot 0 is a real player, and input mode 2 does not count as mode 1.
    const Case cases[] = {
        {2, 1, true}, {0, 1, true}, {2, 0, false}, {2, 2, false}, {-1, 1, false}, {-32768, 1, false}, {9, 1, false},
    };
    for (const Case& c : cases) {
        // All players get the same mode, so a case that is not named cannot be explained by the
        // order having read another player's slot.
        for (_NETPLAYER& player : layer.session().players)
            player.sInputMode = c.inputMode;
        _OBJECT* tank = create(kTank, 1, 100, 200);
        // The order uses this field as the slot of the player who has the unit selected, an index
        // into the session's players.
        tank->sLockParty = c.selectedBy;
        CGroupCmdUtils::newDestination(tank, 0, 900, 700, -1);
        const std::vector<_GROUPCMD*> list = commands(tank);
        ASSERT_FALSE(list.empty());
        const _GROUPCMD* first = list.front();
        if (!c.named) {
            EXPECT_TRUE(withCode(tank, kGroupCmdSelectedBy).empty()) << c.selectedBy << " mode " << c.inputMode;
            continue;
        }
        // Before the mode check, with the destination and the player's slot.
        EXPECT_EQ(first->sCode, kGroupCmdSelectedBy);
        EXPECT_EQ(first->lFlags, 0x100u);
        EXPECT_EQ(first->lX, 900);
        EXPECT_EQ(first->lY, 700);
        EXPECT_EQ(first->sParams[0], c.selectedBy);
        EXPECT_EQ(list[1]->sCode, GROUPCMD_WAITFORNOMODESWITCHING);
    }
}

TEST_F(MovementOrderTest, ALineOrderNamesTheSelectingPlayerAfterItsFirstCommand)
{
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    layer.session().players[3].sInputMode = 1;
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    members[0]->sLockParty = 3;
    CGroupCmdUtils::addNewDestinationLine(members[0], 500, 500, 900, 500);
    // In a line order the naming command comes second, after the opening CONTINUE; in a lone
    // unit's order it comes first. Only the head of the list is compared, as the rest is covered
    // by the line test above.
    const std::vector<Step> head = {{GROUPCMD_CONTINUE, 0}, {kGroupCmdSelectedBy, 0x100}, {GROUPCMD_WAITFOROTHERS, 0x100}};
    const std::vector<Step> all = steps(members[0]);
    ASSERT_GE(all.size(), head.size());
    EXPECT_EQ(std::vector<Step>(all.begin(), all.begin() + 3), head);
    EXPECT_EQ(commands(members[0])[1]->lX, 500);
    EXPECT_EQ(commands(members[0])[1]->sParams[0], 3);
}

TEST_F(MovementOrderTest, APointTowardAnObjectLiesItsTypesRangeFromThePoint)
{
    // The second value, 300, is the range used here; using the first would put the points only 50
    // units away.
    types().set(kTank, 129, {50, 300}).load();
    _OBJECT* tank = create(kTank, 1, 1000, 200);
    struct Case {
        int32_t x, y;
        float px, py;
    };
    // The 300 units are measured from the given point toward the tank at (1000, 200), not back
    // from the tank. From (1100, 200) the tank is only 100 away, so the result passes it and lands
    // at x 800. At the tank's own position there is no direction to go in, and the point is
    // returned as it is.
    const Case cases[] = {
        {0, 200, 300.0f, 200.0f},     // along +x
        {1000, 1000, 1000.0f, 700.0f}, // along -y
        {1000, 200, 1000.0f, 200.0f},  // at the object: the point itself
        {1100, 200, 800.0f, 200.0f},   // nearer than the range: beyond the object
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a call that leaves the point unwritten fails.
        _vector2D point{-1.0f, -1.0f};
        CGroupCmdUtils::pointTowardObject(point, tank, c.x, c.y);
        EXPECT_FLOAT_EQ(point.x, c.px) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(point.y, c.py) << c.x << ", " << c.y;
    }
    _vector2D self{-1.0f, -1.0f};
    CGroupCmdUtils::pointTowardSelf(self, tank);
    EXPECT_FLOAT_EQ(self.x, 1000.0f);
    EXPECT_FLOAT_EQ(self.y, 200.0f);
}

TEST_F(MovementOrderTest, TheFormationKindCommandActsOnlyOnExecuteAndNotOnAClient)
{
    setPushPlacer([](_OBJECT&, int32_t, int32_t, int32_t) { return PushPlacement{}; });
    const std::vector<_OBJECT*> members = squad(kSoldier, 3);
    // A query changes nothing even when the execute flag is set with it, and neither does a call
    // without flags. The return value is 0 in all these cases, so only the pending mouse command
    // and the command list show whether the call acted.
    for (const int32_t flags : {kItifQuery, kItifQuery | kItifExecute, 0}) {
        interfaceState().pendingMouseCommand = kMouseCmdLineDrag;
        EXPECT_EQ(ITIF_SetFormationKind(members[0], 3, flags), 0);
        EXPECT_EQ(interfaceState().pendingMouseCommand, kMouseCmdLineDrag) << flags;
        EXPECT_EQ(cmdListOf(members[0]), nullptr) << flags;
    }
    EXPECT_EQ(ITIF_SetFormationKind(members[0], 3, kItifExecute), 0);
    EXPECT_EQ(interfaceState().pendingMouseCommand, kMouseCmdNone);
    EXPECT_EQ(objExtOf(members[0])->sFormationKind, 3);
    EXPECT_EQ(withCode(members[0], GROUPCMD_GO).size(), 1u);

    beClient();
    interfaceState().pendingMouseCommand = kMouseCmdWaitClick;
    EXPECT_EQ(ITIF_SetFormationKind(members[0], 1, kItifExecute), 0);
    // A client still ends its pending mouse command, which is local input state, but leaves the
    // squad's formation kind as it was.
    EXPECT_EQ(interfaceState().pendingMouseCommand, kMouseCmdNone);
    EXPECT_EQ(objExtOf(members[0])->sFormationKind, 3);  // the host re-forms the squad
}

}  // namespace
