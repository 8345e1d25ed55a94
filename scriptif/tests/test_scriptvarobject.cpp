// The script class "object": handles and stale handles, members of live, killed and missing
// objects, following by opsid, read-only members, methods and the saved form.
#include <gtest/gtest.h>

#include "objects/orders/buildlist.h"
#include "objects/world/objectcreation.h"
#include "commands/protocol/netmsgids.h"
#include "objects/tests/grouptestworld.h"
#include "objects/tests/objecttestworld.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/tests/scriptsettle.h"

#include <algorithm>
#include <string>

namespace zq {
namespace {

// Tests the script class "object" against a small test world, partly through script texts and
// partly by calling CScriptVarObject directly. The two sides meet in g_units: create() appends
// each new object there, and the script command unit(n) hands out entry n, so a script names
// objects by their order of creation. What the texts pass to record() is compared with expected
// lists. One test chains several engines through a parent thread to share a variable, and the last
// one uses a different world fixture to count the network messages that member writes cause.
std::vector<_OBJECT*>& g_units = scriptTestUnits();

class ScriptVarObjectTest : public test::ObjectWorldTest {
protected:
    static constexpr int16_t kUnit = 2;
    static constexpr int16_t kOther = 3;

    void SetUp() override
    {
        // The base class comes first because the calls below work on its world. The type table
        // gives kUnit the energy 100 that later tests read back.
        ObjectWorldTest::SetUp();
        test::TypeTable().set(kUnit, 1, {100}).set(kOther, 1, {50}).load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        g_units.clear();
        scriptRecord().clear();
        // The command has to be known before a text that calls unit() is compiled.
        script.commands.add("unit", cmdScriptTestUnit, false);
    }
    void TearDown() override
    {
        // The table outlives the fixture, so its pointers are dropped before the world they point
        // into is torn down.
        g_units.clear();
        ObjectWorldTest::TearDown();
    }

    _OBJECT* create(int16_t type = kUnit)
    {
        // Objects belong to party 1 and stand at (300, 400), the values the member tests expect. A
        // failed creation is still appended as null, so callers check the returned pointer.
        _OBJECT* object = createMainObject(world(), 1, type, 300, 400);
        g_units.push_back(object);
        return object;
    }
    bool run(const char* text) { return runScriptText(script, text); }
    const std::vector<int32_t>& ints() const { return scriptRecord().ints; }

    CScriptIG script;
};

TEST_F(ScriptVarObjectTest, HandlesDesignateOneRecordAndStaleHandlesReadNoObject)
{
    _OBJECT* first = create();
    ASSERT_TRUE(first);
    const uint32_t handle = uint32_t(objectToHandle(first));
    // Bits 29 and 30 hold the mark 01 and the low 13 bits the slot number, which leaves room for
    // slots 0 to 8191.
    EXPECT_EQ(handle & 0x60000000u, 0x20000000u);
    EXPECT_EQ(handle & 0x1FFFu, uint32_t(first->sObjNr));
    EXPECT_EQ(objectFromHandle(handle), first);
    EXPECT_EQ(objectFromHandle(handle | 0x80000000u), first) << "bit 31 is the follow flag";
    EXPECT_EQ(objectFromHandle(0x40000000u | first->sObjNr), nullptr) << "bits 29 and 30 must be 01";
    EXPECT_EQ(objectToHandle(nullptr), 0);

    // The slot is freed and used again by an object with another unique id.
    const int16_t number = first->sObjNr;
    deleteObject(world(), number, &world().mainUsed, &world().mainFree);
    _OBJECT* again = nullptr;
    // Which free slot is handed out next is left to the pool, so objects are made until the freed
    // number comes up again. The bound equals the number of slots a handle can name, and the
    // assertion after the loop catches a miss.
    for (int i = 0; i < 8192 && (!again || again->sObjNr != number); ++i)
        again = create();
    ASSERT_TRUE(again && again->sObjNr == number);
    EXPECT_EQ(objectFromHandle(handle), nullptr);

    CScriptVarObject var;
    // Assignment looks at the form of the handle only; whether it still fits the object in the
    // slot is decided on reading.
    EXPECT_TRUE(var.setValue(int32_t(handle)));
    EXPECT_EQ(var.getValue(), 0) << "a stale handle is taken but reads no object";
    EXPECT_EQ(var.getMemberValue(CScriptVarObject::M_ENERGY), 0);
}

TEST_F(ScriptVarObjectTest, NoObjectReadsZeroEverywhere)
{
    // Six reads through no object answer 0, while setAlwaysPointToLeader answers 1 even then.
    ASSERT_TRUE(run("object o; o = 0; record(o); record(o.sEnergy); record(o.x); record(o.isMoving());"
                    "record(o.isVisible(1)); record(o.col_getCount()); record(o.setAlwaysPointToLeader(0));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(ScriptVarObjectTest, MembersReadAndWriteTheRecord)
{
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    // These two are written straight into the record so that the script has something other than a
    // default to read.
    unit->sDriveDirection = 7;
    unit->partyVisibility[8] = 1;
    // The first eight values are read before any write, the rest after. The write to lUniqueId
    // does not stop the text: the records after it are still made.
    ASSERT_TRUE(run("object o; o = unit(0); record(o == unit(0)); record(o.sEnergy); record(o.x); record(o.y);"
                    "record(o.sGroup); record(o.sDriveDirection); record(o.bActive); record(o.sq_iPriority);"
                    "o.lColor = 0x123; o.lSortValue = 9; o.sq_iState = 4; o.x = 500; o.bActive = 0; o.lUniqueId = 5;"
                    "record(o.lColor); record(o.lSortValue); record(o.sq_iState); record(o.x); record(o.bActive);"
                    "record(o.isVisible(8)); record(o.isVisible(9)); record(o.isVisible(-1));"
                    "record(o.col_getCount(1, 2));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 100, 300, 400, kUnit, 7, 1, 100, 0x123, 9, 4, 500, 0, 1, 0, 0, 0}));
    EXPECT_EQ(unit->lColor, 0x123);
    // bActive is the inverse of this flag, so writing 0 to the member sets the bit.
    EXPECT_TRUE(unit->lObjAttribs3 & kAttr3Inactive);
    EXPECT_NE(unit->lUniqueId, 5) << "lUniqueId is not written";
}

TEST_F(ScriptVarObjectTest, ReadOnlyMembersRaiseAndKeepTheirValue)
{
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    // 66100 does not fit in 16 bits; cut to a short it would read 564.
    unit->sOpsId = 66100;
    CScriptVarObject var;
    ASSERT_TRUE(var.setValue(objectToHandle(unit)));
    // 5 differs from the opsid 66100 and the party 1, so a write that slipped through would show
    // below.
    for (int32_t member : {CScriptVarObject::M_OPSID, CScriptVarObject::M_PARTY, CScriptVarObject::M_TARGETOBJECT,
                           CScriptVarObject::M_FIRSTSQUADGROUPOBJECT, CScriptVarObject::M_FORMATIONLEADER,
                           CScriptVarObject::M_MOSTPROBABLEDESTX, CScriptVarObject::M_MOSTPROBABLEDESTY,
                           CScriptVarObject::M_SQUADGROUP})
        EXPECT_FALSE(var.setMemberValue(member, 5)) << member;
    EXPECT_EQ(unit->sOpsId, 66100);
    EXPECT_EQ(unit->sParty, 1);
    // A unit without a group is its own formation leader and the first of its squad group.
    EXPECT_EQ(var.getMemberValue(CScriptVarObject::M_FORMATIONLEADER), objectToHandle(unit));
    EXPECT_EQ(var.getMemberValue(CScriptVarObject::M_FIRSTSQUADGROUPOBJECT), objectToHandle(unit));
}

TEST_F(ScriptVarObjectTest, ANonHandleAssignmentIsRefused)
{
    CScriptVarObject var;
    // 5 has 00 in bits 29 and 30 and so is no handle. The variable stays at slot -1, meaning no
    // object; 0 is the accepted way to assign that.
    EXPECT_FALSE(var.setValue(5));
    EXPECT_EQ(var.objectNumber(), -1);
    EXPECT_TRUE(var.setValue(0));
}

TEST_F(ScriptVarObjectTest, NegativeEnergyKillsAndAKilledObjectKeepsItsMembersReadable)
{
    _OBJECT* unit = create();
    _OBJECT* other = create();
    ASSERT_TRUE(unit && other);
    // The energy -5 is stored as 0 and kills the unit. The variable itself then reads 0, yet
    // sGroup still answers 2, because a killed object is only marked deleted and its record is
    // still in its slot. kill() answers 0 and leaves the same state.
    ASSERT_TRUE(run("object o; o = unit(0); o.sEnergy = -5; record(o); record(o.sEnergy); record(o.sGroup);"
                    "object p; p = unit(1); record(p.kill()); record(p); record(p.sGroup); record(p.isMoving());"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, kUnit, 0, 0, kUnit, 0}));
    EXPECT_EQ(unit->sEnergy, 0);
    EXPECT_TRUE(unit->bDeleted);
    EXPECT_TRUE(other->bDeleted);
}

TEST_F(ScriptVarObjectTest, AFollowingVariableMovesToTheNewCarrierOfItsOpsId)
{
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    unit->sOpsId = 1234;
    // The opsid is entered in the world's index as well as in the unit, because following looks
    // for the carrier of an opsid.
    world().opsIds.insert(1234, unit);
    CScriptVarObject var;
    ASSERT_TRUE(var.setValue(int32_t(uint32_t(objectToHandle(unit)) | 0x80000000u)));
    EXPECT_TRUE(var.follows());
    EXPECT_EQ(uint32_t(var.getValue()), uint32_t(objectToHandle(unit)) | 0x80000000u);

    // The dead unit leaves the index before the heir enters it, so that 1234 leads to one object
    // only.
    unit->bDeleted = 1;
    world().opsIds.erase(1234, unit);
    _OBJECT* heir = create(kOther);
    ASSERT_TRUE(heir);
    heir->sOpsId = 1234;
    world().opsIds.insert(1234, heir);
    // Nothing is assigned in between: reading the variable is what finds the heir. The heir's
    // other type proves that the members come from it too.
    EXPECT_EQ(uint32_t(var.getValue()), uint32_t(objectToHandle(heir)) | 0x80000000u);
    EXPECT_EQ(var.getMemberValue(CScriptVarObject::M_GROUP), kOther);

    // setAlwaysPointToLeader switches following on for a variable assigned without bit 31.
    _OBJECT* second = create();
    second->sOpsId = 77;
    world().opsIds.insert(77, second);
    scriptRecord().clear();
    // The newest unit is the last entry, here unit(2). Its recorded variable is entry 1, after the
    // answer of setAlwaysPointToLeader.
    std::string text = "object o; o = unit(" + std::to_string(g_units.size() - 1) + "); record(o.setAlwaysPointToLeader(1)); record(o);";
    ASSERT_TRUE(run(text.c_str())) << script.getError();
    EXPECT_EQ(uint32_t(ints()[1]), uint32_t(objectToHandle(second)) | 0x80000000u);
}

TEST_F(ScriptVarObjectTest, FactoryBuildUnitStopsAtTheFullListAndLeavesTheResultForNoTimes)
{
    _OBJECT* factory = create();
    ASSERT_TRUE(factory);
    // A unit in production counts for its need only while collection 0 holds something.
    writeRecordView(*factory, kProducedTag, int16_t(6));
    // Arguments are the type, the times, the need and a last 0. Need 5 is found because it was
    // ordered; need 6 is in production but collection 0 is empty, so it answers 0. The loop then
    // orders needs 100 to 114 to fill the list, and the final order answers 0.
    ASSERT_TRUE(run("object f; f = unit(0); record(f.factoryBuildUnit(2, 2, 5, 0));"
                    "record(f.factoryBuildsNeed(5)); record(f.factoryBuildsNeed(6));"
                    "int n; n = 100; while (n < 115) { f.factoryBuildUnit(2, 1, n, 0); n = n + 1; }"
                    "record(f.factoryBuildUnit(3, 1000000, 6, 0));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1, 0, 0}));
    const _BUILDLIST* list = buildListOf(factory);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sCounts[0], 2);
    EXPECT_EQ(buildListCountOfType(list, 3), 0) << "the full list took nothing";

    // sTimes below 1 leaves the line's result as it was.
    const ScriptCommandCallback build = script.commands.getCallback(script.commands.find("object.factoryBuildUnit"));
    // The callback is called directly because the line's result has to be set beforehand and read
    // afterwards.
    CScriptVarObject receiver;
    ASSERT_TRUE(receiver.setValue(objectToHandle(factory)));
    CScriptLine line;
    // Type 3, zero times, need 7. The preset 77 is neither of the answers 0 and 1 seen above, so
    // it shows that the result was not touched.
    for (int32_t value : {3, 0, 7, 0})
        line.addParam(new CScriptParamValue(value));
    line.setResult(77);
    EXPECT_TRUE(build(&receiver, &script, &line, SCRIPT_OP_RUN));
    EXPECT_EQ(line.getResult(), 77);
}

TEST_F(ScriptVarObjectTest, LockAndTheReleaseOfAnEndedThread)
{
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    // lock(42) stores the given thread id, and lock() without an argument stores 0, which unlocks.
    ASSERT_TRUE(run("object o; o = unit(0); o.lock(42); record(o.lLockedForThreadId); o.lock(); record(o.lLockedForThreadId);"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{42, 0}));
    unit->lLockedForThreadId = 42;
    // The unit is put on the world's party list before the release, which answers 1 for the one
    // object it freed.
    addToObjectPtrs(unit, &world().partyList);
    EXPECT_EQ(releaseObjectsOfThread(42), 1);
    EXPECT_EQ(unit->lLockedForThreadId, 0);
}

TEST_F(ScriptVarObjectTest, SavedFormRoundTripsAndBadFormsLoadAsNoObject)
{
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    CScriptVarObject var;
    // Bit 31 is set so that the round trip also has to carry the follow flag.
    ASSERT_TRUE(var.setValue(int32_t(uint32_t(objectToHandle(unit)) | 0x80000000u)));
    _datastream stream(32);
    ASSERT_TRUE(var.save(stream));
    EXPECT_EQ(stream.getSize(), CScriptVarObject::kSavedSize);
    stream.rewind();
    CScriptVarObject loaded;
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.objectNumber(), unit->sObjNr);
    EXPECT_EQ(loaded.uniqueId(), unit->lUniqueId);
    EXPECT_TRUE(loaded.follows());
    EXPECT_EQ(loaded.getValue(), var.getValue());

    struct Bad {
        int16_t number;
        uint8_t follow;
        int16_t expectedNumber;
        bool expectedFollow;
    };
    // 9000 lies above the last slot 8191 and -7 below the first, so both load as slot -1, the
    // second still with its follow flag. A follow byte of 5 counts as true. None of these makes
    // load() fail.
    for (const Bad& bad : {Bad{9000, 0, -1, false}, Bad{-7, 1, -1, true}, Bad{unit->sObjNr, 5, unit->sObjNr, true}}) {
        _datastream form(16);
        form << bad.number << uint16_t(0) << unit->lUniqueId << bad.follow;
        form.rewind();
        CScriptVarObject var2;
        EXPECT_TRUE(var2.load(form));
        EXPECT_EQ(var2.objectNumber(), bad.expectedNumber) << bad.number;
        EXPECT_EQ(var2.follows(), bad.expectedFollow) << int(bad.follow);
    }
    _datastream shortForm(16);
    // The form ends before the unique id; load() still answers true but leaves the variable
    // without an object.
    shortForm << int16_t(1) << uint16_t(0);
    shortForm.rewind();
    CScriptVarObject var3;
    EXPECT_TRUE(var3.load(shortForm));
    EXPECT_EQ(var3.objectNumber(), -1);
}

TEST_F(ScriptVarObjectTest, AddObjectMakesOneObjectOnOrOffTheMap)
{
    // The arguments are type, party, x, y and whether the object is on the map: with 0 there, b
    // exists but is inactive. Party 9 is refused with 0, and a sixth argument is accepted.
    ASSERT_TRUE(run("object a; object b; a = game::addObject(2, 1, 100, 200, 1); b = game::addObject(2, 3, 50, 60, 0);"
                    "record(a.sEnergy); record(a.x); record(a.bActive); record(b.bActive); record(b.sParty);"
                    "record(game::addObject(2, 9, 1, 1, 1)); record(game::addObject(2, 1, 1, 1, 1, 1) != 0);"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{100, 100, 1, 0, 3, 0, 1}));
}

// The level script is a plain engine below the console engine: a unit it makes and holds in a
// console variable reads the same through a line compiled in a console engine.
TEST_F(ScriptVarObjectTest, ALineOfAConsoleEngineReadsTheLevelsUnit)
{
    CScriptDbgConsole console;
    addRecordCommand(console);
    // The endless sleep keeps the thread alive, and with it the variable that the other two
    // engines use.
    console.addCodePart("<direct>", "object shared; while (1) { thread::sleep(1000); }");
    ASSERT_TRUE(console.compile()) << console.getError();
    ASSERT_TRUE(console.start(nullptr));
    // The thread has to get past the declaration of shared before another engine looks for that
    // name.
    ASSERT_TRUE(test::processUntilSettled(console)) << "the console never reached its sleep";
    ASSERT_TRUE(console.runningThread);

    CScript level;
    // shared is declared only in the console's text, so the parent thread is set before compiling
    // for the name to be found.
    level.setParentThread(console.runningThread);
    level.addCodePart("<direct>", "shared = game::addObject(2, 1, 100, 200, 1); shared.sEnergy = 60; record(shared.sEnergy);");
    ASSERT_TRUE(level.compile()) << level.getError();
    ASSERT_NE(level.run(nullptr), SCRIPT_LINE_ERROR) << level.getError();

    CScriptDbgConsole line;
    line.setParentThread(console.runningThread);
    line.addCodePart("<direct>", "record(shared.sEnergy); record(shared.sGroup);");
    ASSERT_TRUE(line.compile()) << line.getError();
    ASSERT_NE(line.run(nullptr), SCRIPT_LINE_ERROR) << line.getError();
    // The first 60 was recorded by the level; the second 60 and the type come from the console
    // line.
    EXPECT_EQ(ints(), (std::vector<int32_t>{60, 60, kUnit}));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// beHost() and opcodes(), needed to act as a host and see its messages, come from this other world
// fixture.
class ScriptVarObjectHostTest : public test::GroupWorldTest {};

// On a host, writing lObjAttribs3 (upper bits changed), sEnergy and lColor records their messages;
// writes that change nothing networked record none.
TEST_F(ScriptVarObjectHostTest, MemberWritesRecordTheirMessagesOnAHost)
{
    beHost();
    _OBJECT* unit = create();
    ASSERT_TRUE(unit);
    CScriptVarObject var;
    ASSERT_TRUE(var.setValue(objectToHandle(unit)));
    // The opcodes are fetched anew on each call, so the counts are totals since the start of the
    // test and not since the last write.
    const auto count = [this](uint16_t opcode) {
        const std::vector<uint16_t> all = opcodes();
        return std::count(all.begin(), all.end(), opcode);
    };
    const int32_t attribs = int32_t(unit->lObjAttribs3);
    EXPECT_TRUE(var.setMemberValue(CScriptVarObject::M_ATTRIBS3, attribs | 0x1));
    EXPECT_EQ(count(NETMSG_SETATTRS3), 0) << "only bits 21 to 31 are networked";
    // Flipping bit 23 instead of setting it guarantees a change in the networked range, whatever
    // the unit started with.
    EXPECT_TRUE(var.setMemberValue(CScriptVarObject::M_ATTRIBS3, int32_t(uint32_t(attribs) ^ (1u << 23))));
    EXPECT_EQ(count(NETMSG_SETATTRS3), 1);
    EXPECT_TRUE(var.setMemberValue(CScriptVarObject::M_ENERGY, 120));
    EXPECT_EQ(count(NETMSG_SETENERGY), 1);
    EXPECT_EQ(unit->sEnergy, 120);
    // The first write changes the colour and records one message; the second repeats it and must
    // leave the count at 1.
    EXPECT_TRUE(var.setMemberValue(CScriptVarObject::M_COLOR, 0x55));
    EXPECT_TRUE(var.setMemberValue(CScriptVarObject::M_COLOR, 0x55));
    EXPECT_EQ(count(NETMSG_SETOBJECTLONG), 1) << "an unchanged colour records nothing";
}

}  // namespace
}  // namespace zq
