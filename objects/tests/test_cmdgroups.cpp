// Tests of command lists and command groups: stepping to the end, the group's current command,
// joining and leaving, freeing a list with its triggers and prices, patrol points, the group
// invariants under seeded random joins, releases and deletions, the operating-mode switch, the
// key join of placed objects and the host's messages.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/units/unitstop.h"
#include "commands/orders/groupcmdutils.h"
#include "grouptestworld.h"
#include "map/missions/triggers.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;
using zq::test::CapturedLog;

namespace {

// Extends the group world with a trigger table, a shorthand for building commands and a check of
// the group invariants that the tests below call after joins and releases.
class CmdGroupTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        setGameTriggers(&triggers);
    }
    // The base is torn down first, while the trigger table is still installed. The global pointer
    // is cleared afterwards because the table is a member and dies with the fixture.
    void TearDown() override
    {
        GroupWorldTest::TearDown();
        setGameTriggers(nullptr);
    }
    // Appends a finished command to the object's list.
    _GROUPCMD* add(_OBJECT* object, int16_t code, int32_t x = 0, int32_t y = 0, int32_t p1 = 0,
                   int32_t p2 = kCmdParamUnset)
    {
        // A command is built in three calls, which must keep this order: begin it, set its
        // parameters, finish it. A refused code ends here with null, before anything is pending.
        if (!CGroupCmdUtils::addCmdWithParams(code, x, y, object))
            return nullptr;
        // The first two arguments are swapped on purpose: the second one fills sParams[0], so p1
        // has to be passed there.
        CGroupCmdUtils::setCmdParams(p2, p1, kCmdParamUnset, kCmdParamUnset);
        return CGroupCmdUtils::finishCmd(object);
    }
    // Follows the chain from hFirst until a zero handle. An object without a list gives an empty
    // vector, just like a list without commands.
    std::vector<int16_t> codes(const _OBJECT* object)
    {
        std::vector<int16_t> out;
        const _CMDLISTHEADER* header = cmdListOf(object);
        for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext)
            out.push_back(groupCmdOf(h)->sCode);
        return out;
    }
    // Every invariant of the groups among the objects; failures name the object.
    void checkGroups(const std::vector<_OBJECT*>& objects)
    {
        for (_OBJECT* object : objects) {
            if (!object->lUniqueId || object->lUniqueId == -1)
                continue;
            const _OBJECTPTRS* list = squadListOf(object);
            if (!list) {
                // An object outside a group must have a zero handle too; a handle that no longer
                // leads to a list would be a leftover.
                EXPECT_EQ(object->hSquad, 0u) << object->sObjNr;
                continue;
            }
            EXPECT_EQ(checkObjPtrs(list), 0);
            const std::vector<_OBJECT*> members = objectPtrsMembers(list);
            // An ASSERT leaves only this helper, not the calling test, so a loop that calls it has
            // to look at HasFailure() itself.
            ASSERT_NE(std::find(members.begin(), members.end(), object), members.end()) << object->sObjNr;
            const _OBJEXT* ext = objExtOf(object);
            ASSERT_NE(ext, nullptr) << object->sObjNr;
            // The shared record keeps its own member count, which must follow each join and
            // release of the list.
            EXPECT_EQ(ext->sMemberCount, int16_t(members.size())) << object->sObjNr;
            // Counts the members to which a lookup of the group key leads. The lookup returns a
            // single object, so 0 means that the key leads nowhere or to an object outside the
            // group.
            int32_t holders = 0;
            for (const _OBJECT* member : members) {
                // Members share the list, the commands and the record by holding the same handles,
                // not copies, so the handles themselves must be equal.
                EXPECT_EQ(member->hSquad, object->hSquad);
                EXPECT_EQ(member->hCmdList, object->hCmdList);
                EXPECT_EQ(member->hObjExt, object->hObjExt);
                EXPECT_EQ(member->sOpsId, object->sOpsId);
                holders += world().opsIds.find(object->sOpsId) == member;
            }
            EXPECT_EQ(holders, 1) << "key " << object->sOpsId;
        }
    }

    CTriggers triggers;
};

TEST_F(CmdGroupTest, NextCmdEndsAListWithOneNopAtTheLastPoint)
{
    _OBJECT* unit = create();
    // 70123 does not fit in 16 bits: 70123 - 65536 = 4587 is the x that the closing NOP carries.
    add(unit, GROUPCMD_GO, 70000 + 123, 456);  // the point travels as 16 bits
    unit->hCurrentCmd = cmdListOf(unit)->hFirst;
    nextCmd(unit);
    ASSERT_EQ(codes(unit), (std::vector<int16_t>{GROUPCMD_GO, GROUPCMD_NOP}));
    const _GROUPCMD* nop = currentCmdOf(unit);
    EXPECT_EQ(nop->sCode, GROUPCMD_NOP);
    EXPECT_EQ(nop->lX, int16_t(70000 + 123));
    EXPECT_EQ(nop->lY, 456);
    EXPECT_TRUE(nop->lFlags & kCmdMain);
    EXPECT_TRUE(unit->lObjAttribs2 & kAttr2ListFinished);
    // Stepping again at the end must not append a second NOP; the current command stays the same
    // one.
    nextCmd(unit);
    EXPECT_EQ(codes(unit).size(), 2u);
    EXPECT_EQ(currentCmdOf(unit), nop);
}

TEST_F(CmdGroupTest, NextCmdOntoAFinalNopSetsTheFinishedBit)
{
    _OBJECT* unit = create();
    add(unit, GROUPCMD_GO);
    // This list already ends in a NOP, so nextCmd only moves onto it and sets the finished bit,
    // without appending another.
    add(unit, GROUPCMD_NOP);
    unit->hCurrentCmd = cmdListOf(unit)->hFirst;
    nextCmd(unit);
    EXPECT_EQ(currentCmdOf(unit)->sCode, GROUPCMD_NOP);
    EXPECT_TRUE(unit->lObjAttribs2 & kAttr2ListFinished);
    EXPECT_EQ(codes(unit).size(), 2u);
}

TEST_F(CmdGroupTest, TheBuildersTakeSixteenBitParametersAndRefuseCodesBeyondAByte)
{
    _OBJECT* unit = create();
    EXPECT_EQ(CGroupCmdUtils::addCmdWithParams(256, 0, 0, unit), nullptr);
    EXPECT_EQ(CGroupCmdUtils::addCmdWithParams(-1, 0, 0, unit), nullptr);
    // A refused code leaves no command pending, so there is nothing to finish.
    EXPECT_EQ(CGroupCmdUtils::finishCmd(unit), nullptr);
    ASSERT_NE(CGroupCmdUtils::addCmdWithParams(GROUPCMD_WAIT, 0, 0, unit), nullptr);
    // The second argument lands in sParams[0], cut to 16 bits: 0x12345 becomes 0x2345. The third
    // one, 7, lands in sParams[2] and sets kCmdParam3Valid.
    CGroupCmdUtils::setCmdParams(kCmdParamUnset, 0x12345, 7, kCmdParamUnset);
    // Texts are cut to 255 characters.
    CGroupCmdUtils::setCmdTexts(std::string(300, 'a').c_str(), nullptr);
    const _GROUPCMD* cmd = CGroupCmdUtils::finishCmd(unit);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->sParams[0], 0x2345);
    EXPECT_EQ(cmd->sParams[2], 7);
    EXPECT_EQ(cmd->lFlags, kCmdParamsSet | kCmdParam3Valid);
    EXPECT_EQ(world().cmdTexts.get(cmd->hTexts[0])->size(), 255u);
    // Fields that the builder was not given hold -1, not 0.
    EXPECT_EQ(cmd->sWord2, -1);
    EXPECT_EQ(cmd->lDestX, -1);
}

TEST_F(CmdGroupTest, AJoinerAlreadyInTheGroupIsUntouched)
{
    // As host, any further join would write messages, so an unchanged buffer length proves that
    // nothing was sent.
    beHost();
    _OBJECT* a = create();
    _OBJECT* b = create();
    appendToCmdGroup(b, a, false, false, false);
    // Taken by value, so that the comparison below covers every byte of the record and not just
    // chosen fields.
    const _OBJEXT before = *objExtOf(a);
    const int32_t written = layer.buffer(NetStream::Scheduled).length;
    // Drops the events of the first join; whatever is found later comes from the repeated ones.
    firedEvents().clear();
    appendToCmdGroup(b, a, true, true, true);
    // The other direction counts as well: the owner joining its own member is also a repeat.
    appendToCmdGroup(a, b, true, true, true);
    EXPECT_EQ(std::memcmp(&before, objExtOf(a), sizeof before), 0);
    EXPECT_EQ(layer.buffer(NetStream::Scheduled).length, written);
    EXPECT_TRUE(firedEvents().empty());
    EXPECT_EQ(squadBlockGetSize(a), 2);
}

TEST_F(CmdGroupTest, JoinersShareTheOwnersListKeyAndRecord)
{
    beHost();
    _OBJECT* owner = create();
    _OBJECT* joiner = create();
    _OBJECT* second = create();
    add(owner, GROUPCMD_GO, 10, 10);
    add(owner, GROUPCMD_WAIT);
    // The group's position in the list decides where joiners start: with the owner at GO they
    // continue at WAIT.
    owner->hCurrentCmd = cmdListOf(owner)->hFirst;
    // The table is still empty, so this trigger gets number 0, which the next line and the lookup
    // below rely on.
    add(joiner, GROUPCMD_WAITFORTRIGGER, 0, 0, triggers.create(), 0);
    triggers.addValue(0, 1);
    // The joiner brings a member of its own, so the next join has to move a whole group and not a
    // single object.
    appendToCmdGroup(second, joiner, false, false, false);
    appendToCmdGroup(joiner, owner, true, true, false);
    checkGroups({owner, joiner, second});
    EXPECT_EQ(squadBlockGetSize(owner), 3);
    EXPECT_EQ(joiner->sOpsId, owner->sOpsId);
    // The joiner's list held the only wait on this trigger, so freeing that list let go of the
    // trigger too.
    EXPECT_EQ(triggers.find(0), nullptr);  // the joiner's own orders ended
    // The group was at its GO: the joiners continue after it.
    EXPECT_EQ(currentCmdOf(joiner)->sCode, GROUPCMD_WAIT);
    EXPECT_TRUE(joiner->lObjAttribs2 & kAttr2JoinedList);
    // The record's last member is the object that was appended last, here the one brought along by
    // the joiner.
    EXPECT_EQ(getRefObject(objExtOf(owner)->lastMember), second);
    // Fired events are pairs of object number and event number; this counts event 538 for one
    // object.
    const auto joined = [](const _OBJECT* o) {
        return std::count(firedEvents().begin(), firedEvents().end(), std::make_pair(int32_t(o->sObjNr), 538));
    };
    EXPECT_EQ(joined(second), 2);  // in both joins
    EXPECT_EQ(joined(owner), 1);
    const std::vector<uint16_t> sent = opcodes();
    // One message 100 per call to appendToCmdGroup, although the second call moved two objects.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 100), 2);
}

TEST_F(CmdGroupTest, ReleasingKeepsTheListForTheLastMemberThenFreesIt)
{
    beHost();
    _OBJECT* a = create();
    _OBJECT* b = create();
    add(a, GROUPCMD_GO);
    appendToCmdGroup(b, a, true, false, false);
    const int32_t key = a->sOpsId;
    _OBJECT* holder = world().opsIds.find(key);
    ASSERT_TRUE(holder == a || holder == b);
    // The member that holds the key is the one released, whichever it is, so the key has to pass
    // to the one who stays.
    _OBJECT* leaving = holder;
    _OBJECT* staying = holder == a ? b : a;
    releaseFromCmdGroup(leaving);
    EXPECT_EQ(world().opsIds.find(key), staying);
    // The leaver gets a new key that leads to itself, and it loses the shared commands and record.
    EXPECT_NE(leaving->sOpsId, key);
    EXPECT_EQ(world().opsIds.find(leaving->sOpsId), leaving);
    EXPECT_EQ(leaving->hCmdList, 0u);
    EXPECT_EQ(leaving->hObjExt, 0u);
    // The list belongs to the group, so it survives as long as one member is left.
    EXPECT_EQ(codes(staying), (std::vector<int16_t>{GROUPCMD_GO}));
    EXPECT_EQ(objExtOf(staying)->sMemberCount, 1);
    EXPECT_TRUE(objExtOf(staying)->lFlags & kObjExtMemberLeft);
    checkGroups({a, b});
    const std::vector<uint16_t> sent = opcodes();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 101), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 103), 1);

    const size_t lists = world().cmdLists.liveCount();
    // The last member takes the list, the squad and the shared record with it; the freeing of the
    // list is the last message written.
    releaseFromCmdGroup(staying);
    EXPECT_EQ(world().cmdLists.liveCount(), lists - 1);
    EXPECT_EQ(staying->hCmdList, 0u);
    EXPECT_EQ(staying->hSquad, 0u);
    EXPECT_EQ(world().objExts.liveCount(), 0u);
    EXPECT_EQ(opcodes().back(), 406);
}

TEST_F(CmdGroupTest, FreeingAListReturnsPricesAndLetsGoOfTriggers)
{
    beHost();
    // Without a main store for party 3 there would be no network in which to see the refund.
    mainStore(3);
    const size_t joined = opcodes().size();  // the host mirrors the store's join to its clients
    _OBJECT* unit = create(kSoldier, 3);
    const int32_t waited = triggers.create();
    const int32_t done = triggers.create();
    const int32_t fired = triggers.create();
    // This list accounts for one of the two waiters, so freeing it lowers the value from 2 to 1
    // and the trigger stays.
    triggers.addValue(waited, 2);  // two waiters: one of them in this list
    triggers.addValue(done, 1);
    add(unit, GROUPCMD_SETBUILDING, 0, 0, kTank);
    add(unit, GROUPCMD_WAITFORTRIGGER, 0, 0, waited, 0);
    // The second parameter of 1 marks the wait as consumed, so the trigger's value is not lowered
    // a second time and stays 1.
    add(unit, GROUPCMD_WAITFORTRIGGER, 0, 0, done, 1);  // already consumed its wait
    // Nobody waits for this trigger, so it is removed together with the command that would have
    // fired it.
    add(unit, GROUPCMD_FIRETRIGGER, 0, 0, fired);
    add(unit, GROUPCMD_SETBUILDING, 0, 0, kTank);
    freeCmdList(unit);
    // Two queued tanks at 20 and 10 each are refunded.
    EXPECT_EQ(resNetworks().getPriceOfParty(3), _PRICE(40.0f, 0.0f, 20.0f, 0.0f));
    ASSERT_NE(triggers.find(waited), nullptr);
    EXPECT_EQ(triggers.find(waited)->value, 1);
    EXPECT_EQ(triggers.find(done)->value, 1);
    EXPECT_EQ(triggers.find(fired), nullptr);
    EXPECT_EQ(unit->hCmdList, 0u);
    EXPECT_EQ(world().groupCmds.liveCount(), 0u);
    // Each completed command was mirrored (400), then the list was freed (406) and each refund
    // announced the main network (182).
    const std::vector<uint16_t> sent = opcodes();
    EXPECT_EQ(std::vector<uint16_t>(sent.begin() + std::ptrdiff_t(joined), sent.end()),
              (std::vector<uint16_t>{0x8000, 400, 400, 400, 400, 400, 406, 182, 182}));
    freeCmdList(unit);  // nothing left: nothing written
    EXPECT_EQ(opcodes().size(), sent.size());
}

TEST_F(CmdGroupTest, PatrolPointsAreFoundWithinTwentyUnits)
{
    _OBJECT* unit = create();
    add(unit, GROUPCMD_GO);
    // Only this command carries a patrol point; the GO before it must not be found instead.
    _GROUPCMD* point = add(unit, GROUPCMD_GO);
    point->lPatrolX = 500;
    point->lPatrolY = 700;
    _GROUPCMD* jump = add(unit, GROUPCMD_JMP_PATROLBEGIN);
    // The jump names its target by position, not by handle: the start of the patrol is the command
    // whose patrol point equals this destination.
    jump->lDestX = 500;
    jump->lDestY = 700;
    // Each axis is tested separately and 20 still counts: the point lies 20 off on both axes,
    // about 28 in a straight line, and is found. The cases with 521 and 679 are 21 off on one axis
    // and fail.
    EXPECT_EQ(findCmdAtPoint(unit, 520, 680), point);
    EXPECT_EQ(findCmdAtPoint(unit, 480, 720), point);
    EXPECT_EQ(findCmdAtPoint(unit, 521, 700), nullptr);
    EXPECT_EQ(findCmdAtPoint(unit, 500, 679), nullptr);
    // An x of -1 asks for the mouse position on the map, which needs an installed source.
    EXPECT_EQ(findCmdAtPoint(unit, -1, 0), nullptr);  // no mouse position installed
    setMouseMapPositionSource([](int32_t& x, int32_t& y) { return x = 510, y = 710, true; });
    EXPECT_EQ(findCmdAtPoint(unit, -1, 0), point);
    // The source is global, so it must be taken out again before other tests run.
    setMouseMapPositionSource(nullptr);
    EXPECT_EQ(findPatrolStartCmd(unit), point);
    EXPECT_FALSE(isPatrolling(unit));
    // Whether an object is patrolling depends on this bit, not on the jump command in its list.
    unit->lObjAttribs2 |= kAttr2Patrolling;
    EXPECT_TRUE(isPatrolling(unit));
}

TEST_F(CmdGroupTest, TheGroupsCurrentCommandIsTheFurthestMainCommandReached)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    // The two are grouped before any command is added, so that the commands go to a list they
    // share.
    appendToCmdGroup(b, a, false, false, false);
    _GROUPCMD* first = add(a, GROUPCMD_GO);
    _GROUPCMD* main = add(a, GROUPCMD_GO);
    main->lFlags |= kCmdMain;
    add(a, GROUPCMD_WAIT);
    EXPECT_EQ(b->hCmdList, a->hCmdList);
    a->hCurrentCmd = cmdListOf(a)->hFirst;
    b->hCurrentCmd = cmdListOf(a)->hLast;
    // The search covers all members: b has come furthest, but its WAIT is not a main command, so
    // the result is the main GO before it and not the command of a.
    EXPECT_EQ(getCurrentCmd(a), main);
    b->hCurrentCmd = 0;
    // With b holding no command, a at the first one is all that counts. That one is not a main
    // command, so the result falls back to the start of the list.
    EXPECT_EQ(getCurrentCmd(b), first);  // no main command reached
    markCmdListChanged(a);
    EXPECT_TRUE(a->lObjAttribs2 & kAttr2ListChanged);
}

TEST_F(CmdGroupTest, UnlockingAllWritesOneMessagePerObject)
{
    beHost();
    std::vector<_OBJECT*> units = {create(), create(), create()};
    for (_OBJECT* unit : units) {
        lockObject(unit);
        // These values are overwritten so that unlocking has something to reset: the lock party
        // goes back to -1.
        unit->sLockParty = 2;
        unit->lDisplayFlags = 3;
    }
    EXPECT_EQ(countLockedObjects(), 3);
    // Locking writes messages as well; they are counted here and left out of the comparison.
    const size_t locks = opcodes().size();
    unlockAllObjects();
    EXPECT_EQ(countLockedObjects(), 0);
    const std::vector<uint16_t> all = opcodes();
    EXPECT_EQ(std::vector<uint16_t>(all.begin() + std::ptrdiff_t(locks), all.end()),
              (std::vector<uint16_t>{103, 103, 103}));
    for (const _OBJECT* unit : units) {
        EXPECT_EQ(unit->bSelected, 0);
        EXPECT_EQ(unit->sLockParty, -1);
        // Only bit 0 is cleared: 3 becomes 2.
        EXPECT_EQ(unit->lDisplayFlags, 2u);
    }
    const std::vector<uint8_t> last = tail(8);
    // Bytes 2 and 3 of the message are the object number, so the final message belongs to the last
    // object locked.
    EXPECT_EQ(last[2], uint8_t(units[2]->sObjNr));
}

// Locking one member locks its whole group for the local player (one 102 per member); locking
// an object he locks already keeps his selection and tells nobody again.
TEST_F(CmdGroupTest, LockingAMemberLocksTheGroupAndRelockingKeepsTheSelection)
{
    beHost();
    _OBJECT* a = create();
    _OBJECT* b = create();
    _OBJECT* c = create();
    appendToCmdGroup(b, a, false, false, false);
    appendToCmdGroup(c, a, false, false, false);
    // The lock is given to a joiner, not to the owner, to show that any member reaches the group.
    lockObject(b);
    EXPECT_EQ(countLockedObjects(), 3);
    for (const _OBJECT* unit : {a, b, c}) {
        EXPECT_EQ(unit->bSelected, 1);
        EXPECT_EQ(unit->sLockParty, 1) << "the local player's slot";
        EXPECT_EQ(unit->lDisplayFlags & 1u, 0u) << "no pulse without the setting";
    }
    const std::vector<uint16_t> first = opcodes();
    EXPECT_EQ(std::count(first.begin(), first.end(), uint16_t(102)), 3);

    CapturedLog::clear();
    // The hook is installed only around the second lock, so the captured text belongs to that call
    // alone.
    setLogOutputHook(CapturedLog::hook);
    lockObject(a);
    setLogOutputHook(nullptr);
    EXPECT_EQ(opcodes(), first);
    // A deselection would leave the selection looking the same once everyone is locked again, so
    // its absence is read from the log.
    EXPECT_EQ(CapturedLog::joined().find("cui_deselectAll"), std::string::npos) << CapturedLog::joined();
    EXPECT_EQ(countLockedObjects(), 3);

    // With the pulse setting the lock marker pulses from a phase given by the position.
    g_selectionPulseSetting = kSelectionPulseOn;
    _OBJECT* d = create();
    d->fSubY = 1100.7f;
    // A start value other than 0 makes the reset of the phase visible.
    d->cPulsePhase = 9;
    lockObject(d);
    // The setting is global and goes back to 0 before the checks.
    g_selectionPulseSetting = 0;
    EXPECT_EQ(d->lDisplayFlags & 1u, 1u);
    EXPECT_EQ(d->cPulsePhase, 0);
    EXPECT_EQ(d->lPulseOffset, 302);
    unlockAllObjects();
}

TEST_F(CmdGroupTest, TheOperatingModeSwitchStopsOrQueuesByMode)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    appendToCmdGroup(b, a, false, false, false);
    const auto moving = [&] {
        for (_OBJECT* unit : {a, b})
            unit->fSpeed = unit->fWantedSpeed = 3.0f;
    };
    // Reports each member separately, so a switch that stopped only the object it was called for
    // would show as {true, false}.
    const auto halted = [&] {
        std::vector<bool> stopped;
        for (const _OBJECT* unit : {a, b})
            stopped.push_back(unit->fSpeed == 0.0f && unit->fWantedSpeed == 0.0f);
        return stopped;
    };
    moving();
    setOperatingMode(1, a);
    EXPECT_EQ(halted(), (std::vector<bool>{true, true}));
    moving();
    // One member with this bit is enough to keep the whole group moving, even though the call
    // names the other one.
    b->lObjAttribs3 |= 1u << 3;  // a member is switching already
    setOperatingMode(1, a);
    EXPECT_EQ(halted(), (std::vector<bool>{false, false}));

    // Mode 0 does not stop anyone: it queues three commands that end in the switch itself.
    setOperatingMode(0, a);
    ASSERT_EQ(codes(a), (std::vector<int16_t>{GROUPCMD_WAITFORDISTANCE, GROUPCMD_WAITFOROTHERS,
                                              GROUPCMD_SWITCHALTMODE}));
    const _CMDLISTHEADER* header = cmdListOf(a);
    const _GROUPCMD* wait = groupCmdOf(header->hFirst);
    EXPECT_EQ(wait->lFlags, 0x100u | kCmdParamsSet);
    EXPECT_EQ(wait->sParams[0], 0);
    // Only the first parameter is given; the second keeps the unset marker, even though
    // kCmdParamsSet is on.
    EXPECT_EQ(wait->sParams[1], kCmdParamUnset);
    // This command has no parameters, so kCmdParamsSet must be missing here, unlike in its two
    // neighbours.
    EXPECT_EQ(groupCmdOf(wait->hNext)->lFlags, 0x500u);
    EXPECT_EQ(groupCmdOf(header->hLast)->lFlags, 0x540u | kCmdParamsSet);
    EXPECT_EQ(groupCmdOf(header->hLast)->sParams[0], -1);
    EXPECT_EQ(b->hCmdList, a->hCmdList);
}

TEST_F(CmdGroupTest, AClientAsksTheHostToSwitchModes)
{
    beClient();
    _OBJECT* a = create();
    // Two different bytes make the byte order visible: 0x02 is sent first, then 0x01.
    a->sHostObjNr = 0x0102;
    a->fSpeed = 3.0f;
    setOperatingMode(1, a);
    // The client leaves the speed alone and only sends the request.
    EXPECT_EQ(a->fSpeed, 3.0f);  // the host halts it
    const std::vector<uint8_t> sent = tail(10, NetStream::Immediate);
    // 271 is 0x10F, so the low byte 15 comes first and the high byte 1 second.
    EXPECT_EQ(sent[0], 271 & 0xFF);
    EXPECT_EQ(sent[1], 271 >> 8);
    EXPECT_EQ(sent[2], 0x02);
    EXPECT_EQ(sent[3], 0x01);
    // Byte 8 carries the requested mode.
    EXPECT_EQ(sent[8], 1);
}

TEST_F(CmdGroupTest, PlacedObjectsWithOneKeyFormOneGroupAtTheirMeanPosition)
{
    _OBJECT* a = create(kSoldier, 1, 100, 100);
    _OBJECT* b = create(kSoldier, 1, 300, 500);
    _OBJECT* c = create(kSoldier, 1, 800, 800);
    // The first object with a key simply takes it; a later one with the same key finds it through
    // the key table and joins its group.
    joinGroupByKey(a, 1234);
    EXPECT_EQ(a->sOpsId, 1234);
    EXPECT_EQ(world().opsIds.find(1234), a);
    joinGroupByKey(b, 1234);
    joinGroupByKey(c, 777);
    EXPECT_EQ(squadBlockGetSize(a), 2);
    EXPECT_EQ(squadBlockGetSize(c), 1);
    const _OBJEXT* ext = objExtOf(a);
    // The record's position is the mean over the members of this group only; c has another key and
    // does not shift it.
    EXPECT_EQ(ext->lLastPosX, int32_t((objectMapX(*a) + objectMapX(*b)) / 2));
    EXPECT_EQ(ext->lLastPosY, int32_t((objectMapY(*a) + objectMapY(*b)) / 2));
    checkGroups({a, b, c});
}

// The records of the world as state: list handles replaced by the first member's number.
uint64_t recordHash(CObjectWorld& world)
{
    uint64_t hash = 1469598103934665603ull;
    // Each byte is mixed in before the multiplication, so the order of the bytes matters as well
    // as their values.
    const auto fnv = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (int32_t n = 0; n < kMainPoolSize; ++n) {
        // A copy, because handles are replaced before hashing and the world itself must stay
        // untouched.
        _OBJECT record = *world.mainObject(n);
        if (record.lUniqueId == -1)
            continue;
        // The first member has to be looked up before hSquad is overwritten, since the lookup goes
        // through that handle. 0xFFFF stands for an object without a group.
        const _OBJECT* first = getFirstObjectPtr(squadListOf(&record));
        record.hSquad = first ? uint32_t(first->sObjNr) : 0xFFFFu;
        // This handle is left out of the hash. Others, such as hCmdList, stay in it, so they must
        // repeat between runs too.
        record.hBackLinks = 0;
        fnv(&record, sizeof record);
        if (const _OBJEXT* ext = objExtOf(&record))
            fnv(ext, sizeof *ext);
    }
    return hash;
}

// Drives the fixture's groups with long seeded sequences, so that joins, releases and deletions
// meet in orders that no single test spells out.
class GroupSequenceTest : public CmdGroupTest {
protected:
    // Seeded joins, releases and deletions; checks the invariants after each step.
    uint64_t run(uint32_t seed)
    {
        CRandom random(seed);
        // The library draws from a generator of its own, so the number of draws it makes cannot
        // change which actions the test chooses.
        CRandom allocation(seed + 1);
        setRandom(&allocation);
        std::vector<_OBJECT*> units;
        largest = 0;
        for (int32_t i = 0; i < 24; ++i)
            units.push_back(create(i % 5 == 0 ? kMedic : kSoldier, 1, int16_t(100 + 50 * i), int16_t(200 + 30 * i)));
        for (int32_t step = 0; step < 400; ++step) {
            _OBJECT* x = units[random.next() % units.size()];
            _OBJECT* y = units[random.next() % units.size()];
            const uint32_t action = random.next() % 10;
            // Of ten equally likely actions, 0 to 5 join, 6 to 8 release and 9 deletes. The
            // remainders vary the join flags: action 3 sets both, action 1 only the first, action
            // 0 only the second. The two objects may be the same one.
            if (action < 6) {
                appendToCmdGroup(x, y, action % 2, action % 3 == 0, false);
                if (action == 0)
                    add(y, GROUPCMD_GO, step, step);
            } else if (action < 9) {
                // Deletion stops at four units, so later steps still have objects to choose from;
                // action 9 then does nothing.
                releaseFromCmdGroup(x);
            } else if (units.size() > 4) {
                x->bDeleted = 1;
                sweep();
                // The pointer leaves the vector right after the sweep, so no later step picks the
                // deleted object.
                units.erase(std::find(units.begin(), units.end(), x));
            }
            checkGroups(units);
            if (HasFailure())
                break;
            largest = std::max(largest, squadBlockGetSize(y));
        }
        // Hashed before the objects are deleted, while there are still records to read. 0 marks a
        // failed run.
        const uint64_t hash = HasFailure() ? 0 : recordHash(world());
        world().deleteAllObjects();
        // The generator installed above is a local, so the fixture's own one must be back before
        // this method returns.
        setRandom(&m_random);
        return hash;
    }
    int32_t largest = 0;
};

TEST_F(GroupSequenceTest, GroupsStayWholeAndTheSameSequenceGivesTheSameRecords)
{
    for (uint32_t seed : {3u, 5u}) {
        run(seed);
        // Without this the invariants could hold simply because the random steps never built a
        // larger group.
        EXPECT_GE(largest, 4) << seed;  // the sequence did build real groups
    }
    // Handles are part of the hash, so both runs must start from a new world and an empty trigger
    // table; a used world could hand out different handles.
    const auto runInFreshWorld = [this] {
        m_world = std::make_unique<CObjectWorld>();
        // The assignment above destroys the previous world, so the new one must be installed
        // before anything calls world().
        setObjectWorld(m_world.get());
        world().createSectorGrids(4096, 4096);
        triggers.clear();
        return run(11);
    };
    const uint64_t first = runInFreshWorld();
    const uint64_t second = runInFreshWorld();
    EXPECT_EQ(first, second);
    // Two failed runs would both return 0 and compare equal, so the hash must also differ from 0.
    EXPECT_NE(first, 0u);
}

}  // namespace
