// Tests of the command-list stepping: 40-ms steps, entries that finish at once running through in
// one tick, the completion checks of the waiting entries, the end of a list, squad merging and the
// bound on conditional jump cycles.
#include "behaviour/orders/commandinterpreter.h"
#include "behaviour/orders/commandstepping.h"
#include "behaviour/tests/cmdlisttestworld.h"

#include "behaviour/events/events.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "objects/records/objext.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/targetlinks.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opsobjects.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/ticker.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Short form for a parameter that is not given. The formation test shows the effect: an unset
// value leaves the stored one as it was.
constexpr int16_t U = kCmdParamUnset;

class CommandSteppingTest : public CmdListWorldTest {
protected:
    // One call stands for one tick. The step count is set, not added to, so steps left from an
    // earlier call do not carry over into this one.
    void step(_OBJECT* object, int16_t steps)
    {
        object->sPendingCmdSteps = steps;
        do_obj_stepCommands(object);
    }
    // An event entry finishes at once and leaves a trace that fired() can find, so its number
    // tells whether the list got that far.
    _GROUPCMD* addEvent(_OBJECT* object, int16_t event) { return add(object, GROUPCMD_CASTEVENT, {event, U, U, U}); }
};

TEST_F(CommandSteppingTest, A100MsTickGivesTwoStepsAndKeeps20Ms)
{
    _ticker ticker;
    ticker.start(kCmdStepMs, true);
    // Two steps use 2 x 40 = 80 ms and 20 remain. Adding 19 gives 39, still too little for a step,
    // and the last 1 ms completes the 40.
    EXPECT_EQ(ticker.advance(100), 2);
    EXPECT_EQ(ticker.advance(19), 0);
    EXPECT_EQ(ticker.advance(1), 1);  // the kept 20 ms and 20 more
}

TEST_F(CommandSteppingTest, NoPendingStepsDoNothing)
{
    _OBJECT* unit = create();
    addEvent(unit, 600);
    // Neither zero nor a negative count may even make the first entry current, so the handle stays
    // 0.
    step(unit, 0);
    EXPECT_EQ(unit->hCurrentCmd, 0u);
    step(unit, -3);
    EXPECT_EQ(unit->hCurrentCmd, 0u);
}

TEST_F(CommandSteppingTest, EntriesThatFinishAtOnceRunThroughUpToTheStepCount)
{
    _OBJECT* unit = create();
    for (int16_t event = 600; event < 605; ++event)
        addEvent(unit, event);
    firedEvents().clear();
    // The second step runs 600 and moves on to entry 1, the third runs 601 and moves on to entry
    // 2, which is current but has not run yet.
    step(unit, 3);  // the first step makes the first entry current
    EXPECT_EQ(unit->sPendingCmdSteps, 0);
    EXPECT_EQ(currentIndex(unit), 2);
    EXPECT_TRUE(fired(unit, 600));
    EXPECT_TRUE(fired(unit, 601));
    EXPECT_FALSE(fired(unit, 602));
    // More steps than entries: the surplus must not run past the end. A NOP is appended as the
    // sixth entry, and the list rests on it at index 5.
    step(unit, 20);
    EXPECT_TRUE(fired(unit, 604));
    const std::vector<_GROUPCMD*> list = listedCommands(unit);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.back()->sCode, GROUPCMD_NOP);
    EXPECT_EQ(currentIndex(unit), 5);
    EXPECT_TRUE(unit->lObjAttribs2 & kAttr2ListFinished);
}

TEST_F(CommandSteppingTest, ALastingEntryStopsTheTickUntilItsCheckEndsIt)
{
    _OBJECT* unit = create();
    add(unit, GROUPCMD_WAITFORPATHCOMPLETE, {0, 0, 0, 90}, kCmdLasting);
    addEvent(unit, 600);
    firedEvents().clear();
    // Ten steps would be enough for both entries, but a lasting entry takes the rest of the tick.
    // Its check sets the done flag, and the move to the next entry is left to the next call.
    step(unit, 10);
    EXPECT_EQ(currentIndex(unit), 0);
    EXPECT_TRUE(unit->lObjAttribs2 & kAttr2CmdDone);  // no route pending: the check ended it
    EXPECT_FALSE(fired(unit, 600));
    step(unit, 10);
    EXPECT_TRUE(fired(unit, 600));
}

TEST_F(CommandSteppingTest, AbortAndRunOnceEntries)
{
    _OBJECT* unit = create();
    const int32_t trigger = triggers.create();
    _GROUPCMD* once = add(unit, GROUPCMD_CASTEVENT, {600, U, U, U}, kCmdRunOnce);
    // The trigger never fires in this test, so nothing but the abort request can end this wait.
    add(unit, GROUPCMD_WAITFORTRIGGER, {int16_t(trigger), 0, U, U}, kCmdLasting);
    addEvent(unit, 601);
    firedEvents().clear();
    // One step makes the first entry current, one runs it and one reaches the wait at index 1.
    step(unit, 3);
    EXPECT_TRUE(once->lFlags & kCmdHasRun);
    EXPECT_EQ(currentIndex(unit), 1);
    // The trigger has not fired: the wait lasts until an abort request ends it.
    step(unit, 3);
    EXPECT_EQ(currentIndex(unit), 1);
    // The request is used up by the entry it ends; if the flag stayed set, it would hit the next
    // lasting entry as well.
    unit->lObjAttribs2 |= kAttr2AbortCmd;
    step(unit, 2);
    EXPECT_TRUE(fired(unit, 601));
    EXPECT_FALSE(unit->lObjAttribs2 & kAttr2AbortCmd);
    // A marked entry is not run again when the list comes back to it.
    makeCurrent(unit, 0);
    // A plain assignment: it drops the flags left from the first pass, the end of the list among
    // them, and asks for a fresh start of the entry.
    unit->lObjAttribs2 = kAttr2StartCmd;
    firedEvents().clear();
    step(unit, 1);
    EXPECT_FALSE(fired(unit, 600));
}

TEST_F(CommandSteppingTest, WaitForOthersEndsForAllInTheTickTheLastArrives)
{
    // The entries are added through the first member, yet each member is stepped and has its own
    // index checked, since a squad works through one common list.
    std::vector<_OBJECT*> members = squad(3);
    add(members[0], GROUPCMD_WAITFOROTHERS, {0, 0, 0, 90}, kCmdLasting);
    addEvent(members[0], 600);
    step(members[0], 5);
    step(members[1], 5);
    for (const _OBJECT* member : members)
        EXPECT_FALSE(member->lObjAttribs2 & kAttr2CmdDone);
    // The last arrival marks the other two as done as well, although their own steps came earlier.
    // The index is still 0 for all, so they leave the entry together in a later tick.
    step(members[2], 5);
    for (const _OBJECT* member : members) {
        EXPECT_TRUE(member->lObjAttribs2 & kAttr2CmdDone);
        EXPECT_EQ(currentIndex(member), 0);
    }
}

TEST_F(CommandSteppingTest, WaitForOthersWithoutSquadEndsAtOnce)
{
    _OBJECT* unit = create();
    _GROUPCMD* wait = add(unit, GROUPCMD_WAITFOROTHERS, {0, 0, 0, 90}, kCmdLasting);
    // The check is called directly, without stepping, so the result comes from the check alone.
    EXPECT_TRUE(checkCmdCompleted(unit, wait));
}

TEST_F(CommandSteppingTest, WaitForDistanceWaitsForTwoOrLessAtLeast)
{
    struct Case {
        int16_t p1;
        float remain;
        bool standing;
        bool ends;
        int16_t state;
    };
    // Parameters 0 and 1 count as 2: a remaining 2.0 ends the wait, 2.5 and 3.0 do not. From there
    // the parameter itself is the limit, inclusive: 50 ends at 50.0 but not at 51.0. The last row
    // stands still with 80 to go, which ends the wait with state -1 instead of 0.
    const Case cases[] = {
        {0, 2.0f, false, true, 0},  {1, 2.0f, false, true, 0},   {0, 2.5f, false, false, 9},
        {1, 3.0f, false, false, 9}, {50, 50.0f, false, true, 0}, {50, 51.0f, false, false, 9},
        {0, 80.0f, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " " << c.remain);
        _OBJECT* unit = create(kSoldier, 1, 100, 100);
        // The path is a single point straight to the right of the unit, so the remaining distance
        // is exactly c.remain.
        setObjectPath(*unit, {{100.0f + c.remain, 100.0f}});
        unit->lObjAttribs3 = c.standing ? 1u << 7 : 0;
        // 9 is a value the check does not produce in these rows. It is still there after a check
        // that goes on waiting and is replaced when the wait ends.
        unit->sCmdState = 9;
        _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_WAITFORDISTANCE, 0, 0);
        cmd.sParams[0] = c.p1;
        EXPECT_EQ(checkCmdCompleted(unit, &cmd), c.ends);
        EXPECT_EQ(unit->sCmdState, c.state);
    }
}

TEST_F(CommandSteppingTest, WaitForTriggerEndsOnAFiredOrMissingTrigger)
{
    _OBJECT* unit = create();
    const int32_t id = triggers.create();
    triggers.addValue(id, 2);  // two waiting commands
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_WAITFORTRIGGER, 0, 0);
    cmd.sParams[0] = int16_t(id);
    // The second parameter remembers that this command has already counted itself off the trigger;
    // 0 means not yet.
    cmd.sParams[1] = 0;
    EXPECT_FALSE(checkCmdCompleted(unit, &cmd));
    triggers.fire(id);
    // The first check after the firing lowers the counter from 2 to 1 and sets the command's own
    // mark, which leaves one count for the other waiting command.
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    EXPECT_EQ(triggers.find(id)->value, 1);
    EXPECT_EQ(cmd.sParams[1], 1);
    EXPECT_EQ(unit->sCmdState, 0);
    // Done already: the counter is not lowered again.
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    EXPECT_EQ(triggers.find(id)->value, 1);
    // A trigger id compared as 16 bits; none there: state -1.
    cmd.sParams[0] = int16_t(id + 7);
    // The mark is cleared again, as otherwise the command would count as done before the missing
    // trigger is looked for.
    cmd.sParams[1] = 0;
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    EXPECT_EQ(unit->sCmdState, -1);
}

TEST_F(CommandSteppingTest, EndCommandsParksOnOneFinalNop)
{
    // With a NOP at the end the list keeps its length and that NOP is used; with a WAIT at the end
    // a NOP is appended and the list grows by one. Either way there is one resting place at the
    // end.
    for (bool endsInNop : {true, false}) {
        SCOPED_TRACE(endsInNop);
        _OBJECT* unit = create();
        _GROUPCMD* end = add(unit, GROUPCMD_ENDCOMMANDS);
        add(unit, endsInNop ? GROUPCMD_NOP : GROUPCMD_WAIT);
        const size_t before = listedCommands(unit).size();
        EXPECT_TRUE(checkCmdCompleted(unit, end));
        const std::vector<_GROUPCMD*> list = listedCommands(unit);
        EXPECT_EQ(list.size(), before + (endsInNop ? 0 : 1));
        EXPECT_EQ(list.back()->sCode, GROUPCMD_NOP);
        EXPECT_TRUE(unit->lObjAttribs2 & kAttr2ListFinished);
        // The next step goes straight to the last entry, so a WAIT in between is skipped and not
        // run.
        step(unit, 1);
        EXPECT_EQ(currentCmdOf(unit), list.back());
    }
}

TEST_F(CommandSteppingTest, ImmediateChecksSetTheirState)
{
    _OBJECT* unit = create(kSoldier, 1, 300, 400);
    _OBJECT* other = create(kTank, 2, 400, 400);
    _GROUPCMD range = newGroupCmdRecord(GROUPCMD_ISINRANGE, 0, 0);
    setRefFromObject(range.ref, other);
    // The two objects are exactly 100 apart. A range of 101 gives state 1 and a range of 100 gives
    // 0, so the limit itself is outside. The check completes both times; the answer is in
    // sCmdState, where a conditional jump can read it.
    range.sParams[0] = 101;
    EXPECT_TRUE(checkCmdCompleted(unit, &range));
    EXPECT_EQ(unit->sCmdState, 1);
    range.sParams[0] = 100;
    EXPECT_TRUE(checkCmdCompleted(unit, &range));
    EXPECT_EQ(unit->sCmdState, 0);

    _GROUPCMD attack = newGroupCmdRecord(GROUPCMD_ATTACK, 0, 0);
    EXPECT_TRUE(checkCmdCompleted(unit, &attack));
    EXPECT_EQ(unit->sCmdState, 0);
    // With target and link both set the attack goes on. Dropping the link ends it with state 1,
    // unlike the attack without a target above, which ended with 0.
    setTargetObject(unit, other);
    setLinkedObject(unit, other);
    EXPECT_FALSE(checkCmdCompleted(unit, &attack));
    dropLinkedObject(unit);
    EXPECT_TRUE(checkCmdCompleted(unit, &attack));
    EXPECT_EQ(unit->sCmdState, 1);

    // This entry waits as long as the player slot in its first parameter has bReady equal to 1 and
    // ends once it does not.
    _GROUPCMD slot = newGroupCmdRecord(6, 0, 0);
    netmsgLayer().session().players[3].bReady = 1;
    slot.sParams[0] = 3;
    EXPECT_FALSE(checkCmdCompleted(unit, &slot));
    slot.sParams[0] = 8;  // outside 0..7: not 1
    EXPECT_TRUE(checkCmdCompleted(unit, &slot));
    netmsgLayer().session().players[3].bReady = 0;
    slot.sParams[0] = 3;
    EXPECT_TRUE(checkCmdCompleted(unit, &slot));
}

TEST_F(CommandSteppingTest, ModeSwitchChecksWaitForTheBits)
{
    _OBJECT* unit = create();
    _GROUPCMD alt = newGroupCmdRecord(GROUPCMD_SWITCHALTMODE, 0, 0);
    _GROUPCMD none = newGroupCmdRecord(GROUPCMD_WAITFORNOMODESWITCHING, 0, 0);
    // The switching bit holds back the mode switch entry but not the other one, while bit 3 below
    // holds back both. The two checks therefore cannot share one mask.
    unit->lObjAttribs3 = kAttr3ModeSwitching;
    EXPECT_FALSE(checkCmdCompleted(unit, &alt));
    EXPECT_TRUE(checkCmdCompleted(unit, &none));
    unit->lObjAttribs3 = 1u << 3;
    EXPECT_FALSE(checkCmdCompleted(unit, &alt));
    EXPECT_FALSE(checkCmdCompleted(unit, &none));
    unit->lObjAttribs3 = 0;
    EXPECT_TRUE(checkCmdCompleted(unit, &alt));
}

TEST_F(CommandSteppingTest, SetFormationStoresGivenValuesAndTellsTheClients)
{
    beHost();
    _OBJECT* unit = create();
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_SETFORMATION, 0, 0);
    cmd.sParams[0] = 2;
    cmd.sParams[1] = 135;
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    EXPECT_EQ(objExtOf(unit)->sFormationKind, 2);
    EXPECT_EQ(objExtGetAngle(objExtOf(unit)), 135);
    // The last three bytes sent are the angle in two bytes, low byte first, and then the formation
    // kind: 135, 0, 2.
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{135, 0, 2}));
    // With both values unset the command still completes, and the stored kind stays 2 instead of
    // being overwritten by the unset marker.
    cmd.sParams[0] = U;
    cmd.sParams[1] = U;
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    EXPECT_EQ(objExtOf(unit)->sFormationKind, 2);
}

TEST_F(CommandSteppingTest, ATwoJumpCycleReturnsWithinTheTick)
{
    _OBJECT* unit = create();
    // The first parameter is a distance relative to the entry and the second the state that makes
    // it jump. In state 0, entry 0 goes on to entry 1 and entry 1 goes back to entry 0, so the
    // event at index 2 is out of reach.
    add(unit, GROUPCMD_JMP_ONSTATE, {1, 0, U, U});
    add(unit, GROUPCMD_JMP_ONSTATE, {-1, 0, U, U});
    addEvent(unit, 600);
    unit->sCmdState = 0;
    firedEvents().clear();
    // That the call returns at all is the main point, as neither jump uses up time. Where in the
    // cycle it stops is left open, hence index 0 or 1.
    step(unit, 2);
    EXPECT_LE(currentIndex(unit), 1);
    step(unit, 2);  // the list continues next tick and still cycles
    EXPECT_FALSE(fired(unit, 600));
    unit->sCmdState = 1;  // the condition no longer holds: the list goes on
    step(unit, 5);
    EXPECT_TRUE(fired(unit, 600));
}

// Lives outside the test because the log hook is a lambda without captures and cannot hold a
// reference to a local list.
std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(CommandSteppingTest, AJumpCycleIsReportedOncePerObject)
{
    loggedLines().clear();
    // Which objects were reported is remembered between calls. Without clearing it, a report from
    // an earlier test for the same object number would suppress the one expected here.
    clearJumpCycleReports();
    setLogOutputHook([](const char* text) { loggedLines().emplace_back(text); });
    _OBJECT* unit = create();
    add(unit, GROUPCMD_JMP_ONSTATE, {1, 0, U, U});
    add(unit, GROUPCMD_JMP_ONSTATE, {-1, 0, U, U});
    unit->sCmdState = 0;
    // Each tick runs into the cycle again; three ticks would give three lines if the report were
    // not remembered per object.
    for (int32_t tick = 0; tick < 3; ++tick)
        step(unit, 1);
    // The hook is removed before the checks, so that their own output cannot end up in the list.
    setLogOutputHook(nullptr);
    const std::string expected = "command list: jump cycle stopped (oid: " + std::to_string(unit->sObjNr) + ")\n";
    EXPECT_EQ(std::count(loggedLines().begin(), loggedLines().end(), expected), 1);
}

TEST_F(CommandSteppingTest, GroupingToAnotherWaitsUntilBothCanJoin)
{
    _OBJECT* unit = create();
    _OBJECT* other = create(kSoldier, 1, 500, 400);
    other->sOpsId = 4711;
    joinGroupByKey(other, 4711);
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GROUPTO, 0, 0);
    // An id that nobody has ends the command at once, as the unit would otherwise wait for a
    // partner forever.
    cmd.sParams[0] = 999;  // no object has it
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    cmd.sParams[0] = 4711;
    ASSERT_EQ(findObjectByOpsId(4711), other);
    other->lObjAttribs3 |= 1u << 3;  // boarding
    EXPECT_FALSE(checkCmdCompleted(unit, &cmd));
    other->lObjAttribs3 = 0;
    other->sOperatingMode = 1;  // another form
    EXPECT_FALSE(checkCmdCompleted(unit, &cmd));
    // The last obstacle goes: the modes are equal again and the boarding bit was cleared before,
    // so the same command now completes and joins the two.
    other->sOperatingMode = unit->sOperatingMode;
    EXPECT_TRUE(checkCmdCompleted(unit, &cmd));
    // Two units without a squad would both have handle 0 and pass the comparison below, so 0 is
    // ruled out first.
    EXPECT_NE(unit->hSquad, 0u);
    EXPECT_EQ(unit->hSquad, other->hSquad);
}

class SquadMergeTest : public CommandSteppingTest {
protected:
    void SetUp() override
    {
        CommandSteppingTest::SetUp();
        // Loads its own types after the base class has finished; the limit of six in column 445 is
        // what the test with too little room runs into.
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 2, {90})
            .set(kSoldier, 105, {1})
            .set(kSoldier, 445, {6})  // squads of up to six
            .set(kTank, 98, {3})
            .set(kTank, 1, {900})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .load();
    }
    // All members get state 2, which counts as idle. Merging needs that of the whole squad, as the
    // last test shows by changing a single member.
    std::vector<_OBJECT*> idleSquad(int32_t n, int16_t x)
    {
        std::vector<_OBJECT*> members = squad(n, x, 400);
        for (_OBJECT* member : members)
            member->sState = 2;
        return members;
    }
};

TEST_F(SquadMergeTest, ASquadAskingToMergeJoinsAPartnerWithin256Units)
{
    std::vector<_OBJECT*> asking = idleSquad(2, 300);
    std::vector<_OBJECT*> partner = idleSquad(2, 500);  // 200 units away
    // One squad carries the wish and the other the permission; the step of the asking squad looks
    // for the partner.
    getObjExt(asking[0])->lFlags |= kObjExtMergeWanted;
    getObjExt(partner[0])->lFlags |= kObjExtMergeOpen;
    step(asking[0], 1);
    EXPECT_EQ(squadBlockGetSize(asking[0]), 4);
    EXPECT_EQ(partner[0]->hSquad, asking[0]->hSquad);
    const _OBJEXT* ext = objExtOf(asking[0]);
    EXPECT_TRUE(ext->lFlags & kObjExtMergeOpen);
    // The wish is used up by the merge, while the merged squad of 2 + 2 = 4 stays open, since it
    // still has room for two.
    EXPECT_FALSE(ext->lFlags & kObjExtMergeWanted);
    EXPECT_EQ(ext->lFlags & kObjExtNoMergePartner, 0u);
}

// Squads hold at most six: of a squad of three asking to merge with one of four only two go over;
// the member left behind carries on and is the one marked as open for merging.
TEST_F(SquadMergeTest, OnlyWhatThePartnerHasRoomForGoesOver)
{
    std::vector<_OBJECT*> asking = idleSquad(3, 300);
    std::vector<_OBJECT*> partner = idleSquad(4, 500);
    getObjExt(asking[0])->lFlags |= kObjExtMergeWanted;
    getObjExt(partner[0])->lFlags |= kObjExtMergeOpen;
    step(asking[0], 1);
    // The partner has 6 - 4 = 2 places free, so two of the three go over and one stays behind.
    EXPECT_EQ(squadBlockGetSize(partner[0]), 6);
    int32_t movedOver = 0;
    _OBJECT* left = nullptr;
    for (_OBJECT* member : asking) {
        if (member->hSquad == partner[0]->hSquad)
            ++movedOver;
        else
            left = member;
    }
    EXPECT_EQ(movedOver, 2);
    ASSERT_NE(left, nullptr);
    // The one left behind may have a squad of its own or none, so both 1 and 0 are accepted.
    EXPECT_LE(squadBlockGetSize(left), 1);
    ASSERT_NE(objExtOf(left), nullptr);
    EXPECT_TRUE(objExtOf(left)->lFlags & kObjExtMergeOpen);
}

TEST_F(SquadMergeTest, WithoutAPartnerTheSquadIsMarked)
{
    std::vector<_OBJECT*> asking = idleSquad(2, 300);
    std::vector<_OBJECT*> closed = idleSquad(2, 400);  // near, but not open for merging
    std::vector<_OBJECT*> far = idleSquad(2, 700);     // open, but 400 units away
    getObjExt(asking[0])->lFlags |= kObjExtMergeWanted;
    // Called for the record alone: this squad is 100 units away and would be near enough, but its
    // open flag is not set.
    getObjExt(closed[0]);
    getObjExt(far[0])->lFlags |= kObjExtMergeOpen;
    step(asking[0], 1);
    EXPECT_EQ(squadBlockGetSize(asking[0]), 2);
    const _OBJEXT* ext = objExtOf(asking[0]);
    // Compared with the whole mask, so that a constant of more than one bit counts only when all
    // its bits are set.
    EXPECT_EQ(ext->lFlags & kObjExtNoMergePartner, kObjExtNoMergePartner);
    EXPECT_FALSE(ext->lFlags & kObjExtMergeWanted);
}

TEST_F(SquadMergeTest, ABusySquadStepsItsListInstead)
{
    std::vector<_OBJECT*> asking = idleSquad(2, 300);
    std::vector<_OBJECT*> partner = idleSquad(2, 500);
    addEvent(asking[0], 600);
    addEvent(asking[0], 601);  // the list does not end (completing an appended NOP clears the wish)
    getObjExt(asking[0])->lFlags |= kObjExtMergeWanted;
    getObjExt(partner[0])->lFlags |= kObjExtMergeOpen;
    // One member that is not idle is enough to put off the merge, even with an open partner 200
    // units away.
    asking[1]->sState = 7;  // not idle
    firedEvents().clear();
    // One step makes the first entry current and one runs it. The wish stays set, so the squad can
    // still merge once it is idle.
    step(asking[0], 2);
    EXPECT_EQ(squadBlockGetSize(asking[0]), 2);
    EXPECT_TRUE(fired(asking[0], 600));
    EXPECT_TRUE(objExtOf(asking[0])->lFlags & kObjExtMergeWanted);
}

}  // namespace
