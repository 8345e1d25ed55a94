// Tests of the command interpreter: the jumps over commands, labels and main commands, the
// movement flags and the distance band, the work orders' reaches, loading, waiting, the ground
// target range, the route tickets and the choice of a target from a command's object list.
#include "behaviour/orders/commandinterpreter.h"
#include "behaviour/tests/cmdlisttestworld.h"

#include "behaviour/events/events.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgids.h"
#include "map/level/currentlevel.h"
#include "objects/world/objectptrs.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"
#include "objects/records/objext.h"
#include "objects/orders/targetlinks.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Short name for the unset parameter mark, so that a command row can show which of its four
// parameters carry nothing.
constexpr int16_t U = kCmdParamUnset;

// Adds object lists to the shared test world. The units, squads and command lists come from the
// base class, while a list from listOf belongs to the test that asked for it.
class CommandInterpreterTest : public CmdListWorldTest {
protected:
    // Fills a new list in the order of the vector, so a test can put the expected choice last and
    // show that list position does not decide. The caller releases the list with freeObjectPtrs.
    _OBJECTPTRS* listOf(const std::vector<_OBJECT*>& objects)
    {
        _OBJECTPTRS* list = createObjectPtrs(false, 0);
        for (_OBJECT* object : objects)
            addToObjectPtrs(object, list);
        return list;
    }
};

// The list: 0 GO (main), 1 NOP (label), 2 WAIT (main), 3 NOP (label), 4 the jump, 5 NOP (main),
// 6 NOP (label).
struct JumpCase {
    const char* name;
    int16_t code;
    // How far to jump, negative for backwards. The code decides whether the count runs over
    // commands, labels or main commands.
    int16_t p1;
    // The state the on-state jumps ask for; the plain jumps leave it at 0.
    int16_t p2;
    // Written to the unit's sCmdState before the call, to be held against p2.
    int16_t state;
    int32_t expectedIndex;  // -1: no current command
    // Not the same as "the current command moved": the forward main and label jumps move it and
    // still return false.
    bool expectedResult;
};

TEST_F(CommandInterpreterTest, JumpsCountOverCommandsLabelsOrMainCommands)
{
    // Offsets count from the jump at index 4. Plain commands add up directly: -2 gives 2, while 5
    // and -5 give 9 and -1, both outside 0..6, so no command stays current. Main commands lie at
    // 0, 2 and 5, so -1 finds 2 and 1 finds 5. Labels lie at 1, 3 and 6, so -2 passes 3 and finds
    // 1, 1 finds 6, and 2 runs out of labels. A state that does not match leaves index 4 current.
    const JumpCase cases[] = {
        {"jmp to itself", GROUPCMD_JMP, 0, 0, 0, 4, true},
        {"jmp back", GROUPCMD_JMP, -2, 0, 0, 2, true},
        {"jmp past the end", GROUPCMD_JMP, 5, 0, 0, -1, true},
        {"jmp past the start", GROUPCMD_JMP, -5, 0, 0, -1, true},
        {"on another state", GROUPCMD_JMP_ONSTATE, -1, 1, 0, 4, false},
        {"on the state", GROUPCMD_JMP_ONSTATE, -1, 1, 1, 3, true},
        {"failed state", GROUPCMD_JMP_ONSTATE, 1, -1, -1, 5, true},
        {"main back on state", GROUPCMD_JMP_ONSTATE_MAINCMD, -1, 0, 0, 2, true},
        {"main on another state", GROUPCMD_JMP_ONSTATE_MAINCMD, -1, 1, 0, 4, false},
        {"main forward", GROUPCMD_JMP_MAINCMD, 1, 0, 0, 5, false},
        {"labels back on state", GROUPCMD_JMP_ONSTATE_LABEL, -2, 0, 0, 1, true},
        {"label forward", GROUPCMD_JMP_LABEL, 1, 0, 0, 6, false},
        {"label past the end", GROUPCMD_JMP_LABEL, 2, 0, 0, -1, false},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* unit = create();
        add(unit, GROUPCMD_GO, {0, 0, 0, 90}, kCmdMain);
        add(unit, GROUPCMD_NOP, {0, 0, 0, 90}, kCmdLabel);
        add(unit, GROUPCMD_WAIT, {0, 0, 0, 90}, kCmdMain);
        add(unit, GROUPCMD_NOP, {0, 0, 0, 90}, kCmdLabel);
        _GROUPCMD* jump = add(unit, c.code, {c.p1, c.p2, U, U});
        add(unit, GROUPCMD_NOP, {0, 0, 0, 90}, kCmdMain);
        add(unit, GROUPCMD_NOP, {0, 0, 0, 90}, kCmdLabel);
        // Offsets are relative to the current command, so the jump itself has to be current before
        // it is executed.
        makeCurrent(unit, 4);
        unit->sCmdState = c.state;
        EXPECT_EQ(executeGroupCmd(unit, jump), c.expectedResult);
        EXPECT_EQ(currentIndex(unit), c.expectedIndex);
        freeCmdList(unit, false);
    }
}

TEST_F(CommandInterpreterTest, AllJumpOnStateMovesEveryMemberOrAdvances)
{
    std::vector<_OBJECT*> members = squad(3);
    add(members[0], GROUPCMD_NOP);
    _GROUPCMD* jump = add(members[0], GROUPCMD_ALL_JMP_ONSTATE, {-1, 1, U, U});
    // Each member has its own current command, so all three are put on the jump; otherwise the
    // final check for index 0 would not show that the jump moved them.
    for (_OBJECT* member : members)
        makeCurrent(member, 1);
    // State 0 is not the wanted 1: nothing jumps, and the done flag lets the list advance past the
    // command.
    members[0]->sCmdState = 0;
    EXPECT_FALSE(executeGroupCmd(members[0], jump));
    EXPECT_TRUE(members[0]->lObjAttribs2 & kAttr2CmdDone);
    // Now the state matches, and 1 - 1 = 0 becomes the current index of all three members,
    // although the state was set on the executing one alone.
    members[0]->sCmdState = 1;
    EXPECT_TRUE(executeGroupCmd(members[0], jump));
    for (const _OBJECT* member : members)
        EXPECT_EQ(currentIndex(member), 0);
}

TEST_F(CommandInterpreterTest, UnknownCodesDoNothing)
{
    _OBJECT* unit = create();
    // Two of these have names in the command set; the others are plain numbers, including zero and
    // a negative one. All must fall through without effect.
    for (int16_t code : {int16_t(0), int16_t(GROUPCMD_ANALYZETECHNOLOGY), int16_t(GROUPCMD_NOP), int16_t(77),
                         int16_t(300), int16_t(-5)}) {
        _GROUPCMD cmd = newGroupCmdRecord(code, 0, 0);
        // The comparison covers the whole record, so a write to any field shows up, even one this
        // test does not know of. What the record points to is not compared.
        const _OBJECT before = *unit;
        EXPECT_FALSE(executeGroupCmd(unit, &cmd));
        EXPECT_EQ(std::memcmp(&before, unit, sizeof before), 0) << code;
    }
}

TEST_F(CommandInterpreterTest, AMovementWithinTheDistanceBandOfItsObjectSetsNoMoveTarget)
{
    _OBJECT* unit = create(kSoldier, 1, 300, 400);
    _OBJECT* far = create(kSoldier, 1, 550, 400);  // 250 units from the squad's centre
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GO, 0, 0);
    cmd.lDestX = 1000;
    cmd.lDestY = 800;
    // The band is measured to this referenced object, not to the destination, which is why the two
    // lie in different places.
    setRefFromObject(cmd.ref, far);
    cmd.sParams[2] = 100;
    cmd.sParams[3] = 300;
    // Kept so that the first order can be shown to leave the target alone: 250 lies within
    // 100..300.
    const int16_t targetX = unit->sMoveTargetX;
    executeGroupCmd(unit, &cmd);
    EXPECT_EQ(unit->sMoveTargetX, targetX);
    cmd.sParams[3] = 200;  // 250 lies outside 100..200: the move is ordered
    executeGroupCmd(unit, &cmd);
    EXPECT_EQ(unit->sMoveTargetX, 1000);
    EXPECT_EQ(unit->sMoveTargetY, 800);
    EXPECT_EQ(unit->sState, 2);
    // The fourth parameter serves twice: it is the outer limit of the band and also the heading,
    // so the 200 set above comes back here.
    EXPECT_EQ(unit->sHeading, 200);
    // A lone unit starts at once. The comparison needs the game clock to stand still between the
    // order and this line.
    EXPECT_EQ(unit->lRouteStartTime, getGameTime());
}

// The word at offset 40 of a movement is its approach distance: the move ends that far short of
// the destination on the line from the squad's centre, behind the centre when it is nearer.
TEST_F(CommandInterpreterTest, AnApproachDistanceStopsTheMoveShortOfTheDestination)
{
    struct Case {
        int32_t destX, distance, wantX;
    };
    // The centre is the unit itself at x 300. 800 less 100 is 700; 350 less 100 is 250, which lies
    // behind the centre and is not clamped to it; a negative distance of -50 carries the move past
    // the destination to 850.
    for (const Case& c : {Case{800, 100, 700}, Case{800, 0, 800}, Case{350, 100, 250}, Case{800, -50, 850}}) {
        _OBJECT* unit = create(kSoldier, 1, 300, 400);
        _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GO, 0, 0);
        cmd.lDestX = c.destX;
        cmd.lDestY = 400;
        // For a movement command this field carries the approach distance, whatever its name says.
        cmd.lFormationSlot = c.distance;
        executeGroupCmd(unit, &cmd);
        EXPECT_EQ(unit->sMoveTargetX, c.wantX) << c.destX << " less " << c.distance;
        EXPECT_EQ(unit->sMoveTargetY, 400) << c.destX << " less " << c.distance;
    }

    // Three tanks at x 300, 340 and 380 (no formation): every member heads for the point short
    // of the destination seen from their centre (340, 400).
    std::vector<_OBJECT*> tanks;
    for (int16_t i = 0; i < 3; ++i)
        tanks.push_back(create(kTank, 1, int16_t(300 + 40 * i), 400));
    // Appending to the first tank makes the three one group, so the centre is taken over all of
    // them.
    for (size_t i = 1; i < tanks.size(); ++i)
        appendToCmdGroup(tanks[i], tanks[0], false, false, false);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GO, 0, 0);
    cmd.lDestX = 340;
    cmd.lDestY = 1000;
    cmd.lFormationSlot = 32;
    // The centre is (300 + 340 + 380) / 3 = 340, straight in line with the destination, so the
    // target keeps x 340 and only y shrinks, to 968. Had each tank measured from its own position,
    // the outer two would get an x beside 340.
    for (_OBJECT* tank : tanks) {
        executeGroupCmd(tank, &cmd);
        EXPECT_EQ(tank->sMoveTargetX, 340) << tank->sObjNr;
        EXPECT_EQ(tank->sMoveTargetY, 1000 - 32) << tank->sObjNr;
    }
}

TEST_F(CommandInterpreterTest, TheHeadingIsParameterFourNormalised)
{
    _OBJECT* unit = create();
    // The result lies in 0..359: 450 - 360 = 90, -90 + 360 = 270, 359 stays, and 720 takes two
    // turns off to reach 0.
    for (auto [p4, heading] : {std::pair{450, 90}, {-90, 270}, {359, 359}, {720, 0}}) {
        _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GO, 0, 0);
        // The destination shifts with the angle, so no order in the loop repeats the one before
        // it.
        cmd.lDestX = 500 + p4;
        cmd.lDestY = 500;
        cmd.sParams[3] = int16_t(p4);
        executeGroupCmd(unit, &cmd);
        EXPECT_EQ(unit->sHeading, heading) << p4;
    }
}

// One row of the flag table: the command and the objects around it go in, the flag word and the
// two objects picked by movementCmdFlags come out.
struct FlagCase {
    const char* name;
    int16_t code;
    int16_t refType;  // 0: no reference
    // The second parameter of the command, read as bits: 0x10 to 0x40 choose a value for the top
    // of the flag word, and bits 10, 11 and 12 add flags of their own.
    uint16_t p2;
    bool guard;
    bool resource;
    uint32_t flags;
    int32_t goal;    // 0 none, 1 the reference
    int32_t second;  // 0 none, 1 the guard, 2 the resource
};

TEST_F(CommandInterpreterTest, MovementFlagsAndObjectsOfEachCase)
{
    // The contributions are joined. In the last row landing gives 0x2, type 684 gives 0x200, the
    // guard and bit 10 both give 0x800, bit 12 adds 0x40, and 0x10 moves up to 0x10000000,
    // together 0x10000a42. The nibble values 0x10 to 0x40 move up by 24 bits, while 0x50 yields
    // nothing. A tank is no goal for a plain go, but it is one for the resource and station
    // commands, which take their reference whatever its type.
    const FlagCase cases[] = {
        {"plain go", GROUPCMD_GO, 0, 0, false, false, 0, 0, 0},
        {"land", GROUPCMD_GO_LAND, 0, 0, false, false, 0x2, 0, 0},
        {"avoided object", GROUPCMD_GO, 0, 0, true, false, 0x800, 0, 1},
        {"type 684", GROUPCMD_GO, 684, 0, false, false, 0x200, 1, 0},
        {"type 715 goal", GROUPCMD_GO, 715, 0, false, false, 0, 1, 0},
        {"type 4 goal", GROUPCMD_GO, 4, 0, false, false, 0, 1, 0},
        {"other type", GROUPCMD_GO, kTank, 0, false, false, 0, 0, 0},
        {"p2 bit 10", GROUPCMD_GO, 0, 0x400, false, false, 0x800, 0, 0},
        {"to resource", GROUPCMD_GO_TORESOURCE, kTank, 0, false, true, 0x200, 1, 2},
        {"to station", GROUPCMD_GO_TOEXTRACTORSTATION, kTank, 0, false, false, 0x800, 1, 0},
        {"nibble 0x10", GROUPCMD_GO, 0, 0x10, false, false, 0x10000000, 0, 0},
        {"nibble 0x20", GROUPCMD_GO, 0, 0x20, false, false, 0x20000000, 0, 0},
        {"nibble 0x30", GROUPCMD_GO, 0, 0x30, false, false, 0x30000000, 0, 0},
        {"nibble 0x40", GROUPCMD_GO, 0, 0x40, false, false, 0x40000000, 0, 0},
        {"nibble 0x50", GROUPCMD_GO, 0, 0x50, false, false, 0, 0, 0},
        {"p2 bit 11", GROUPCMD_GO, 0, 0x800, false, false, 0x840, 0, 0},
        {"p2 bit 12", GROUPCMD_GO, 0, 0x1000, false, false, 0x840, 0, 0},
        {"land with all", GROUPCMD_GO_LAND, 684, 0x1410, true, false, 0x10000a42, 1, 1},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* unit = create();
        // All three objects exist in each row, even where the row does not link them, so picking
        // an object without a link would show as a mismatch.
        _OBJECT* ref = create(kTank, 1, 500, 500);
        _OBJECT* guard = create(kTank, 1, 600, 500);
        _OBJECT* resource = create(kTank, 1, 700, 500);
        _GROUPCMD cmd = newGroupCmdRecord(c.code, 0, 0);
        if (c.refType) {
            // The type is read from the object's sGroup, so the row's type is stamped there before
            // the reference is taken.
            ref->sGroup = c.refType;
            setRefFromObject(cmd.ref, ref);
        }
        cmd.sParams[1] = int16_t(c.p2);
        if (c.guard)
            setRefFromObject(unit->guardRef, guard);
        if (c.resource)
            setRefFromObject(unit->extractorRefs[2], resource);
        // Both are filled by reference. They start as null because rows without a goal or second
        // object expect null afterwards.
        const _OBJECT* goal = nullptr;
        const _OBJECT* second = nullptr;
        EXPECT_EQ(movementCmdFlags(*unit, cmd, goal, second), c.flags);
        EXPECT_EQ(goal, c.goal ? ref : nullptr);
        EXPECT_EQ(second, c.second == 1 ? guard : c.second == 2 ? resource : nullptr);
    }
}

// One row per work order at, or just beyond, its greatest distance, or without a reference.
struct ReachCase {
    const char* name;
    int16_t code;
    int16_t distance;  // 0: no reference
    // 0 when the order is taken up, -1 when the reference is out of reach. Building without a
    // reference also gives 0, though the command is then passed over.
    int16_t cmdState;
    // Whether the command was marked done at once. An order that was taken up stays current while
    // the work goes on.
    bool advanced;
    int16_t activity;  // expected activity code (-1 unchanged)
    int16_t state;     // expected state word (-1 unchanged)
    bool targeted;     // the order target (or the build target) is the reference
};

TEST_F(CommandInterpreterTest, WorkOrdersNeedTheirReferenceWithinReach)
{
    // The limits are inclusive: 160 for extracting, 256 for deconstructing, 512 for building and
    // repairing. One unit more refuses the order, marks it done and leaves activity, state and
    // target untouched.
    const ReachCase cases[] = {
        {"extract at 160", GROUPCMD_EXTRACT, 160, 0, false, 10, -1, true},
        {"extract at 161", GROUPCMD_EXTRACT, 161, -1, true, -1, -1, false},
        {"extract without reference", GROUPCMD_EXTRACT, 0, -1, true, -1, -1, false},
        {"deconstruct at 256", GROUPCMD_DECONSTRUCT, 256, 0, false, 20, -1, true},
        {"deconstruct at 257", GROUPCMD_DECONSTRUCT, 257, -1, true, -1, -1, false},
        {"build at 512", GROUPCMD_BUILDBUILDING, 512, 0, false, -1, 42, true},
        {"build at 513", GROUPCMD_BUILDBUILDING, 513, -1, true, -1, -1, false},
        {"build without reference", GROUPCMD_BUILDBUILDING, 0, 0, true, -1, -1, false},
        {"repair at 512", GROUPCMD_REPAIRUNIT, 512, 0, false, -1, 7, true},
        {"repair at 513", GROUPCMD_REPAIRUNIT, 513, -1, true, -1, -1, false},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        _OBJECT* unit = create(kSoldier, 1, 300, 400);
        _OBJECT* ref = create(kTank, 1, int16_t(300 + c.distance), 400);
        // Start values that reveal a write: 5 is not among the expected command states, and -1 in
        // the next two words stands for "unchanged" in the table.
        unit->sCmdState = 5;
        unit->sActivity = -1;
        unit->sState = -1;
        _GROUPCMD cmd = newGroupCmdRecord(c.code, 0, 0);
        if (c.distance)
            setRefFromObject(cmd.ref, ref);
        EXPECT_FALSE(executeGroupCmd(unit, &cmd));
        EXPECT_EQ(unit->sCmdState, c.cmdState);
        EXPECT_EQ((unit->lObjAttribs2 & kAttr2CmdDone) != 0, c.advanced);
        EXPECT_EQ(unit->sActivity, c.activity);
        EXPECT_EQ(unit->sState, c.state);
        // Building and repairing store their object in buildTarget, extracting and deconstructing
        // in the order target, so the check has to look in the matching place.
        const bool building = c.code == GROUPCMD_BUILDBUILDING || c.code == GROUPCMD_REPAIRUNIT;
        const _OBJECT* target = building ? getRefObject(unit->buildTarget) : getTargetObject(unit);
        EXPECT_EQ(target == ref, c.targeted);
    }
}

TEST_F(CommandInterpreterTest, ExtractorStationsLockOnlyWhenFree)
{
    _OBJECT* unit = create();
    _OBJECT* station = create(kTank, 1, 500, 400);
    _OBJECT* other = create();
    _GROUPCMD lock = newGroupCmdRecord(GROUPCMD_LOCKEXTRACTORSTATION, 0, 0);
    // Without a reference there is nothing to lock, and the command answers -1.
    EXPECT_FALSE(executeGroupCmd(unit, &lock));
    EXPECT_EQ(unit->sCmdState, -1);
    setRefFromObject(lock.ref, station);
    // A successful lock ties both ways: the unit targets the station and the station targets the
    // unit.
    executeGroupCmd(unit, &lock);
    EXPECT_EQ(unit->sCmdState, 0);
    EXPECT_EQ(getTargetObject(unit), station);
    EXPECT_EQ(getTargetObject(station), unit);
    // The station is still held by the first unit, so the second is refused.
    executeGroupCmd(other, &lock);
    EXPECT_EQ(other->sCmdState, -1);
    _GROUPCMD unlock = newGroupCmdRecord(GROUPCMD_UNLOCKEXTRACTORSTATION, 0, 0);
    setRefFromObject(unlock.ref, station);
    // Unlocking drops the station's side of the tie, which leaves it without a holder.
    executeGroupCmd(unit, &unlock);
    EXPECT_EQ(getTargetObject(station), nullptr);
}

TEST_F(CommandInterpreterTest, WaitSetsTheWaitingTimeInSeconds)
{
    _OBJECT* unit = create();
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_WAIT, 0, 0);
    // Given in thousandths of a second: 2500 becomes 2.5.
    cmd.sParams[0] = 2500;
    executeGroupCmd(unit, &cmd);
    EXPECT_FLOAT_EQ(unit->fWaitingTime, 2.5f);
    EXPECT_EQ(unit->sState, 2);
}

TEST_F(CommandInterpreterTest, GroundTargetModeIsClampedIntoTheWeaponsRange)
{
    // The weapon's row supplies the range 2..6 against which the modes below are clamped.
    TypeTable().set(kSoldier, 98, {3}).set(kWeaponRow, 136, {2, 6}).load();
    _OBJECT* unit = create();
    unit->sWeaponType = kWeaponRow;
    // 9 falls to the upper bound 6, 1 rises to the lower bound 2, and 4 lies inside and stays.
    EXPECT_EQ(groundTargetMode(*unit, 9), 6);
    EXPECT_EQ(groundTargetMode(*unit, 1), 2);
    EXPECT_EQ(groundTargetMode(*unit, 4), 4);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_SETGROUNDTARGET, 0, 0);
    // The command carries the wanted mode in its third parameter. Here 9 is again above the range;
    // the call is checked for its return value alone.
    cmd.sParams[2] = 9;
    EXPECT_FALSE(executeGroupCmd(unit, &cmd));
}

TEST_F(CommandInterpreterTest, BeamingUpLoadsUpToTwelveWithin128Units)
{
    struct Case {
        int32_t near;
        int32_t far;
        int16_t loaded;
        // Objects still on the command's list afterwards: those too far away and those beyond the
        // twelfth.
        int32_t left;
        bool event;
        int16_t state;
    };
    // With 14 near and 1 far, twelve go aboard and 2 + 1 stay; the carrier is full, so the event
    // fires and the state is 0. With 2 near and 1 far, there is room left and a unit still out of
    // reach: no event, state -1. With 3 near, the list empties and loading is finished below
    // twelve.
    for (const Case& c : {Case{14, 1, 12, 3, true, 0}, Case{2, 1, 2, 1, false, -1}, Case{3, 0, 3, 0, true, 0}}) {
        SCOPED_TRACE(c.near);
        firedEvents().clear();
        _OBJECT* carrier = create(kTank, 1, 1000, 1000);
        std::vector<_OBJECT*> units;
        // The near units alternate between 120 units to the left and exactly 128 to the right,
        // which shows that the limit is inclusive. The far ones below stand at 129.
        for (int32_t i = 0; i < c.near; ++i)
            units.push_back(create(kSoldier, 1, int16_t(1000 + (i % 2 ? 128 : -120)), 1000));
        for (int32_t i = 0; i < c.far; ++i)
            units.push_back(create(kSoldier, 1, 1129, 1000));
        _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_BEAMUNITSUP, 0, 0);
        _OBJECTPTRS* list = listOf(units);
        cmd.hObjects = objectPtrsHandle(list);
        executeGroupCmd(carrier, &cmd);
        EXPECT_EQ(carrier->sSpecialCounters[1], c.loaded);
        // Loaded units are taken off the very list the command refers to, so its count tells what
        // remains to be fetched.
        EXPECT_EQ(list->lObjectCnt, c.left);
        EXPECT_EQ(fired(carrier, kEventUnitsLoaded), c.event);
        EXPECT_EQ(carrier->sCmdState, c.state);
        freeObjectPtrs(list);
    }
}

TEST_F(CommandInterpreterTest, ConditionsWriteTheCommandState)
{
    _OBJECT* unit = create();
    _GROUPCMD moveable = newGroupCmdRecord(GROUPCMD_ISINMOVEABLEOPMODE, 0, 0);
    unit->sOperatingMode = 1;
    // This bit stays set for both questions, so the operating mode alone makes the difference: 1
    // answers 0, and 0 answers 1.
    unit->lObjAttribs3 |= 1u << 31;
    executeGroupCmd(unit, &moveable);
    EXPECT_EQ(unit->sCmdState, 0);
    unit->sOperatingMode = 0;
    executeGroupCmd(unit, &moveable);
    EXPECT_EQ(unit->sCmdState, 1);

    add(unit, GROUPCMD_GO, {0, 0, 0, 90}, kCmdMain);
    _GROUPCMD* last = add(unit, GROUPCMD_ISLASTCOMMAND, {0, 0, 0, 90}, kCmdMain);
    _GROUPCMD* first = listedCommands(unit)[0];
    executeGroupCmd(unit, last);
    EXPECT_EQ(unit->sCmdState, 1);
    // Turns the first command into the same question. It now has another command behind it, so the
    // answer changes from 1 to 0: the position of the command passed in decides.
    first->sCode = GROUPCMD_ISLASTCOMMAND;
    executeGroupCmd(unit, first);
    EXPECT_EQ(unit->sCmdState, 0);
}

// Landing tests the footprint of the width word where the path ends: free gives 0, a blocking bit
// under it or no path gives 1.
TEST_F(CommandInterpreterTest, LandingNeedsAFreeFootprintWhereThePathEnds)
{
    CMemRectBuffer grid;
    grid.create32(32, 32);
    setCurrentAttributeGrid(&grid);
    _OBJECT* unit = create();
    unit->sFootprintW = 3;
    _GROUPCMD land = newGroupCmdRecord(GROUPCMD_CANLAND, 0, 0);
    executeGroupCmd(unit, &land);
    EXPECT_EQ(unit->sCmdState, 1) << "no path";

    // The path's end is its first point: (168, 200) lies in the middle of cell (10, 12) at 16
    // units per cell. The second point, in cell (2, 2), plays no part in the answers below.
    setObjectPath(*unit, {{10 * 16 + 8, 12 * 16 + 8}, {2 * 16, 2 * 16}});
    executeGroupCmd(unit, &land);
    EXPECT_EQ(unit->sCmdState, 0);
    // The width 3 covers columns 9..11 and rows 11..13, so (11, 13) is the corner of the
    // footprint.
    grid.set(11, 13, 0x80000000u);  // inside the 3 x 3 cells around (10, 12)
    executeGroupCmd(unit, &land);
    EXPECT_EQ(unit->sCmdState, 1);
    grid.set(11, 13, 0u);
    // Column 12 is the first one past the footprint, so a blocked cell there does not hinder the
    // landing.
    grid.set(12, 12, 0x80000000u);  // beside them
    executeGroupCmd(unit, &land);
    EXPECT_EQ(unit->sCmdState, 0);
    freeObjectPath(*unit);
    // The grid is a local of this test, so it must be unhooked before it goes out of scope; later
    // tests would otherwise reach a dead object.
    setCurrentAttributeGrid(nullptr);
}

TEST_F(CommandInterpreterTest, ModeSwitchIsAskedUnlessTheModeIsAlreadyOn)
{
    _OBJECT* unit = create();
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_SWITCHALTMODE, 0, 0);
    // Asking for mode 1 while in mode 1 does nothing, and 2 while in 1 asks for the switch. -1
    // asks for it even though the mode word is also -1, so equality alone does not suppress the
    // request.
    for (auto [p1, mode, asked] : {std::tuple{1, 1, false}, {2, 1, true}, {-1, -1, true}}) {
        // The unit is shared by all rows. Without clearing the flag, the second row's request
        // would make the third pass by itself.
        unit->lObjAttribs3 &= ~kAttr3ModeSwitching;
        unit->sOperatingMode = int16_t(mode);
        cmd.sParams[0] = int16_t(p1);
        executeGroupCmd(unit, &cmd);
        EXPECT_EQ((unit->lObjAttribs3 & kAttr3ModeSwitching) != 0, asked) << p1;
    }
}

TEST_F(CommandInterpreterTest, TriggersEventsAndQueuesWithoutReference)
{
    _OBJECT* unit = create();
    const int32_t id = triggers.create();
    _GROUPCMD fire = newGroupCmdRecord(GROUPCMD_FIRETRIGGER, 0, 0);
    fire.sParams[0] = int16_t(id);
    executeGroupCmd(unit, &fire);
    EXPECT_EQ(triggers.isFired(id), 1);

    firedEvents().clear();
    _GROUPCMD cast = newGroupCmdRecord(GROUPCMD_CASTEVENT, 0, 0);
    // The number in the first parameter is the event that gets fired on the unit.
    cast.sParams[0] = 481;
    executeGroupCmd(unit, &cast);
    EXPECT_TRUE(fired(unit, 481));
    EXPECT_TRUE(unit->lObjAttribs2 & kAttr2CmdDone);

    for (int16_t code : {int16_t(GROUPCMD_QUEUEME), int16_t(GROUPCMD_ISFIRSTINQUEUE)}) {
        // The event command above left the done flag set, so it is cleared to show that the queue
        // commands set it themselves.
        unit->lObjAttribs2 = 0;
        unit->sCmdState = 5;
        _GROUPCMD queue = newGroupCmdRecord(code, 0, 0);
        executeGroupCmd(unit, &queue);
        EXPECT_EQ(unit->sCmdState, -1) << code;
        EXPECT_TRUE(unit->lObjAttribs2 & kAttr2CmdDone) << code;
    }
}

// Extractors queue at a station (its vector 2): the first to queue is first; a queued extractor
// that is gone is purged, and the next one becomes first.
TEST_F(CommandInterpreterTest, QueuesAtAStationAnswerWhoIsFirst)
{
    _OBJECT* station = create(kTank, 1, 600, 400);
    std::vector<_OBJECT*> units = {create(), create(), create()};
    // Gives one unit a queue command aimed at the station and returns the answer left in its
    // command state. The flag and state are reset first, so an answer from an earlier call cannot
    // be taken for a new one.
    const auto run = [&](_OBJECT* unit, int16_t code) {
        unit->lObjAttribs2 = 0;
        unit->sCmdState = 5;
        _GROUPCMD cmd = newGroupCmdRecord(code, 0, 0);
        setRefFromObject(cmd.ref, station);
        executeGroupCmd(unit, &cmd);
        EXPECT_TRUE(unit->lObjAttribs2 & kAttr2CmdDone);
        return unit->sCmdState;
    };
    for (_OBJECT* unit : units)
        EXPECT_EQ(run(unit, GROUPCMD_QUEUEME), 0);
    // Queueing again answers 0 like the first time but adds no second entry, so the count below
    // stays at 3.
    EXPECT_EQ(run(units[1], GROUPCMD_QUEUEME), 0) << "queued once";
    EXPECT_EQ(do_obj_getColCount(station, 2), 3);
    EXPECT_EQ(run(units[0], GROUPCMD_ISFIRSTINQUEUE), 1);
    EXPECT_EQ(run(units[1], GROUPCMD_ISFIRSTINQUEUE), 0);

    // Takes the first extractor out of the world. The count is read after both questions, by which
    // time its entry must be gone, leaving 2.
    units[0]->bDeleted = 1;
    sweep();
    EXPECT_EQ(run(units[1], GROUPCMD_ISFIRSTINQUEUE), 1);
    EXPECT_EQ(run(units[2], GROUPCMD_ISFIRSTINQUEUE), 0);
    EXPECT_EQ(do_obj_getColCount(station, 2), 2);
}

TEST_F(CommandInterpreterTest, RouteTicketsStaggerTheMembersByMode)
{
    std::vector<_OBJECT*> members = squad(3);  // x 300, 340, 380
    // Gives the members the formation rows 2, 1 and 0, the reverse of their order in the squad.
    for (int32_t i = 0; i < 3; ++i)
        members[size_t(i)]->sFormationY = int16_t(2 - i);
    const int32_t now = getGameTime();
    // Mode 0 staggers by formation row, 500 each: row 2 starts at +1000, row 1 at +500, row 0 at
    // once. The destination x 0 is nearest to the first member, who nevertheless starts last, so
    // distance does not count here.
    setRouteTickets(members[0], 0, 0, 400);
    EXPECT_EQ(members[0]->lRouteStartTime, now + 1000);
    EXPECT_EQ(members[1]->lRouteStartTime, now + 500);
    EXPECT_EQ(members[2]->lRouteStartTime, now);
    // Destination to the right: the last member is nearest.
    setRouteTickets(members[0], 1, 1000, 400);
    EXPECT_EQ(members[2]->lRouteStartTime, now);
    EXPECT_EQ(members[1]->lRouteStartTime, now + 5);
    EXPECT_EQ(members[0]->lRouteStartTime, now + 10);
    EXPECT_FALSE(members[0]->lObjAttribs4 & kAttr4SlowTickets);
    // Mode 2 keeps the order by distance (620, 660 and 700 units to go) but widens the step from 5
    // to 1000, and marks the members with the slow-ticket flag that mode 1 leaves off.
    setRouteTickets(members[0], 2, 1000, 400);
    EXPECT_EQ(members[2]->lRouteStartTime, now);
    EXPECT_EQ(members[1]->lRouteStartTime, now + 1000);
    EXPECT_EQ(members[0]->lRouteStartTime, now + 2000);
    for (const _OBJECT* member : members) {
        EXPECT_TRUE(member->lObjAttribs4 & kAttr4SlowTickets);
        EXPECT_EQ(member->sRouteMode, 2);
    }
}

TEST_F(CommandInterpreterTest, TargetsWithOneThenTwoThenNoAttackersArePreferred)
{
    std::vector<_OBJECT*> members = squad(4);  // the chooser at x 300
    std::vector<_OBJECT*> targets;
    for (int16_t x : {310, 320, 330, 340})
        targets.push_back(create(kTank, 2, x, 400));
    // Listed from far to near, so a choice of targets[0] comes from its distance and not from its
    // place at the front.
    _OBJECTPTRS* list = listOf({targets[3], targets[2], targets[1], targets[0]});
    // targets[0] none, [1] two attackers, [2] one, [3] none.
    setTargetObject(members[1], targets[1]);
    setTargetObject(members[2], targets[1]);
    setTargetObject(members[3], targets[2]);
    // targets[2] has one attacker and wins over the nearer targets[1] with two and targets[0] with
    // none.
    chooseTargetFromList(list, members[0]);
    EXPECT_EQ(getTargetObject(members[0]), targets[2]);
    setTargetObject(members[3], targets[0]);  // [0] one now, [2] none
    // The chooser's earlier target is cleared before each new choice, so it starts without one.
    setTargetObject(members[0], nullptr);
    chooseTargetFromList(list, members[0]);
    EXPECT_EQ(getTargetObject(members[0]), targets[0]);
    setTargetObject(members[3], nullptr);  // [1] two, the others none
    setTargetObject(members[0], nullptr);
    // No target has a single attacker now, so the one with two comes next, ahead of the nearer but
    // free targets[0].
    chooseTargetFromList(list, members[0]);
    EXPECT_EQ(getTargetObject(members[0]), targets[1]);
    setTargetObject(members[1], nullptr);
    setTargetObject(members[2], nullptr);
    setTargetObject(members[0], nullptr);
    // With no attackers anywhere, the distance decides: targets[0] is 10 units away, the others 20
    // to 40.
    chooseTargetFromList(list, members[0]);
    EXPECT_EQ(getTargetObject(members[0]), targets[0]);
    freeObjectPtrs(list);
}

TEST_F(CommandInterpreterTest, ALoneUnitTakesTheNearestTargetAndAnEmptyListNone)
{
    _OBJECT* unit = create(kSoldier, 1, 300, 400);
    _OBJECT* far = create(kTank, 2, 600, 400);
    _OBJECT* near = create(kTank, 2, 350, 400);
    // The far tank, 300 units away, comes first in the list, yet the near one at 50 must be taken.
    _OBJECTPTRS* list = listOf({far, near});
    chooseTargetFromList(list, unit);
    EXPECT_EQ(getTargetObject(unit), near);
    clearObjectPtrs(list);
    // The unit still targets the near tank from the call before; an empty list clears that target
    // instead of leaving it.
    chooseTargetFromList(list, unit);
    EXPECT_EQ(getTargetObject(unit), nullptr);
    freeObjectPtrs(list);
}

TEST_F(CommandInterpreterTest, AssignNextTargetDropsObjectsOutsideTheCircle)
{
    _OBJECT* unit = create(kSoldier, 1, 300, 400);
    _OBJECT* inside = create(kTank, 2, 1000, 1000);
    _OBJECT* outside = create(kTank, 2, 1200, 1000);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_ASSIGNNEXTTARGET, 0, 0);
    _OBJECTPTRS* list = listOf({outside, inside});
    cmd.hObjects = objectPtrsHandle(list);
    // Radius 100, then the centre (1000, 1000). The circle stands apart from the unit, which is
    // far outside it. One tank sits on the centre and stays; the other is 200 away and is dropped
    // from the list.
    cmd.sParams[0] = 100;
    cmd.sParams[1] = 1000;
    cmd.sParams[2] = 1000;
    executeGroupCmd(unit, &cmd);
    EXPECT_EQ(unit->sCmdState, 0);
    EXPECT_EQ(getTargetObject(unit), inside);
    EXPECT_EQ(list->lObjectCnt, 1);
    // Moves the centre 2000 units away from the remaining tank, so no candidate is left and the
    // command fails with -1.
    cmd.sParams[1] = 3000;
    executeGroupCmd(unit, &cmd);
    EXPECT_EQ(unit->sCmdState, -1);
    freeObjectPtrs(list);
}

TEST_F(CommandInterpreterTest, RecomputingAFormationStoresItAndTellsTheClients)
{
    // The messages to the clients are part of what is tested, so the world takes the host's role
    // before the order is given.
    beHost();
    std::vector<_OBJECT*> members = squad(2);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_RECOMPUTEFORMATION, 0, 0);
    cmd.lDestX = 900;
    cmd.lDestY = 700;
    // The first parameter is the formation's angle, the second its kind; the destination becomes
    // the stored last position.
    cmd.sParams[0] = 45;
    cmd.sParams[1] = 3;
    executeGroupCmd(members[0], &cmd);
    const _OBJEXT* ext = objExtOf(members[0]);
    // Stops the test here if there is no extension record, as the next lines read through the
    // pointer.
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->sFormationKind, 3);
    EXPECT_EQ(objExtGetAngle(ext), 45);
    EXPECT_EQ(ext->lLastPosX, 900);
    // Both messages must have been sent; their order is left open.
    const std::vector<uint16_t> ops = opcodes();
    EXPECT_NE(std::find(ops.begin(), ops.end(), NETMSG_SETFORMATIONPOS), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), NETMSG_SETFORMATIONDATA), ops.end());
    // The last bytes sent are the angle as a 16-bit word, low byte first, and then the kind in one
    // byte.
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{45, 0, 3}));
}

TEST_F(CommandInterpreterTest, CheckingTheMapFailsOnBlockedCellsAroundTheDestination)
{
    CMemRectBuffer grid;
    grid.create32(64, 64);  // 1024 x 1024 map units
    setCurrentAttributeGrid(&grid);
    _OBJECT* unit = create(kSoldier, 1, 100, 500);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_CHECKMAPTHERE, 0, 0);
    cmd.lDestX = 500;
    cmd.lDestY = 500;
    struct Case {
        int32_t column;
        int32_t row;
        uint32_t bits;
        int16_t state;
    };
    // Travel along x: the sides lie 64 units up and down.
    for (const Case& c : {Case{31, 31, 1u << 31, -1}, Case{32, 31, 1u << 25, -1}, Case{31, 27, 1u << 31, -1},
                          Case{31, 35, 1u << 25, -1}, Case{31, 31, 1u << 24, 0}, Case{36, 31, 1u << 31, 0}}) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        // Wipes the cell of the previous row, so that one blocked cell at most is on the map. The
        // corners are inclusive, hence 63 for 64 cells.
        grid.fillRect(0, 0, 63, 63, 0);
        grid.set(c.column, c.row, c.bits);
        unit->lObjAttribs2 = 0;
        EXPECT_FALSE(executeGroupCmd(unit, &cmd));
        EXPECT_EQ(unit->sCmdState, c.state);
        EXPECT_TRUE(unit->lObjAttribs2 & kAttr2CmdDone);
    }
    grid.fillRect(0, 0, 63, 63, 0);
    // 5000 lies well beyond the 1024 units of the map, and the default value read there counts as
    // free.
    cmd.lDestX = 5000;  // outside the map: the grid's default
    executeGroupCmd(unit, &cmd);
    EXPECT_EQ(unit->sCmdState, 0);
    setCurrentAttributeGrid(nullptr);
}

}  // namespace
