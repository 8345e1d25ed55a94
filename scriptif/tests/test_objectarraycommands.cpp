// The command-list methods of "array.object": the blocks they append are their builders' blocks,
// the squad is locked for the running thread until it ends, the work orders append their builders'
// blocks with the command-list flag, the modifier word is put back, and the hub's checks raise.
#include <gtest/gtest.h>

#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/tests/cmdlistview.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/objectclasses/objectarraysupport.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqscript_lib/runtime/scriptthread.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zq {
namespace {

using test::kMedic;
using test::kSoldier;

// These rows stand for the kinds of object the orders tell apart. SetUp gives four of the five
// types, soldiers included, a group name that the hub checks look up or print.
constexpr int16_t kResource = 30;
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHub = 684;
constexpr int16_t kSlave = 687;
constexpr int16_t kRepairable = 31;

// The world holds two equal squads. A test runs the script method on the squad of obj(0) and calls
// the builders directly on the squad of obj(3), then compares the two command lists, so both must
// start alike.
class ObjectArrayCommandsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The types have to be loaded before the first unit is created from them. Column 453 is
        // set for kRepairable alone, which is what separates it from the soldiers in the repair
        // cases.
        test::TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, kColPartyList, {1})
            .set(kMedic, 1, {100})
            .set(kMedic, 102, {1})
            .set(kResource, 1, {100})
            .set(kBuildbot, 1, {100})
            .set(kHub, 1, {100})
            .set(kSlave, 1, {100})
            .set(kRepairable, 1, {100})
            .set(kRepairable, 453, {1})
            .load();
        // Pools and sectors come before the units, which are created into them; the sector test at
        // the end reads the units back from there.
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        CIdString::build(names, {{"GROUP_HU_BUILDBOT", kBuildbot},
                                 {"GROUP_TEST_SOLDIER", kSoldier},
                                 {"GROUP_CU_HUB", kHub},
                                 {"GROUP_CU_SLAVE", kSlave}});
        // The global keeps a pointer to this fixture's names, so TearDown has to take it out
        // before the fixture goes.
        setObjectTypeNames(&names);
        installGameShell(&shell);
        scriptTestUnits().clear();
        scriptRecord().clear();
        // The command obj(n) hands a script the unit that unit(n) gives the test, so both sides
        // name the same object by the same number.
        script.commands.add("obj", cmdScriptTestUnit, false);
        // Two squads of three soldiers of party 1: obj(0) and obj(3) lead them.
        for (int16_t i = 0; i < 6; ++i)
            scriptTestUnits().push_back(create(kSoldier, 1, int16_t(300 + 40 * i), 400));
        // Recording is switched off while the squads are formed and put back to its former state
        // afterwards, so this preparation leaves no trace in a recording.
        const bool recording = std::exchange(g_cmdRecording, false);
        for (int i : {1, 2})
            appendToCmdGroup(unit(i), unit(0), false, false, false);
        for (int i : {4, 5})
            appendToCmdGroup(unit(i), unit(3), false, false, false);
        g_cmdRecording = recording;
    }
    // The globals are released before the world is torn down, because the unit list holds pointers
    // to the world's objects.
    void TearDown() override
    {
        installGameShell(nullptr);
        setObjectTypeNames(nullptr);
        scriptTestUnits().clear();
        GroupWorldTest::TearDown();
    }

    _OBJECT* unit(int n) { return scriptTestUnits()[size_t(n)]; }
    // Answers the new unit's number for unit(n) and obj(n). The six soldiers hold 0 to 5, so the
    // first unit added is number 6.
    int32_t add(int16_t type, int16_t party = 1)
    {
        scriptTestUnits().push_back(create(type, party, 700, 700));
        return int32_t(scriptTestUnits().size()) - 1;
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    // The text of the first error dialog of the run ("" when none).
    std::string runtimeError(const std::string& text)
    {
        // The writer is replaced by one that only reports success, so a provoked run-time error
        // leaves no crash log behind. The null afterwards takes the replacement out again.
        CScriptThread::setCrashLogWriter([](const char*) { return true; });
        // While this object lives, dialogs are queued instead of shown, so the run does not wait
        // for a user and their texts can be read.
        platform::ScopedQueuedMessageBox box;
        // The answer of the run is ignored on purpose: the caller judges the error by the dialog
        // text.
        run(text);
        CScriptThread::setCrashLogWriter(nullptr);
        return box.box.shown().empty() ? std::string() : box.box.shown()[0].text;
    }
    // The squad's commands: code, flags, the four parameters and the destination.
    static std::vector<std::vector<int32_t>> commands(const _OBJECT* lead)
    {
        // In each row, index 0 is the code, 1 the flags, 2 to 5 the parameters, and 6 and 7 the
        // destination. The tests below cut rows by these positions.
        std::vector<std::vector<int32_t>> rows;
        for (const _GROUPCMD* c : test::listedCommands(lead))
            rows.push_back({c->sCode, int32_t(c->lFlags), c->sParams[0], c->sParams[1], c->sParams[2], c->sParams[3],
                            c->lDestX, c->lDestY});
        return rows;
    }

    CIdString names;
    test::FakeShell shell;
    CScriptIG script;
};

// Each method appends what its builders append on an equal squad, and locks every member.
TEST_F(ObjectArrayCommandsTest, CommandListMethodsAppendTheirBuildersBlocks)
{
    // The field added is the number the script call answers, not a count of commands. It is 0 by
    // default even though the method does append something.
    struct Case {
        const char* call;
        std::function<void(_OBJECT* lead, _OBJECT* other)> build;
        int32_t added = 0;
    };
    // A wait and a change of mode are each preceded by a wait for the others, so those methods
    // append two blocks in this order. Calling cmdListAddSwitchAltMode without an argument has to
    // act like -1.
    const Case cases[] = {
        {"cmdListAddWait(25)",
         [](_OBJECT* l, _OBJECT*) {
             CGroupCmdUtils::addWaitForOthers(l);
             CGroupCmdUtils::addWait(l, 25);
         }},
        {"cmdListAddWaitForOthers()", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addWaitForOthers(l); }},
        {"cmdListAddSwitchAltMode(1)",
         [](_OBJECT* l, _OBJECT*) {
             CGroupCmdUtils::addWaitForOthers(l);
             CGroupCmdUtils::addSwitchAltMode(l, 1);
         }},
        {"cmdListAddSwitchAltMode()",
         [](_OBJECT* l, _OBJECT*) {
             CGroupCmdUtils::addWaitForOthers(l);
             CGroupCmdUtils::addSwitchAltMode(l, -1);
         }},
        {"cmdListAddJmpOnState(-2, 3)", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addJmpOnState(-2, l, 3); }},
        {"cmdListAddSetDme(4, 7)", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addSetDme(4, l, 7); }, 1},
        {"cmdListAddFireTrigger(9)", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addFireTrigger(l, 9); }},
        {"cmdListAddWaitForTrigger(9)", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addWaitForTrigger(9, l); }},
        {"cmdListAddEndCommands()", [](_OBJECT* l, _OBJECT*) { CGroupCmdUtils::addEndCommands(l); }},
        {"cmdListAddGroupTo(others)", [](_OBJECT* l, _OBJECT* o) { CGroupCmdUtils::addGroupTo(l, o); }},
    };
    // A soldier of another party, outside both squads, serves as the target of cmdListAddGroupTo.
    const int32_t other = add(kSoldier, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The locks are cleared so that one found after the run must come from this case.
        for (int i = 0; i < 6; ++i)
            unit(i)->lLockedForThreadId = 0;
        // Both lists are noted first, because only the commands added after this point are
        // compared.
        const std::vector<std::vector<int32_t>> before = commands(unit(0));
        const std::vector<std::vector<int32_t>> beforeOther = commands(unit(3));
        ASSERT_TRUE(run(std::string("array.object squad; squad.add(obj(0)); array.object others; others.add(obj(") +
                        std::to_string(other) + ")); record(squad." + c.call + ");"))
            << script.getError();
        // The same blocks are built directly on the second squad. This comes after the script has
        // run, so the two lists cannot affect each other's build.
        c.build(unit(3), unit(other));
        std::vector<std::vector<int32_t>> added = commands(unit(0));
        added.erase(added.begin(), added.begin() + std::ptrdiff_t(before.size()));
        std::vector<std::vector<int32_t>> built = commands(unit(3));
        built.erase(built.begin(), built.begin() + std::ptrdiff_t(beforeOther.size()));
        // Without this check, a method and a builder that both did nothing would count as equal.
        EXPECT_FALSE(added.empty());
        EXPECT_EQ(added, built);
        // The script put only obj(0) into its array, yet units 1 and 2 have to be locked as well:
        // the lock covers the whole squad of the listed unit.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(unit(i)->lLockedForThreadId, 0) << "member " << i;
        // The second squad got the same blocks from the builders without a lock, so locking is the
        // work of the script method.
        EXPECT_EQ(unit(3)->lLockedForThreadId, 0);
        EXPECT_EQ(scriptRecord().ints.back(), c.added) << "the result of an added command";
        // Both squads start the next case from the same list.
        CGroupCmdUtils::addEndCommands(unit(0));
        CGroupCmdUtils::addEndCommands(unit(3));
    }
}

TEST_F(ObjectArrayCommandsTest, LockForThreadAppendsItsCommandWithoutLocking)
{
    ASSERT_TRUE(run("array.object squad; squad.add(obj(0)); record(squad.cmdListAddLockForThread(12));"
                    "array.object none; record(none.cmdListAddLockForThread(12));"))
        << script.getError();
    // The squad answers 1; an empty array answers 0 and has nothing to append to.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0}));
    const std::vector<std::vector<int32_t>> rows = commands(unit(0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], GROUPCMD_LOCKFORTHREAD);
    // Only this one bit is tested, so other flags may be set beside it.
    EXPECT_EQ(rows[0][1] & 0x800, 0x800);
    // The first parameter carries the 12 from the script. The other three hold 0x8000, which is
    // -32768 as a signed 16-bit value.
    EXPECT_EQ((std::vector<int32_t>(rows[0].begin() + 2, rows[0].begin() + 6)),
              (std::vector<int32_t>{12, int16_t(0x8000), int16_t(0x8000), int16_t(0x8000)}));
    EXPECT_EQ(unit(0)->lLockedForThreadId, 0) << "no lock step";
}

TEST_F(ObjectArrayCommandsTest, TheLocksOfAThreadGoWhenItEnds)
{
    // The locks are expected to go when a thread ends, so the engine gets its event listener here.
    // The record command is added by hand because this script is started directly and not through
    // runScriptText.
    attachScriptEventListener(script);
    addRecordCommand(script);
    script.reset();
    // The main thread loops forever, so the script is still alive when w ends, and the release is
    // tied to the end of that thread rather than of the script. While it runs, w looks at obj(2),
    // a member it never put into its array.
    script.addCodePart("<direct>", "prototype w(); thread t; t = thread::create(@w(), \"w\");"
                                   "while (1) { thread::sleep(1000); }"
                                   "function w() { array.object squad; squad.add(obj(0)); squad.cmdListAddWait(5);"
                                   "object m; m = obj(2); record(m.lLockedForThreadId != 0); }");
    ASSERT_TRUE(script.compile()) << script.getError();
    ASSERT_TRUE(script.start(nullptr)) << script.getError();
    // The script advances only when process is called; twenty frames leave the second thread time
    // to start, record and end.
    for (int frame = 0; frame < 20; ++frame)
        script.process(16);
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{1}) << "locked while the thread ran";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(unit(i)->lLockedForThreadId, 0) << "member " << i;
}

// The work orders append what their builders append, called with the command-list flag 32, on a
// twin squad (or twin builder, twin slave) standing beside the script's.
TEST_F(ObjectArrayCommandsTest, WorkOrdersAppendTheirBuildersBlocksWithTheCommandListFlag)
{
    // The units are numbered in the order they are added: the resource is 6, the repairable 7, the
    // hub 8, and the twin builder 12. The twins are of the same type and stand at the same place
    // as the units the script uses.
    const int32_t resource = add(kResource, 0);
    const int32_t repairable = add(kRepairable);
    const int32_t hub = add(kHub);
    const int32_t slave = add(kSlave);
    const int32_t builder = add(kBuildbot);
    const int32_t twinSlave = add(kSlave);
    const int32_t twinBuilder = add(kBuildbot);
    struct Case {
        std::string text;
        int32_t lead;  // whose commands the method appends to
        int32_t twin;  // who gets the builder's
        std::function<void(_OBJECT* twin)> build;
        int32_t result;
    };
    // Gives the script variable for a unit, so o(6) is "arg6". The declarations put into arrays
    // below use the same names.
    const auto o = [](int32_t n) { return "arg" + std::to_string(n); };
    _OBJECT* const res = unit(resource);
    _OBJECT* const fix = unit(repairable);
    _OBJECT* const hubObject = unit(hub);
    constexpr uint32_t kFlag = 32;
    // Harvest, extractor and unload answer 0 although they append their commands, so a result of 0
    // alone does not mean that an order was refused. For the new targets the argument order
    // differs: the script gives 5 and 2 first, the builder takes the place 900, 800 and the 150
    // before them.
    const Case cases[] = {
        {"squad.cmdListAddHarvest(" + o(resource) + ")", 0, 3,
         [=](_OBJECT* t) { CGroupCmdUtils::addHarvest(t, res, kFlag); }, 0},
        {"squad.cmdListAddExtractorToStation(" + o(resource) + ")", 0, 3,
         [=](_OBJECT* t) { CGroupCmdUtils::addExtractorToStation(t, res, kFlag); }, 0},
        {"squad.cmdListAddUnitsUnload()", 0, 3, [](_OBJECT* t) { CGroupCmdUtils::addUnitsUnload(t); }, 0},
        {"squad.cmdListAddRepairUnit(" + o(repairable) + ")", 0, 3,
         [=](_OBJECT* t) { CGroupCmdUtils::addRepairUnit(fix, kFlag, t); }, 1},
        {"work.cmdListAddContinueBuilding(" + o(repairable) + ")", builder, twinBuilder,
         [=](_OBJECT* t) { CGroupCmdUtils::addContinueBuilding(fix, kFlag, t); }, 1},
        {"squad.cmdListAddNewTargets(5, 2, 900, 800, 150, 1)", 0, 3,
         [](_OBJECT* t) { CGroupCmdUtils::addNewTargets(t, 900, 800, 150, 5, 2, true, kFlag); }, 1},
        {"hubbers.cmdListAddEnterHub(" + o(hub) + ")", slave, twinSlave,
         [=](_OBJECT* t) { CGroupCmdUtils::addEnterHub(t, hubObject, kFlag); }, 1},
    };
    std::string arrays = "array.object squad; squad.add(obj(0)); array.object work; work.add(obj(" +
                         std::to_string(builder) + ")); array.object hubbers; hubbers.add(obj(" +
                         std::to_string(slave) + "));";
    // Unit 1 is a soldier. No case in the table uses it; it is the target for the refused repair
    // further down.
    for (int32_t n : {1, resource, repairable, hub})
        arrays += "object " + o(n) + "; " + o(n) + " = obj(" + std::to_string(n) + ");";
    // Codes and flags of the commands appended after the first `before` ones.
    const auto appended = [](const _OBJECT* lead, size_t before) {
        std::vector<std::vector<int32_t>> rows = commands(lead);
        // The minimum keeps the erase within the list should it have become shorter than it was
        // before the call.
        rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(std::min(before, rows.size())));
        for (std::vector<int32_t>& row : rows)
            row.resize(2);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        scriptRecord().clear();
        unit(c.lead)->lLockedForThreadId = 0;
        // Each list is measured on its own, since the lead and its twin need not hold equally many
        // commands.
        const size_t before = commands(unit(c.lead)).size(), twinBefore = commands(unit(c.twin)).size();
        ASSERT_TRUE(run(arrays + "record(" + c.text + ");")) << script.getError();
        c.build(unit(c.twin));
        EXPECT_EQ(appended(unit(c.lead), before), appended(unit(c.twin), twinBefore));
        EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{c.result});
        EXPECT_NE(unit(c.lead)->lLockedForThreadId, 0);
        // Both lists are ended, so the next case that uses these units does not build on the
        // blocks of this one.
        CGroupCmdUtils::addEndCommands(unit(c.lead));
        CGroupCmdUtils::addEndCommands(unit(c.twin));
    }
    scriptRecord().clear();
    const size_t before = commands(unit(0)).size();
    // Three refusals by the soldiers' squad: constructing a building, repairing arg1, which is
    // itself a soldier, and continuing a building. Each answers 0, and the command count below
    // must not have moved.
    ASSERT_TRUE(run(arrays + "record(squad.cmdListAddBuildBuilding(1, 2, 3));"
                             "record(squad.cmdListAddRepairUnit(arg1)); record(squad.cmdListAddContinueBuilding(" +
                    o(repairable) + "));"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 0, 0}))
        << "soldiers build nothing; repair only what can be repaired";
    EXPECT_EQ(commands(unit(0)).size(), before);
}

TEST_F(ObjectArrayCommandsTest, NewTargetsPutsTheModifierWordBackAndTheGuardAlsoWhenACallRaises)
{
    // A value other than zero is set beforehand, so that putting it back can be told from merely
    // clearing it.
    shell.modifiers = 0x5;
    ASSERT_TRUE(run("array.object squad; squad.add(obj(0)); record(squad.cmdListAddNewTargets(5, 2, 9, 8, 7, 0));"
                    "array.object none; record(none.cmdListAddNewTargets(5, 2, 9, 8, 7, 0));"))
        << script.getError();
    EXPECT_EQ(shell.modifiers, 0x5u);
    // The empty array answers 1 here as well, unlike cmdListAddLockForThread, which answers 0 for
    // one.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    try {
        // The guard sets the word when it is created and restores it in its destructor. The
        // exception leaves the block, so the destructor runs before the handler, and the check
        // after it already sees the old value.
        const ScopedModifierKeys keys(kOrderAppend);
        EXPECT_EQ(shell.modifiers, kOrderAppend);
        throw std::runtime_error("a builder raised");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(shell.modifiers, 0x5u) << "put back also when the call raises";
}

TEST_F(ObjectArrayCommandsTest, TheHubRefusesWrongObjectsWithItsErrors)
{
    const int32_t hub = add(kHub);
    const int32_t slave = add(kSlave);
    // The target is a real hub, so the error must come from the soldier in the array; its group
    // name stands in the message.
    EXPECT_EQ(runtimeError("array.object squad; squad.add(obj(0)); object h; h = obj(" + std::to_string(hub) +
                           "); squad.cmdListAddEnterHub(h);")
                  .find("cmdListAddEnterHub: wrong objects sent to hub (group=GROUP_TEST_SOLDIER)") != std::string::npos,
              true);
    const _OBJECT* notHub = unit(1);
    // Here the array holds a proper slave, so the call gets past the check of the members and
    // fails on the target, which is a soldier.
    const std::string text = runtimeError("array.object s; s.add(obj(" + std::to_string(slave) +
                                          ")); object h; h = obj(1); s.cmdListAddEnterHub(h);");
    char expected[200];
    // The ids are known only once the units exist, so the expected text is put together from the
    // same object the script names as obj(1).
    std::snprintf(expected, sizeof expected,
                  "cmdListAddEnterHub: object is no hub (group=GROUP_TEST_SOLDIER), oid: %d, objnr: %d, uid:%d sGroup:%d",
                  int(notHub->sOpsId), int(notHub->sObjNr), int(notHub->lUniqueId), int(kSoldier));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // A width of 1 is refused with an error of its own, even though the squad is a valid one.
    EXPECT_NE(runtimeError("array.object squad; squad.add(obj(0)); squad.cmdListAddSetFormation(1);")
                  .find("tried to set formationwidth 1..."),
              std::string::npos);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// A sector that still lists an object flagged for deletion hands out object number -1 in its place
// and counts it.
TEST_F(ObjectArrayCommandsTest, ASectorListingADeletedObjectHandsOutNoObjectInItsPlace)
{
    // Only the flag is set by hand; the sector's list is left alone, which gives the state in
    // which a deleted object is still listed.
    unit(2)->bDeleted = 1;
    // The six soldiers stand at x 300 to 500 and y 400, in the sector asked for. The script counts
    // the entries that compare equal to 0, that is, those without an object.
    ASSERT_TRUE(run("objectsector s; s = ObjectSectors::getSector(1, 1, 1); olss l; record(s.getObjects());"
                    "record(s.getOlss(l)); record(l.size()); int i; int none; for (i = 0, i < l.size(), i++) {"
                    "if (l.getObject(i) == 0) { none = none + 1; } } record(none);"))
        << script.getError();
    // The flag is taken back so that the teardown finds the unit in its normal state.
    unit(2)->bDeleted = 0;
    // Six listed objects, a successful getOlss, a list of six, and one entry in it without an
    // object: the deleted unit keeps its place instead of shortening the list to five.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{6, 1, 6, 1}));
}

}  // namespace
}  // namespace zq
