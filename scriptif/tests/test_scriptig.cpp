// The game's script engines: classes, array classes, method groups and global functions in their
// order and with their result flags, the console commands, stand-ins, parent look-ups, and the
// registries of the script side (the thread-end listener, the illustration registry).
#include <gtest/gtest.h>

#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "scriptif/classes/gameillos.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/engines/gamescriptrows.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/objectclasses/scriptvarolss.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/scriptstandin.h"
#include "scriptif/tests/scriptrecorder.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace zq {
namespace {

// One engine of each class for the whole file (registration is what is tested, not state).
CScriptIG& loader()
{
    static CScriptIG engine;
    return engine;
}

// Built at the first call, like loader(). Tests that add commands or run scripts make an engine of
// their own, so the command counts of these two stay comparable.
CScriptDbgConsole& console()
{
    static CScriptDbgConsole engine;
    return engine;
}

TEST(ScriptIGRegistration, ClassesAndArrayClassesInTheirOrder)
{
    const CScriptClasses& classes = loader().classes;
    // Starting at -1 lets the first class sit at index 0. The same variable runs on into the array
    // loop, so the first array class must also come after the last plain class.
    int32_t previous = -1;
    for (int32_t i = 0; i < kGameClassCount; ++i) {
        const int32_t index = classes.find(gameClassName(i));
        ASSERT_NE(index, SCRIPT_NONE) << gameClassName(i);
        EXPECT_GT(index, previous) << gameClassName(i);
        previous = index;
    }
    for (int32_t i = 0; i < kGameArrayClassCount; ++i) {
        const int32_t index = classes.find(gameArrayClassName(i));
        ASSERT_NE(index, SCRIPT_NONE) << gameArrayClassName(i);
        EXPECT_TRUE(classes.isArrayClass(index)) << gameArrayClassName(i);
        EXPECT_GT(index, previous) << gameArrayClassName(i);
        previous = index;
    }
    EXPECT_STREQ(gameClassName(0), "object");
    EXPECT_STREQ(gameClassName(15), "clustersolver");
    EXPECT_STREQ(gameArrayClassName(0), "array.object");
    EXPECT_STREQ(gameArrayClassName(12), "array.displaymodes");
    // The find has to fail for these names: olss and clustersolver are plain classes without an
    // array form, and asking for one must not fall back to the plain class.
    for (const char* none : {"array.olss", "array.saveable", "array.clustersolver"})
        EXPECT_EQ(classes.find(none), SCRIPT_NONE) << none;
}

// Every row's registered position, flag and spelling.
void expectRowsInOrder(const CScript& script, std::span<const ScriptRowName> rows, const char* prefix)
{
    // Indexes have to rise but need not be adjacent, so other commands may stand between two rows.
    // The start value of -1 admits a first row at index 0.
    int32_t previous = -1;
    for (const ScriptRowName& row : rows) {
        const std::string name = std::string(prefix) + row.name;
        const int32_t index = script.commands.find(name.c_str());
        ASSERT_NE(index, SCRIPT_NONE) << name;
        // find() ignores case, so finding the row does not prove its spelling. Comparing the
        // stored name does.
        EXPECT_STREQ(script.commands.getName(index), name.c_str());
        EXPECT_EQ(script.commands.isFloatResult(index), row.floatResult) << name;
        // The strict comparison also catches a name listed twice: the second add is refused,
        // find() gives the earlier index again, and that is not above previous.
        EXPECT_GT(index, previous) << name << " comes after the row before it";
        previous = index;
    }
}

TEST(ScriptIGRegistration, GlobalRowsInTheirOrderWithTheirFloatFlags)
{
    ASSERT_EQ(int32_t(gameFunctionRows().size()), kGameFunctionRowCount);
    expectRowsInOrder(loader(), gameFunctionRows(), "");
    // The console engine carries the game rows too, so the same order and flags are checked there.
    expectRowsInOrder(console(), gameFunctionRows(), "");

    // A sample of the table's order and every float row.
    const auto rows = gameFunctionRows();
    EXPECT_STREQ(rows[0].name, "ssc::fadeoutall");
    EXPECT_STREQ(rows[134].name, "game::pause");
    EXPECT_STREQ(rows[140].name, "game::startMap");
    EXPECT_STREQ(rows[179].name, "game::addObject");
    EXPECT_STREQ(rows[344].name, "tdb_feed::getNextTip");
    // Rows added later go at the end: a compiled script keeps the numbers of the rows before them.
    EXPECT_STREQ(rows[345].name, "game::setInGameMenu");
    EXPECT_STREQ(rows[346].name, "game::stateHash");
    EXPECT_STREQ(rows[347].name, "game::getPlayerName");
    EXPECT_STREQ(rows[350].name, "game::setPlayerReady");
    // Collects the float rows in table order, each followed by a space, so one comparison shows a
    // flag that was added, lost or moved to another row.
    std::string floats;
    for (const ScriptRowName& row : rows) {
        if (row.floatResult)
            floats += std::string(row.name) + " ";
    }
    EXPECT_EQ(floats, "min max sqrt math::sqrt math::sin math::cos math::angle math::distance transfunc::get "
                      "sound::getVolSFX sound::getVolVoice sound::getVolMusic sound::getVolWarnings "
                      "game::getVolSFX game::getVolMusic game::getVolVoice weapon::getDamagePerSecond "
                      "mode::getSquadSuicideDps simBattle::getMaxDps idb::getFloat ");
}

TEST(ScriptIGRegistration, MethodGroupsFilterRecordsAndTheirPlaceBeforeTheGlobalRows)
{
    for (const ScriptMethodGroup& group : gameMethodGroups()) {
        // A group may have a null prefix, and building a std::string from null is undefined, so
        // such groups are passed over. Each call starts its own order check, which means this loop
        // proves the order inside a group but not between groups.
        if (group.prefix)
            expectRowsInOrder(loader(), group.rows, group.prefix);
    }
    const CScriptCommandSet& commands = loader().commands;
    const int32_t lastMethod = commands.find("clustersolver.getClusterRadius");
    const int32_t filter = commands.find("array.int.filterRecords");
    ASSERT_NE(filter, SCRIPT_NONE);
    EXPECT_GT(filter, lastMethod);
    // array.int.filterRecords sits alone between the methods and the global rows: the first global
    // row has exactly the next index. A command registered between them would shift all global
    // rows and break this line.
    EXPECT_EQ(commands.find("ssc::fadeoutall"), filter + 1);
    // An order between two groups, which the loop above cannot see because it checks every group
    // by itself.
    EXPECT_LT(commands.find("gfxengine::drawpuregfx"), commands.find("array.object.disambOpsIds"));
    EXPECT_TRUE(commands.isFloatResult(commands.find("vector2d.getLength")));
    EXPECT_TRUE(commands.isFloatResult(commands.find("array.object.cmdGroupGetEnergy")));
}

TEST(ScriptIGRegistration, NamesKeepTheirCaseAndTheFirstRegistrationWins)
{
    // A local engine, because this test tries to add a command and the shared ones must keep their
    // counts.
    CScriptIG script;
    EXPECT_STREQ(script.commands.getName(script.commands.find("pickobject::display")), "pickObject::display");
    EXPECT_STREQ(script.commands.getName(script.commands.find("UNITTYPE::GETSUPPLYPOINTS")),
                 "unittype::getSupplyPoints");
    const int32_t index = script.commands.find("game::pause");
    const ScriptCommandCallback first = script.commands.getCallback(index);
    const int32_t count = script.commands.count();
    // The name differs from game::pause in case alone, so it counts as a duplicate and add()
    // answers false. The count shows that nothing was appended, the callback that the first
    // function was not replaced by cmdRecord.
    EXPECT_FALSE(script.commands.add("GAME::Pause", cmdRecord, false));
    EXPECT_EQ(script.commands.count(), count);
    EXPECT_EQ(script.commands.getCallback(index), first);
}

TEST(ScriptIGRegistration, TheConsoleAddsItsCommandsAfterTheGameRows)
{
    ASSERT_EQ(int32_t(consoleCommandRows().size()), kConsoleCommandRowCount);
    expectRowsInOrder(console(), consoleCommandRows(), "");
    EXPECT_GT(console().commands.find("con_info"), console().commands.find("tdb_feed::getNextTip"));
    // An exact sum, not just a larger count: since add() refuses duplicates, a console command
    // that shared its name with a game row would leave the total one short.
    EXPECT_EQ(console().commands.count(), loader().commands.count() + kConsoleCommandRowCount);
    EXPECT_EQ(loader().commands.find("dbgsetvar"), SCRIPT_NONE) << "the loader has no console commands";
}

TEST(ScriptIGRegistration, ExistingFunctionsAreRegisteredInTheirRows)
{
    for (const char* name : {"game::startMap", "shortcut::getPressed", "shortcut::setDefaults", "guielem::showPanel",
                             "guielem::swapPanels", "price.set", "pt2d.distanceTo", "object.moduleBuildBuilding",
                             "array.object.sort", "olss.clear"}) {
        const int32_t index = loader().commands.find(name);
        ASSERT_NE(index, SCRIPT_NONE) << name;
        // Both checks are needed. The equality on its own would also hold if both sides were
        // scriptCmdNotBuiltYet, and this check on its own would accept a row wired to some other
        // row's function.
        EXPECT_NE(loader().commands.getCallback(index), scriptCmdNotBuiltYet) << name;
        EXPECT_EQ(loader().commands.getCallback(index), findGameScriptCallback(name)) << name;
    }
    EXPECT_EQ(console().commands.getCallback(console().commands.find("dbgsetvar")), findGameScriptCallback("dbgsetvar"));
    // The console's commands and the math and debug functions are built (the console has both).
    for (const char* name : {"con_info", "system", "cprint", "math::sin", "dbgAddLineObject", "transfunc::get"}) {
        const ScriptCommandCallback callback = console().commands.getCallback(console().commands.find(name));
        EXPECT_NE(callback, scriptCmdNotBuiltYet) << name;
        EXPECT_EQ(callback, findGameScriptCallback(name)) << name;
    }
}

TEST(ScriptIGRegistration, EveryRowHasItsFunction)
{
    // Goes by index and not by a list of names, so a newly registered row is covered without
    // touching this test. The console's list includes the game rows, which is why one engine is
    // enough.
    for (int32_t i = 0; i < console().commands.count(); ++i)
        EXPECT_NE(console().commands.getCallback(i), scriptCmdNotBuiltYet) << console().commands.getName(i);
}

// The stand-in a row without its function would get: it gives no help text and fails the line.
TEST(ScriptIGRegistration, TheStandInGivesNoHelpAndFailsWhenRun)
{
    CScriptIG script;
    // A known text is set first, so that the help call can be seen to leave it as it was. The call
    // still answers true: asking for help is not an error, running the command is.
    scriptSetHelpText("(previous)");
    CScriptLine helpLine;
    EXPECT_TRUE(scriptCmdNotBuiltYet(nullptr, &script, &helpLine, SCRIPT_OP_HELP));
    EXPECT_STREQ(scriptHelpText(), "(previous)");

    addRecordCommand(script);
    script.addCodePart("<direct>", "weapons::setParams(1, \"any\", 3, 4, 5);");
    ASSERT_TRUE(script.compile()) << script.getError();
    CScriptLine line;
    // The line is filled in by hand because no thread runs it here. Script and command code tell
    // which command was meant, and the error text expected below carries that command's name.
    line.script = &script;
    line.commandCode = script.commands.find("weapons::setParams");
    EXPECT_FALSE(scriptCmdNotBuiltYet(nullptr, &script, &line, SCRIPT_OP_RUN));
    EXPECT_STREQ(line.getError(), "weapons::setParams: not part of this build yet");
}

TEST(ScriptIGRegistration, StandInClassesHoldVariables)
{
    CScriptIG script;
    // The record is shared by the tests of this program, so it is emptied before each use.
    // Otherwise values from an earlier test would be compared too.
    scriptRecord().clear();
    // record(1) comes last, so finding the 1 proves that the script got past all three
    // declarations.
    ASSERT_TRUE(runScriptText(script, "olss list; session s; array.illo pictures; record(1);")) << script.getError();
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{1});
}

// A level script (a plain engine) reaches the game through its parent's running thread.
TEST(ScriptIGRegistration, ALevelScriptFindsTheGameInItsParent)
{
    CScriptDbgConsole parent;
    // The endless loop keeps the thread from ending, so runningThread is still set after the one
    // process() call and can serve as the level's parent.
    parent.setDirectCode("while (1) { thread::sleep (2000); } ");
    ASSERT_TRUE(parent.compile()) << parent.getError();
    ASSERT_TRUE(parent.start(nullptr));
    parent.process(10);
    ASSERT_NE(parent.runningThread, nullptr);

    CScript level;
    // Checked before the parent is set, so that the same look-up succeeding two lines later can
    // come from nothing but the parent.
    EXPECT_EQ(level.commands.find("game::pause"), SCRIPT_NONE);
    level.setParentThread(parent.runningThread);
    EXPECT_NE(level.commands.find("game::pause"), SCRIPT_NONE);
    EXPECT_NE(level.classes.find("price"), SCRIPT_NONE);

    scriptRecord().clear();
    // Added to the parent, not the level, and after the two were linked: the level's look-up goes
    // to the parent's current commands, not to a copy taken by setParentThread().
    parent.commands.add("record", cmdRecord, false);
    // Three values are recorded. p.fRed is 8, the fourth argument of set(). The distance comes
    // from a flag-0 row and is recorded as an integer. The vector's length is the square root of 9
    // + 16, a float 5.
    level.addCodePart("<direct>", "price p; p.set(5, 6, 7, 8); record(p.fRed); pt2d a; pt2d b; b.x = 3; b.y = 4;"
                                  "record(a.distanceTo(b)); vector2d v; v.x = 3; v.y = 4; record(v.getLength());");
    ASSERT_TRUE(level.compile()) << level.getError();
    EXPECT_NE(level.run(nullptr), SCRIPT_LINE_ERROR) << level.getError();
    // Has to stop the test on failure, since the lines below index into the record.
    ASSERT_EQ(scriptRecord().ints.size(), 3u);
    EXPECT_EQ(scriptRecord().ints[0], 8);
    EXPECT_FALSE(scriptRecord().isFloat[1]) << "a flag-0 row gives an integer";
    EXPECT_TRUE(scriptRecord().isFloat[2]) << "a flag-1 row gives a float";
    EXPECT_FLOAT_EQ(scriptRecord().floats[2], 5.0f);
}

// A world in which objects of one type can be created. The type's kColPartyList entry of 1 is what
// the partyList assertion in the first test relies on.
class ScriptThreadRelease : public test::ObjectWorldTest {
protected:
    static constexpr int16_t kUnit = 2;

    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(kUnit, 1, {100}).set(kUnit, kColPartyList, {1}).load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
    }

    _OBJECT* create() { return createMainObject(world(), 1, kUnit, 300, 300); }
};

TEST_F(ScriptThreadRelease, AnEndedThreadFreesTheObjectsItHeld)
{
    _OBJECT* held = create();
    _OBJECT* other = create();
    ASSERT_TRUE(held && other);
    ASSERT_TRUE(isInObjectPtrs(&world().partyList, held));
    // Two objects locked by different threads, so the test can tell freeing thread 7's objects
    // from freeing everything. A lock id of 0 means that no thread holds the object.
    held->lLockedForThreadId = 7;
    other->lLockedForThreadId = 8;

    CScript level;
    attachScriptEventListener(level);
    // The second call must change nothing: the listener is one shared object, and a double entry
    // would have it called twice for every event.
    attachScriptEventListener(level);
    EXPECT_EQ(level.listeners().size(), 1u) << "attached once";
    level.castToAll(7);
    EXPECT_EQ(held->lLockedForThreadId, 0);
    EXPECT_EQ(other->lLockedForThreadId, 8);
    // Called directly with event number 2 and the id of the thread that holds the other object.
    // The listener answers false and the lock stays, so the release depends on the kind of event
    // and not just on the id.
    EXPECT_FALSE(scriptEventListener().onEvent(2, 8, 0));
    EXPECT_EQ(other->lLockedForThreadId, 8);
}

// A thread that ends while it holds an object list's lock leaves every queue, so the threads that
// waited behind it get their turn.
TEST_F(ScriptThreadRelease, AnEndedThreadLeavesEveryObjectListQueue)
{
    // Held by pointer so that it can be destroyed in the middle of the test, while second lives
    // on.
    auto first = std::make_unique<CScriptVarOLSS>();
    CScriptVarOLSS second;
    // After these four calls first is queued as 7, 8 and second as 9, 7. Thread 7 thus holds one
    // list and waits for the other, and its end has to clear both places.
    ASSERT_TRUE(first->lock(7));
    EXPECT_FALSE(first->lock(8));
    EXPECT_TRUE(second.lock(9));
    EXPECT_FALSE(second.lock(7)) << "queued behind 9";
    // The number of live lists is counted across the program, so the test compares with the value
    // before and not with a fixed number.
    const int32_t before = CScriptThreadLockList::liveLists();
    {
        CScriptVarOLSS gone;
        EXPECT_EQ(CScriptThreadLockList::liveLists(), before + 1);
    }
    EXPECT_EQ(CScriptThreadLockList::liveLists(), before) << "a destroyed list leaves the registry";

    CScript level;
    attachScriptEventListener(level);
    level.castToAll(7);
    // With 7 gone the queue is just 8, now at its head. Asking again gives it the lock without
    // queueing it a second time, hence the count of 1.
    EXPECT_TRUE(first->lock(8)) << "the waiting thread holds the lock now";
    EXPECT_EQ(first->queued(), 1);
    EXPECT_EQ(second.queued(), 1) << "7 left the waiting places too";
    EXPECT_TRUE(second.holds(9));
    EXPECT_EQ(CScriptThreadLockList::dropThreadEverywhere(7), 0);
    // The registry has to forget a list when it is destroyed, or the next call would reach into
    // freed memory. The answer of 1 below comes from second, where 9 still stood.
    first.reset();
    EXPECT_EQ(CScriptThreadLockList::dropThreadEverywhere(9), 1) << "only live lists are asked";
}

TEST(GameIllos, RemovingAnUnknownIllustrationAnswersFalse)
{
    CGameIllos illos;
    CScriptVarPrice a;
    CScriptVarPrice b;
    CScriptVarPrice c;
    illos.add(&a);
    illos.add(&b);
    illos.add(&c);
    // The same variable may be added twice. The list is now a, b, c, a, and remove(&a) takes out
    // the first entry alone, leaving b, c, a.
    illos.add(&a);
    CScriptVarPrice unknown;
    EXPECT_FALSE(illos.remove(&unknown));
    EXPECT_EQ(illos.illos().size(), 4u);
    EXPECT_TRUE(illos.remove(&a));
    EXPECT_EQ(illos.illos(), (std::vector<CScriptVar*>{&b, &c, &a}));
    // The variables were declared after illos and so are destroyed before it. Clearing here leaves
    // it no pointers to them.
    illos.clear();
    EXPECT_TRUE(illos.illos().empty());
}

}  // namespace
}  // namespace zq
