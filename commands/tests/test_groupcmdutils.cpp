// Tests of the group-command builders: what each simple builder appends for a lone unit and for a
// squad, the start of a squad's list, the host's mirror of completed commands, the setters, the
// list queries and a client's completion.
#include "commands/orders/groupcmdutils.h"
#include "commands/tests/cmdlistview.h"

#include "commands/protocol/netmsgids.h"
#include "map/missions/triggers.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Marks a parameter word that a builder or setter was not given. In the expected rows, flag bits
// 0x4, 0x8, 0x10 and 0x20 say which of the four words were given: {30, 10, 20, U} goes with 0x81e,
// which holds 0x1c, and {30, 10, U, U} with 0x80e, which holds 0xc. Rows with none of these bits
// hold 0, 0, 0, 90 instead of this value.
constexpr int16_t U = kCmdParamUnset;

// What a builder stores in one command.
struct Row {
    int16_t code;
    uint32_t flags;
    int16_t p[4];
    bool operator==(const Row&) const = default;
};

// Lets a failed row comparison print readable values. The flags are in hex to match how the tables
// write them, and the stream is set back to decimal before the parameters.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.code << ", 0x" << std::hex << r.flags << std::dec << ", " << r.p[0] << ", " << r.p[1]
               << ", " << r.p[2] << ", " << r.p[3] << "}";
}

// A message of the scheduled stream: its opcode (the object number for a prefix, with 0x8000) and
// its payload.
struct Written {
    uint16_t word;
    std::vector<uint8_t> payload;
};

class GroupCmdTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        setGameTriggers(&triggers);
    }
    void TearDown() override
    {
        // The triggers stay registered while the base class takes its world down, and are
        // unregistered before the fixture and its member are destroyed, so the global setting does
        // not outlive them.
        GroupWorldTest::TearDown();
        setGameTriggers(nullptr);
    }
    std::vector<_GROUPCMD*> commands(const _OBJECT* object) { return listedCommands(object); }
    std::vector<Row> rows(const _OBJECT* object)
    {
        std::vector<Row> out;
        for (const _GROUPCMD* c : commands(object))
            out.push_back({c->sCode, c->lFlags, {c->sParams[0], c->sParams[1], c->sParams[2], c->sParams[3]}});
        return out;
    }
    // Reads the messages straight out of the scheduled stream's buffer without flushing it. The
    // result covers all that the buffer holds at that moment, so tests take the size beforehand
    // and compare the difference, or look at the last entries.
    std::vector<Written> written()
    {
        std::vector<Written> out;
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Scheduled);
        // Starts behind the buffer's header and needs at least two bytes left, since the opcode is
        // read as a 16-bit word.
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            // A length of zero or less would never move the position forward, so the walk ends
            // there and returns what it has read so far.
            if (length <= 0)
                break;
            out.push_back({getLE16(msg), std::vector<uint8_t>(msg + 2, msg + length)});
            at += length;
        }
        return out;
    }
    // A squad of n soldiers led by the first.
    std::vector<_OBJECT*> squad(int32_t n)
    {
        std::vector<_OBJECT*> members;
        // Members stand 40 apart on x at the same y: a squad of three is at x 300, 340 and 380.
        // The group position test computes its expected values from these places.
        for (int32_t i = 0; i < n; ++i)
            members.push_back(create(kSoldier, 1, int16_t(300 + 40 * i), 400));
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
    // Runs the full cycle of one command: addCmd opens it, the setters work on the command opened
    // last, and finishCmd completes it. Flags have to be set before finishCmd, because completion
    // acts on them and the host sends them. The returned pointer still serves after completion,
    // which the search tests rely on.
    _GROUPCMD* add(_OBJECT* object, int16_t code, uint32_t flags = 0)
    {
        _GROUPCMD* cmd = CGroupCmdUtils::addCmd(code, object);
        CGroupCmdUtils::setCmdFlags(flags);
        CGroupCmdUtils::finishCmd(object);
        return cmd;
    }

    CTriggers triggers;
};

// One builder call with the rows it must leave in the list. The second object is there for
// builders that refer to another unit; the others ignore it.
struct BuilderCase {
    const char* name;
    std::function<void(_OBJECT* object, _OBJECT* other)> build;
    std::vector<Row> expected;
};

// What addEnsureMoveableMode appends. addGroupTo puts the same five rows ahead of its own command,
// so they are shared here.
const std::vector<Row> kEnsureMoveable = {
    {34, 0x100, {0, 0, 0, 90}}, {32, 0, {0, 0, 0, 90}}, {101, 0xc, {2, 1, U, U}},
    {30, 0x100, {0, 0, 0, 90}}, {91, 0, {0, 0, 0, 90}},
};

// Works on a copy, so the shared rows stay as they are for the other cases.
std::vector<Row> ensureMoveableThen(Row last)
{
    std::vector<Row> rows = kEnsureMoveable;
    rows.push_back(last);
    return rows;
}

// The table is built on the first call and then reused. Argument order and word order differ in
// places: addSetFormation(o, 2, 5) stores {5, 2}, and addJmpOnState(3, o, 4) stores {4, 3}. A
// changed builder has to keep the stored order, not the order of its arguments.
const std::vector<BuilderCase>& builderCases()
{
    using C = CGroupCmdUtils;
    static const std::vector<BuilderCase> cases = {
        {"FireTrigger", [](_OBJECT* o, _OBJECT*) { C::addFireTrigger(o, 7); }, {{71, 0x6, {7, U, U, U}}}},
        {"WaitForTrigger", [](_OBJECT* o, _OBJECT*) { C::addWaitForTrigger(9, o); }, {{70, 0x106, {9, U, U, U}}}},
        {"Wait", [](_OBJECT* o, _OBJECT*) { C::addWait(o, 500); }, {{8, 0x106, {500, U, U, U}}}},
        {"Idle", [](_OBJECT* o, _OBJECT*) { C::addIdle(o); }, {{61, 0x102, {0, 0, 0, 90}}}},
        {"GroupTo", [](_OBJECT* o, _OBJECT* other) { C::addGroupTo(o, other); },
         ensureMoveableThen({80, 0x106, {0x2345, U, U, U}})},
        {"JmpOnState", [](_OBJECT* o, _OBJECT*) { C::addJmpOnState(3, o, 4); }, {{102, 0xe, {4, 3, U, U}}}},
        {"JmpOnStateWithoutA", [](_OBJECT* o, _OBJECT*) { C::addJmpOnState(U, o, 4); }, {{102, 0x6, {4, U, U, U}}}},
        {"EndCommands", [](_OBJECT* o, _OBJECT*) { C::addEndCommands(o); }, {{90, 0x102, {0, 0, 0, 90}}}},
        {"WaitForOthers", [](_OBJECT* o, _OBJECT*) { C::addWaitForOthers(o); },
         {{92, 0x104, {0, U, U, U}}, {31, 0x542, {0, 0, 0, 90}}}},
        {"SetFormation", [](_OBJECT* o, _OBJECT*) { C::addSetFormation(o, 2, 5); },
         {{31, 0x542, {0, 0, 0, 90}}, {81, 0x30c, {5, 2, U, U}}}},
        {"SwitchAltMode", [](_OBJECT* o, _OBJECT*) { C::addSwitchAltMode(o, 1); }, {{30, 0x106, {1, U, U, U}}}},
        {"EnsureMoveableMode", [](_OBJECT* o, _OBJECT*) { C::addEnsureMoveableMode(o); }, kEnsureMoveable},
        {"SetGroundTarget", [](_OBJECT* o, _OBJECT*) { C::addSetGroundTarget(o, 10, 20, 30); },
         {{33, 0x81e, {30, 10, 20, U}}}},
        {"SetGroundTargetWithoutB", [](_OBJECT* o, _OBJECT*) { C::addSetGroundTarget(o, 10, U, 30); },
         {{33, 0x80e, {30, 10, U, U}}}},
        {"SetDme", [](_OBJECT* o, _OBJECT*) { C::addSetDme(1, o, 2); }, {{141, 0x10e, {2, 1, U, U}}}},
        {"DodgeBuildings", [](_OBJECT* o, _OBJECT*) { C::addDodgeBuildings(o); },
         {{13, 0x2, {0, 0, 0, 90}},
          {104, 0xc, {1, 0, U, U}},
          {31, 0x100, {0, 0, 0, 90}},
          {123, 0x800, {0, 0, 0, 90}},
          {91, 0x2000, {0, 0, 0, 90}}}},
    };
    return cases;
}

// Runs each builder on a lone unit first and then on the leader of a squad of three, expecting the
// same rows. Equal list handles in all members show that the squad shares one list and does not
// get a copy per member.
TEST_F(GroupCmdTest, EachSimpleBuilderAppendsItsGoldenRowsForALoneUnitAndForASquad)
{
    for (const BuilderCase& c : builderCases()) {
        SCOPED_TRACE(c.name);
        _OBJECT* other = create(kTank);
        // Wider than 16 bits on purpose: the GroupTo row keeps the low word, so 0x12345 is
        // expected as 0x2345.
        other->sOpsId = 0x12345;
        _OBJECT* lone = create();
        c.build(lone, other);
        EXPECT_EQ(rows(lone), c.expected);
        const std::vector<_OBJECT*> members = squad(3);
        c.build(members[0], other);
        EXPECT_EQ(rows(members[0]), c.expected);
        for (const _OBJECT* member : members)
            EXPECT_EQ(member->hCmdList, members[0]->hCmdList);
        // These builders set no point, so all six coordinates must stay -1. That matters on a
        // host, where a coordinate other than -1 selects a longer message.
        for (const _GROUPCMD* cmd : commands(lone)) {
            EXPECT_EQ(cmd->lX, -1);
            EXPECT_EQ(cmd->lY, -1);
            EXPECT_EQ(cmd->lDestX, -1);
            EXPECT_EQ(cmd->lDestY, -1);
            EXPECT_EQ(cmd->lPatrolX, -1);
            EXPECT_EQ(cmd->lPatrolY, -1);
        }
        // Empties the world so that the next case starts without units or lists of this one.
        world().deleteAllObjects();
        sweep();
    }
}

// The count goes up while the command is being built, not when the unit reaches it, and it counts
// commands, not units: two waits of the same unit give 2.
TEST_F(GroupCmdTest, WaitingForATriggerCountsTheWaiter)
{
    const int32_t trigger = triggers.create();
    _OBJECT* unit = create();
    CGroupCmdUtils::addWaitForTrigger(trigger, unit);
    CGroupCmdUtils::addWaitForTrigger(trigger, unit);
    EXPECT_EQ(triggers.find(trigger)->value, 2);
}

// An empty list is started by its first command, whichever member receives it. Each of the three
// members then gets a keep-processing entry of 4000, and the host writes a prefix and an entry
// message for each: 3 * 2 messages, then a prefix and the command itself, 8 in all.
TEST_F(GroupCmdTest, TheFirstCommandOfASquadStartsEveryMembersEntryAndTheHostTellsEachMember)
{
    const std::vector<_OBJECT*> members = squad(3);
    // The squad is built before the world becomes a host, and the message count is taken
    // afterwards, so that grouping does not disturb the count.
    beHost();
    const size_t before = written().size();
    add(members[1], GROUPCMD_WAIT);
    for (_OBJECT* member : members) {
        EXPECT_EQ(member->hCmdList, members[0]->hCmdList);
        const GpeTable table = loadGpeTable(*member);
        bool found = false;
        for (const _GPEENTRY& entry : table)
            found = found || (entry.cKey == kGpeKeepProcessing && entry.lTime == 4000);
        EXPECT_TRUE(found) << member->sObjNr;
    }
    const std::vector<Written> out = written();
    ASSERT_EQ(out.size(), before + 8);
    for (size_t i = 0; i < 3; ++i) {
        const Written& prefix = out[before + 2 * i];
        const Written& gpe = out[before + 2 * i + 1];
        EXPECT_EQ(prefix.word, uint16_t(0x8000 | members[i]->sHostObjNr));
        EXPECT_EQ(gpe.word, NETMSG_GPE_ADD_ZEROPARAM);
        // The last two bytes are the time in little endian: 0x0FA0 is 4000.
        EXPECT_EQ(gpe.payload, (std::vector<uint8_t>{15, 0xA0, 0x0F}));
    }
    // Then the command itself, behind the prefix of the object it was given to.
    EXPECT_EQ(out[before + 6].word, uint16_t(0x8000 | members[1]->sHostObjNr));
    EXPECT_EQ(out[before + 7].word, NETMSG_ADDCOMMANDTOLIST);
    // A second command starts nothing.
    add(members[1], GROUPCMD_WAIT);
    // One message more than the 8 before: the command alone. No entries are sent again, and no new
    // prefix is needed as the command goes to the same object as the last one.
    EXPECT_EQ(written().size(), before + 9);
}

// The opcode depends on which points are set. A point counts as missing when both of its
// coordinates are -1, so {-1, 5} is still sent as a destination, with -1 as FF FF. The payload is
// the code in 2 bytes, the flags in 4, parameters A and B in 2 each, then 4 bytes for each point
// that is set.
TEST_F(GroupCmdTest, TheHostMirrorsByWhatTheCommandCarries)
{
    beHost();
    _OBJECT* unit = create();
    struct Case {
        int32_t dest[2];
        int32_t patrol[2];
        uint16_t opcode;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {{-1, -1}, {-1, -1}, NETMSG_ADDCOMMANDTOLIST, {1, 0, 0x82, 0, 0, 0, 3, 0, 4, 0}},
        {{120, 200}, {-1, -1}, NETMSG_ADDCOMMANDTOLIST_DEST, {1, 0, 0x82, 0, 0, 0, 3, 0, 4, 0, 120, 0, 200, 0}},
        {{-1, 5}, {-1, -1}, NETMSG_ADDCOMMANDTOLIST_DEST, {1, 0, 0x82, 0, 0, 0, 3, 0, 4, 0, 0xFF, 0xFF, 5, 0}},
        {{-1, -1}, {7, -1}, NETMSG_ADDCOMMANDTOLIST_PATROL, {1, 0, 0x82, 0, 0, 0, 3, 0, 4, 0, 7, 0, 0xFF, 0xFF}},
        {{120, 200},
         {7, 8},
         NETMSG_ADDCOMMANDTOLIST_DESTPATROL,
         {1, 0, 0x82, 0, 0, 0, 3, 0, 4, 0, 120, 0, 200, 0, 7, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        CGroupCmdUtils::addCmdWithParams(GROUPCMD_GO, 3, 4, unit);
        CGroupCmdUtils::setCmdFlags(0x82);
        CGroupCmdUtils::setCmdParams(11, 12, 13, 14);  // the parameter words stay on the host
        CGroupCmdUtils::setCmdDest(c.dest[0], c.dest[1]);
        CGroupCmdUtils::setCmdPatrolPoint(c.patrol[0], c.patrol[1]);
        // Setting four parameter words raised the bits 0x3c. Clearing them brings the flags back
        // to the 0x82 that the payloads expect, and it has to happen before finishCmd, which
        // writes the message.
        CGroupCmdUtils::clearCmdFlags(0x3c);
        CGroupCmdUtils::finishCmd(unit);
        const Written last = written().back();
        EXPECT_EQ(last.word, c.opcode);
        EXPECT_EQ(last.payload, c.payload);
    }
    // The last case carries both points: 2 + 4 + 2 + 2 bytes, plus 4 for the destination and 4 for
    // the patrol point.
    EXPECT_EQ(written().back().payload.size(), 18u);
}

// Each text is a message of its own behind the command, so the two texts are the last two
// messages. The payload holds the number of the text, 1 or 2, then the length with the closing
// zero, then the characters: "hello" has length 6.
TEST_F(GroupCmdTest, TextsFollowTheirCommandCutTo255Characters)
{
    beHost();
    _OBJECT* unit = create();
    const std::string longText(300, 'x');
    CGroupCmdUtils::addCmd(GROUPCMD_CASTEVENT, unit);
    CGroupCmdUtils::setCmdTexts("hello", longText.c_str());
    CGroupCmdUtils::finishCmd(unit);
    const std::vector<Written> out = written();
    ASSERT_GE(out.size(), 3u);
    const Written& first = out[out.size() - 2];
    const Written& second = out.back();
    EXPECT_EQ(first.word, NETMSG_SETCMDSTRING256);
    EXPECT_EQ(first.payload.size() + 2, std::string("hello").size() + 7);  // the preset length
    EXPECT_EQ(first.payload, (std::vector<uint8_t>{1, 0, 6, 0, 'h', 'e', 'l', 'l', 'o', 0}));
    // 300 characters are cut to 255; the 7 bytes on top are the opcode, the text number, the
    // length and the closing zero.
    EXPECT_EQ(second.payload.size() + 2, 255u + 7u);
    EXPECT_EQ(second.payload[0], 2);
    // The host's own stored text is cut as well, so both sides hold the same string. The current
    // command can still be asked for after finishCmd.
    EXPECT_EQ(*world().cmdTexts.get(CGroupCmdUtils::currentCmd()->hTexts[1]), std::string(255, 'x'));
}

// The setters take no command: they change the one opened last, and later calls overwrite earlier
// ones. The steps therefore build on each other, and their order matters for the values expected.
TEST_F(GroupCmdTest, SettersFillTheCurrentCommand)
{
    _OBJECT* unit = create();
    _OBJECT* target = create(kTank);
    _GROUPCMD* cmd = CGroupCmdUtils::addCmd(GROUPCMD_REPAIRUNIT, unit);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->lX, -1);
    // The second argument lands in word 0, and just that word's bit, 0x4, is raised. Words passed
    // as unset are stored as unset.
    CGroupCmdUtils::setCmdParams(U, 7, U, U);
    EXPECT_EQ(cmd->sParams[0], 7);
    EXPECT_EQ(cmd->sParams[1], U);
    EXPECT_EQ(cmd->lFlags, 0x4u);
    // The low half goes to word 0 and the high half to word 1: 0x00050006 gives 6 and 5.
    CGroupCmdUtils::setCmdParamPair(0x00050006);
    EXPECT_EQ(cmd->sParams[0], 6);
    EXPECT_EQ(cmd->sParams[1], 5);
    // Fills all four words, which raises all four bits, 0x3c. The first argument becomes word 1,
    // the second goes to sOpsId, and the other words are fixed.
    CGroupCmdUtils::setCmdSearchParams(300, 77);
    EXPECT_EQ(cmd->lFlags, 0x3cu);
    EXPECT_EQ((std::vector<int16_t>{cmd->sParams[0], cmd->sParams[1], cmd->sParams[2], cmd->sParams[3]}),
              (std::vector<int16_t>{2, 300, 8, 2}));
    EXPECT_EQ(cmd->sOpsId, 77);
    CGroupCmdUtils::setCmdDest(10, 20, 32);
    EXPECT_EQ(cmd->lFormationSlot, 32);
    CGroupCmdUtils::setCmdTarget(target);
    EXPECT_EQ(cmd->ref.sObjNr, target->sObjNr);
    EXPECT_EQ(cmd->ref.lUniqueId, target->lUniqueId);
    CGroupCmdUtils::setCmdTarget(nullptr);
    EXPECT_EQ(cmd->ref.sObjNr, -1);
    // A null object still creates the command's object list, so the handle is set before the first
    // real object is added.
    CGroupCmdUtils::addCmdObject(nullptr);
    ASSERT_NE(cmd->hObjects, 0u);
    CGroupCmdUtils::addCmdObject(target);
    EXPECT_TRUE(isInObjectPtrs(objectPtrsFromHandle(cmd->hObjects), target));
    CGroupCmdUtils::finishCmd(unit);
}

// Completion on a client has the same local effects as on a host, but sends nothing: the list
// counts as unfinished again, the command with flags 0x542 becomes the list's mark, and the bits
// 0xC00 of the extension record are cleared while its bit 0x1 stays.
TEST_F(GroupCmdTest, CompletionOnAClientWritesNothingButClearsAndMarks)
{
    beClient();
    _OBJECT* unit = create();
    _OBJEXT* ext = getObjExt(unit);
    ext->lFlags |= 0xC00 | 0x1;
    unit->lObjAttribs2 |= kAttr2ListFinished;
    const size_t before = written().size();
    _GROUPCMD* cmd = add(unit, GROUPCMD_WAITFOROTHERS, 0x542);
    EXPECT_EQ(written().size(), before);
    EXPECT_FALSE(unit->lObjAttribs2 & kAttr2ListFinished);
    EXPECT_EQ(groupCmdOf(cmdListOf(unit)->hThird), cmd);
    EXPECT_EQ(objExtOf(unit)->lFlags, 0x1u);
}

// Column 98 gives the tank class 2 here. Its command is still appended to the list, but finishCmd
// then has no effect: no message, no mark, and the finished flag is left as it was.
TEST_F(GroupCmdTest, ObjectsNotOfClassThreeKeepTheirCommandsUncompleted)
{
    beHost();
    TypeTable().set(kSoldier, 98, {3}).set(kTank, 98, {2}).load();
    _OBJECT* tank = create(kTank);
    tank->lObjAttribs2 |= kAttr2ListFinished;
    const size_t before = written().size();
    add(tank, GROUPCMD_WAITFOROTHERS, 0x542);
    EXPECT_EQ(written().size(), before);
    EXPECT_EQ(commands(tank).size(), 1u);
    EXPECT_EQ(cmdListOf(tank)->hThird, 0u);
    EXPECT_TRUE(tank->lObjAttribs2 & kAttr2ListFinished);
}

// The first argument chooses what is counted: 0 all commands, 1 block ends, 2 main commands. In
// modes 1 and 2 the start counts itself if it matches, so one step from c in mode 2 is c. In mode
// 0 the offset is a plain distance: 3 from a is d. Running off the list gives null.
TEST_F(GroupCmdTest, GetOfsCmdStepsOverCommandsBlockEndsOrMainCommands)
{
    _OBJECT* unit = create();
    _GROUPCMD* a = add(unit, GROUPCMD_GO, kCmdMain);
    _GROUPCMD* b = add(unit, GROUPCMD_WAIT, kCmdBlockEnd);
    _GROUPCMD* c = add(unit, GROUPCMD_GO, kCmdMain);
    _GROUPCMD* d = add(unit, GROUPCMD_CONTINUE, kCmdBlockEnd);
    using C = CGroupCmdUtils;
    EXPECT_EQ(C::getOfsCmd(2, c, 1), c);
    EXPECT_EQ(C::getOfsCmd(2, b, 1), c);
    EXPECT_EQ(C::getOfsCmd(2, b, -1), a);
    EXPECT_EQ(C::getOfsCmd(2, a, 3), nullptr);
    EXPECT_EQ(C::getOfsCmd(1, a, 2), d);
    EXPECT_EQ(C::getOfsCmd(0, a, 3), d);
    EXPECT_EQ(C::getOfsCmd(0, d, -2), b);
    EXPECT_EQ(C::getOfsCmd(0, d, 1), nullptr);
    EXPECT_EQ(C::getOfsCmd(0, b, 0), b);
    // An unknown mode finds nothing, except that offset 0 still returns the start.
    EXPECT_EQ(C::getOfsCmd(5, b, 1), nullptr);
    EXPECT_EQ(C::getOfsCmd(5, b, 0), b);
    // The question is whether a main command follows, so d passes although it is not a main
    // command itself.
    EXPECT_TRUE(C::isLastMainCmd(d));
    EXPECT_TRUE(C::isLastMainCmd(c));
    EXPECT_FALSE(C::isLastMainCmd(a));
    EXPECT_FALSE(C::isLastMainCmd(nullptr));
    EXPECT_EQ(C::findMainCmdBackward(d), c);
    // The last argument says whether the start itself may be the result.
    EXPECT_EQ(C::findCmdBackward(c, GROUPCMD_GO, false), a);
    EXPECT_EQ(C::findCmdBackward(c, GROUPCMD_GO, true), c);
    // The search goes backward and leaves out the start; -1 accepts any code.
    EXPECT_EQ(C::findCmd(unit, d, kCmdMain, GROUPCMD_GO), c);
    EXPECT_EQ(C::findCmd(unit, c, kCmdMain, -1), a);
    // The forward search passes over b, which has no main flag. From c it finds nothing, since d
    // has none either.
    EXPECT_EQ(C::findCmdForward(unit, a, -1), c);
    EXPECT_EQ(C::findCmdForward(unit, c, -1), nullptr);
    _OBJECT* other = create();
    EXPECT_EQ(C::findCmd(other, d, kCmdMain, -1), nullptr);  // not in its list
}

// The jump is the last command, so a plain forward search would find nothing. Its destination (50,
// 60) equals the patrol point of the start command, and that match is how the search gets back to
// it. The start itself can be the result.
TEST_F(GroupCmdTest, FindingForwardFromAPatrolJumpContinuesAtThePatrolStart)
{
    _OBJECT* unit = create();
    add(unit, GROUPCMD_GO, kCmdMain);
    _GROUPCMD* start = add(unit, GROUPCMD_CONTINUE, kCmdMain);
    start->lPatrolX = 50;
    start->lPatrolY = 60;
    add(unit, GROUPCMD_GO, kCmdMain);
    _GROUPCMD* jump = add(unit, GROUPCMD_JMP_PATROLBEGIN);
    jump->lDestX = 50;
    jump->lDestY = 60;
    EXPECT_EQ(CGroupCmdUtils::findCmdForward(unit, jump, GROUPCMD_CONTINUE), start);
}

// What counts is the code of the later commands, not their main flag: idling is a main command but
// does not move, while dodging buildings is added without the flag and still counts as movement.
TEST_F(GroupCmdTest, MovementFollowsWhenALaterOrderMoves)
{
    _OBJECT* unit = create();
    _GROUPCMD* first = add(unit, GROUPCMD_GO, kCmdMain);
    add(unit, GROUPCMD_WAIT);
    EXPECT_TRUE(CGroupCmdUtils::isLastMovementMainCmd(first));
    add(unit, GROUPCMD_IDLE, kCmdMain);
    EXPECT_TRUE(CGroupCmdUtils::isLastMovementMainCmd(first));
    add(unit, GROUPCMD_DODGEBUILDINGS);
    EXPECT_FALSE(CGroupCmdUtils::isLastMovementMainCmd(first));
}

// The latest command that opens or closes a destination decides: a wait behind the move leaves it
// open, a closing command ends it, and waiting for others opens it again. The type also needs
// column 154, which the tank lacks.
TEST_F(GroupCmdTest, OpenAndQueuedDestinationsStopAtAClosingCommand)
{
    TypeTable().set(kSoldier, 98, {3}).set(kSoldier, 154, {1}).set(kTank, 98, {3}).load();
    _OBJECT* unit = create();
    using C = CGroupCmdUtils;
    EXPECT_FALSE(C::hasOpenDestination(unit));
    C::addCmd(GROUPCMD_GO, unit);
    C::setCmdFlags(kCmdJoinableDest);
    C::setCmdDest(1000, 2000);
    C::finishCmd(unit);
    add(unit, GROUPCMD_WAIT);
    EXPECT_TRUE(C::hasOpenDestination(unit));
    // The tolerance is 20 on each axis, inclusive: (1020, 1980) is off by 20 on both and matches,
    // while 1021 is off by 21 and fails.
    EXPECT_TRUE(C::isQueuedDestination(unit, 1020, 1980));
    EXPECT_FALSE(C::isQueuedDestination(unit, 1021, 2000));
    add(unit, GROUPCMD_CONTINUE, kCmdClosesDest);
    EXPECT_FALSE(C::hasOpenDestination(unit));
    EXPECT_FALSE(C::isQueuedDestination(unit, 1000, 2000));
    add(unit, GROUPCMD_WAITFOROTHERS);
    EXPECT_TRUE(C::hasOpenDestination(unit));
    _OBJECT* tank = create(kTank);  // no column 154
    add(tank, GROUPCMD_WAITFOROTHERS);
    EXPECT_FALSE(C::hasOpenDestination(tank));
}

TEST_F(GroupCmdTest, ListEndAndGroupPositions)
{
    const std::vector<_OBJECT*> members = squad(3);  // at x 300, 340, 380; y 400
    using C = CGroupCmdUtils;
    int32_t x = 0;
    int32_t y = 0;
    C::getGroupPos(members[0], x, y);
    // Positions are averaged in whole cells of 16 and the result is the middle of a cell: (18 + 21
    // + 23) / 3 is 20, so x is 20 * 16 + 8 = 328. Averaging the raw positions would give 340.
    EXPECT_EQ(x, (300 / 16 + 340 / 16 + 380 / 16) / 3 * 16 + 8);
    EXPECT_EQ(y, 400 / 16 * 16 + 8);
    members[0]->sHeight = 118;
    C::getGroupPos(members[0], x, y);
    EXPECT_EQ(y, 400 / 16 * 16 + 8 - 100);
    members[0]->sHeight = 0;
    _OBJECT* lone = create(kSoldier, 1, 123, 456);
    // Without a list, the end position is where the unit stands.
    C::getListEndPos(lone, x, y);
    EXPECT_EQ(x, int32_t(lone->fSubX));
    EXPECT_EQ(y, int32_t(lone->fSubY));
    C::addCmd(GROUPCMD_GO, lone);
    C::setCmdFlags(kCmdHasDest);
    C::setCmdDest(700, 800);
    // The fourth argument is the heading that getLastGoHeading returns. The wait appended
    // afterwards hides neither the heading nor the destination, and a squad without commands gives
    // heading 0.
    C::setCmdParams(U, 0, U, 45);
    C::finishCmd(lone);
    add(lone, GROUPCMD_WAIT);
    C::getListEndPos(lone, x, y);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 800);
    EXPECT_EQ(C::getLastGoHeading(lone), 45);
    EXPECT_EQ(C::getLastGoHeading(members[0]), 0);
}

// Both calls change the code of commands already in the list and keep the commands in place, so
// the pointers taken before still show the result.
TEST_F(GroupCmdTest, LandingBecomesGoingAndDistanceWaitsEnd)
{
    _OBJECT* unit = create();
    _GROUPCMD* land = add(unit, GROUPCMD_GO_LAND, kCmdMain);
    _GROUPCMD* wait = add(unit, GROUPCMD_WAITFORDISTANCE);
    add(unit, GROUPCMD_CONTINUE);
    CGroupCmdUtils::landToGo(unit);
    EXPECT_EQ(land->sCode, GROUPCMD_GO);
    CGroupCmdUtils::endWaitForDistance(unit);
    EXPECT_EQ(wait->sCode, GROUPCMD_STOPUNITANDEXIT);
}

// A member is at a command when its current handle is that command's. Member 0 is put at the first
// command and members 1 and 2 at the second, so the counts are 1 and 2.
TEST_F(GroupCmdTest, MembersAtACommandAreCountedAndListed)
{
    const std::vector<_OBJECT*> members = squad(3);
    _GROUPCMD* first = add(members[0], GROUPCMD_GO);
    _GROUPCMD* second = add(members[0], GROUPCMD_WAIT);
    members[0]->hCurrentCmd = cmdListOf(members[0])->hFirst;
    members[1]->hCurrentCmd = cmdListOf(members[0])->hLast;
    members[2]->hCurrentCmd = cmdListOf(members[0])->hLast;
    members[2]->sCmdState = 7;
    EXPECT_EQ(CGroupCmdUtils::countMembersAtCmd(members[0], first), 1);
    EXPECT_EQ(CGroupCmdUtils::countMembersAtCmd(members[0], second), 2);
    // Each entry is the member's position in the squad with its command state in brackets,
    // followed by a space, also after the last one. Members at other commands are left out.
    EXPECT_EQ(CGroupCmdUtils::dumpCmdList(members[0], second), "[1(0)] [2(7)] ");
    _OBJECT* lone = create();
    _GROUPCMD* own = add(lone, GROUPCMD_GO);
    // Having a command in the list is not enough: the lone unit counts once its current handle
    // points to it, and it is then listed as position 0.
    EXPECT_EQ(CGroupCmdUtils::countMembersAtCmd(lone, own), 0);
    lone->hCurrentCmd = cmdListOf(lone)->hFirst;
    EXPECT_EQ(CGroupCmdUtils::countMembersAtCmd(lone, own), 1);
    EXPECT_EQ(CGroupCmdUtils::dumpCmdList(lone, own), "[0(0)] ");
}

}  // namespace
