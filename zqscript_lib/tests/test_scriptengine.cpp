// Tests of the engine object: built-in tables, reset and clear, parent chain, registration.

#include <gtest/gtest.h>

#include <string>

#include "zqscript_lib/compiler/scriptcompiler.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvardyn.h"

namespace zq {
namespace {

// Checks CScript from construction to teardown through its public tables of classes, commands,
// defines, lines and threads. Each test builds its own engine, whose constructor has already
// filled the class and command tables, so expected positions are mostly measured against a count
// or index taken beforehand. Later groups feed hand-built CScriptLine objects to the
// class-definition step, register methods on a type, and follow the current thread, which is
// static state shared by all engines. Row positions are part of the contract here: reordering the
// built-in registrations breaks several expectations.
TEST(ScriptEngine, DefaultsAtConstruction)
{
    CScript script(CScript::SF_VERBOSE);
    EXPECT_EQ(script.maxErrors, 30);
    EXPECT_FLOAT_EQ(script.timeBudgetMs, 2.0f);
    EXPECT_FLOAT_EQ(script.timeFactor, 1.0f);
    EXPECT_EQ(script.startLabel, -1);
    EXPECT_EQ(script.slotPeriodMs, 2000);
    EXPECT_EQ(script.slotCount, 8);
    EXPECT_EQ(script.scriptValue1, 3);
    EXPECT_EQ(script.scriptValue2, -1);
    // Exact equality: the constructor adds no flag bits of its own to those passed in.
    EXPECT_EQ(script.flags, CScript::SF_VERBOSE);
    EXPECT_EQ(script.openBlocks, 0);
    EXPECT_EQ(script.getParentScript(), nullptr);
}

// Pins the order of the built-in class rows as well as their names. Inserting a type in the middle
// shifts the index of every row after it.
TEST(ScriptEngine, BuiltInClassesInOrder)
{
    CScript script;
    std::string names;
    script.classes.appendNames(names);
    // The twelve basic types come first, then ten array types. block and dimarray have no array
    // counterpart in this list.
    EXPECT_EQ(names,
              "int\nbool\nblock\nfloat\nthread\nstring\npfc\nfile\nserialbuffer\ndimarray\nkeyvalue\ntimer\n"
              "array.int\narray.string\narray.bool\narray.float\narray.thread\narray.pfc\narray.file\n"
              "array.serialbuffer\narray.keyvalue\narray.timer\n");
    // The row is registered as "float", so finding it as "FLOAT" shows that class lookup ignores
    // case.
    const CScriptClassRow* floatRow = script.classes.getClass(script.classes.find("FLOAT"));
    ASSERT_NE(floatRow, nullptr);
    EXPECT_EQ(floatRow->classFlags, CScriptClassRow::CF_FLOAT);
    // bool has a row and a name of its own but creates its variables with the factory of int.
    EXPECT_EQ(script.classes.getClass(script.classes.find("bool"))->factory,
              script.classes.getClass(script.classes.find("int"))->factory);

    const int32_t arrayFloat = script.classes.find("array.float");
    EXPECT_TRUE(script.classes.isArrayClass(arrayFloat));
    EXPECT_EQ(script.classes.getElementClass(arrayFloat), script.classes.find("float"));
    // The element class is reached in two ways, by the array's row and by the name after "array.";
    // both must agree. A class that is not an array gives SCRIPT_NONE for the lookup by name.
    EXPECT_EQ(script.classes.getElementClassByName(arrayFloat), script.classes.find("float"));
    EXPECT_EQ(script.classes.findMember(arrayFloat, "SIZE"), 0);
    EXPECT_EQ(script.classes.getElementClassByName(script.classes.find("int")), SCRIPT_NONE);
    EXPECT_EQ(script.classes.find("nothing"), SCRIPT_NONE);
    // indexEnd() is one past the last valid index, so it yields null instead of a row.
    EXPECT_EQ(script.classes.getClass(script.classes.indexEnd()), nullptr);
}

TEST(ScriptEngine, BuiltInCommandsInOrder)
{
    CScript script;
    // The thread type's methods come first, then the generic array methods and the other types.
    EXPECT_EQ(script.commands.find("thread.setPriorityFactor"), 0);
    EXPECT_GT(script.commands.find("array.add"), script.commands.find("thread::isAlive"));
    EXPECT_LT(script.commands.find("array.add"), script.commands.find("pfc.call"));
    EXPECT_NE(script.commands.find("array.int.swap"), SCRIPT_NONE);
    EXPECT_NE(script.commands.find("ARRAY.TIMER.append"), SCRIPT_NONE);
    const int32_t find = script.commands.find("array.int.find");
    const int32_t pfunc = script.commands.find("pfunc");
    ASSERT_NE(find, SCRIPT_NONE);
    // The two find methods are adjacent rows, and the four global commands follow directly: pfunc
    // at find + 2, then print, dump and setMaxExecutionMs.
    EXPECT_EQ(script.commands.find("array.string.find"), find + 1);
    EXPECT_EQ(pfunc, find + 2);
    EXPECT_EQ(script.commands.find("print"), pfunc + 1);
    EXPECT_EQ(script.commands.find("dump"), pfunc + 2);
    EXPECT_EQ(script.commands.find("setMaxExecutionMs"), pfunc + 3);
    // With pfunc at row p the last command is p + 3, so a count of p + 4 proves that nothing is
    // registered after setMaxExecutionMs.
    EXPECT_EQ(script.commands.count(), pfunc + 4);
    for (const char* name : {"pfunc", "print", "dump", "setMaxExecutionMs"})
        EXPECT_FALSE(script.commands.isFloatResult(script.commands.find(name))) << name;

    EXPECT_STREQ(script.commands.getHelp(script.commands.find("print")), "(...)");
    EXPECT_STREQ(script.commands.getHelp(pfunc), "(@pfc())");
    EXPECT_STREQ(script.commands.getHelp(script.commands.find("dump")), "(&str)");
    EXPECT_STREQ(script.commands.getHelp(script.commands.find("setMaxExecutionMs")), "()");
    EXPECT_STREQ(script.commands.getHelp(script.commands.find("array.fill")), "([expression,...])");
    // A command without help text gives null, not an empty string, so callers have to test for it.
    EXPECT_EQ(script.commands.getHelp(script.commands.find("array.add")), nullptr);
}

// Separates the two ways of emptying an engine: reset() drops the script's own content and keeps
// the registered tables, while clear() empties those tables too.
TEST(ScriptEngine, ResetKeepsCommandsAndClassesClearDropsThem)
{
    CScript script;
    const int32_t commands = script.commands.count();
    const int32_t classes = script.classes.rowCount();
    // The same kind of entry goes into both tables, so the checks after reset() show the
    // difference: the predefine is found again among the defines, the plain define is gone.
    script.predefines.add("__MOD_SCRIPT__", "\"..\\mod.script\"", CScriptDefineRow::KIND_DEFINE);
    script.defines.add("local", "1", CScriptDefineRow::KIND_DEFINE);
    script.setDirectCode("print(1);");
    script.reset();
    EXPECT_EQ(script.commands.count(), commands);
    EXPECT_EQ(script.classes.rowCount(), classes);
    EXPECT_EQ(script.codeParts.size(), 0u);
    EXPECT_EQ(script.defines.find("local"), nullptr);
    // Asserted, not just expected, because the next check dereferences the result.
    ASSERT_NE(script.defines.find("__mod_script__"), nullptr);
    EXPECT_STREQ(script.defines.find("__MOD_SCRIPT__")->value.text(), "\"..\\mod.script\"");

    // After this even "int" and "print" are unregistered, unlike after reset().
    script.clear();
    EXPECT_EQ(script.commands.count(), 0);
    EXPECT_EQ(script.classes.rowCount(), 0);
}

TEST(ScriptEngine, ThreadValuesReachEveryThread)
{
    CScript script;
    CScriptThread* a = script.threads.create("a");
    // Called between the two creations on purpose: a must be updated although it already exists,
    // and b must pick the values up when it is created.
    script.setThreadValues(10, 300);
    CScriptThread* b = script.threads.create("b");
    EXPECT_EQ(a->scriptValue1, 10);
    EXPECT_EQ(a->scriptValue2, 300);
    EXPECT_EQ(b->scriptValue1, 10);
    EXPECT_EQ(b->scriptValue2, 300);
    EXPECT_GE(a->threadId, 10u);
    // Ids are handed out consecutively from 10 or higher, so 0 can stand for no thread.
    EXPECT_EQ(b->threadId, a->threadId + 1);
    EXPECT_EQ(script.threads.findById(b->threadId), b);
    EXPECT_EQ(script.threads.findById(0), nullptr);
}

// Checks how an engine linked to a parent numbers inherited rows. Classes use one rising range,
// with the parent's rows first and the child's after them; commands inherited from a parent get
// negative indexes counted back from its last row.
TEST(ScriptEngine, ParentChainNegativeIndexes)
{
    // Declared before child and grandchild, so it is destroyed after them and the thread they are
    // linked through outlives them.
    CScript parent;
    CScriptThread* parentMain = parent.threads.create("_mainThread");
    CScript child;
    const int32_t childOwnInt = child.classes.find("int");
    EXPECT_EQ(childOwnInt, 0);
    child.setParentThread(parentMain);
    EXPECT_EQ(child.getParentScript(), &parent);

    // Classes: the child's own built-in rows are dropped, the parent's serve instead.
    EXPECT_EQ(child.classes.getBase(), parent.classes.rowCount());
    EXPECT_EQ(child.classes.rowCount(), 0);
    EXPECT_EQ(child.classes.find("int"), parent.classes.find("int"));
    EXPECT_EQ(child.classes.getClass(child.classes.find("timer")), parent.classes.getClass(parent.classes.find("timer")));
    EXPECT_TRUE(child.addClass("childclass", nullptr, CScriptVarDyn::factory, 0));
    // The child's own rows start at its base, the parent's row count. With 22 parent rows the
    // first child class gets index 22.
    EXPECT_EQ(child.classes.find("childclass"), parent.classes.rowCount());
    // Refused although the child has no such row itself: a name the parent already serves, in any
    // case, counts as taken.
    EXPECT_FALSE(child.addClass("INT", nullptr, CScriptVarDyn::factory, 0));

    // Commands: the parent's last row is -1, its first -(count); own rows are refused.
    const int32_t parentCount = parent.commands.count();
    EXPECT_EQ(child.commands.count(), parentCount) << "the child's own constructor rows stay";
    CScript grandchild;
    CScriptThread* childMain = child.threads.create("_mainThread");
    grandchild.setParentThread(childMain);
    auto callback = [](CScriptVar*, CScript*, CScriptLine*, int16_t) { return true; };
    EXPECT_FALSE(grandchild.addCommand("newcommand", callback, false));
    // Linking leaves the constructor's command rows in place, and these would be found first under
    // their own indexes. Both tables are emptied so that the lookups below have to climb the
    // chain.
    grandchild.commands.clear();
    child.commands.clear();
    // Goes straight to the table's add(), which accepts the row although this engine has a parent;
    // addCommand() on the linked grandchild was refused above.
    EXPECT_TRUE(child.commands.add("childcmd", callback, false));
    EXPECT_EQ(grandchild.commands.find("childcmd"), -1);
    EXPECT_EQ(grandchild.commands.find("setMaxExecutionMs"), -1 - 1);
    // The negative range runs on through every ancestor: childcmd is -1, then the parent's rows
    // follow from last to first. With 100 parent commands, setMaxExecutionMs is -2 and the
    // parent's row 0 is -101; -102 is past the end and gives null.
    EXPECT_EQ(grandchild.commands.find("thread.setPriorityFactor"), -1 - parentCount);
    EXPECT_STREQ(grandchild.commands.getName(-1), "childcmd");
    EXPECT_STREQ(grandchild.commands.getName(-2), "setMaxExecutionMs");
    EXPECT_EQ(grandchild.commands.getCommand(-1 - parentCount - 1), nullptr);
    EXPECT_EQ(grandchild.commands.getCommand(0), nullptr);
    EXPECT_EQ(parent.commands.getCommand(parentCount), nullptr);
    EXPECT_EQ(parent.commands.getCommand(-1), nullptr) << "no parent, no negative rows";
}

// Adds a class and its array class as a script would, then checks that removing script classes
// brings the table back to its earlier size.
TEST(ScriptEngine, ScriptClassesAreRemovedFromTheEnd)
{
    CScript script;
    const int32_t rows = script.classes.rowCount();
    ASSERT_TRUE(script.addClass("point", nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT));
    // The two lists run in parallel: the name at position n has the class at position n, so w is
    // member 2 and a float.
    script.classes.getClass(script.classes.find("point"))
        ->ensureMembers()
        .fillDeclared({"x", "y", "w"}, {script.classes.find("int"), script.classes.find("int"),
                                         script.classes.find("float")});
    ASSERT_TRUE(script.addArrayClass(script.classes.find("point"), CScriptVarArray::factory));
    // The array row has to carry the script flag as well, since both rows must go for the count to
    // return to its starting value.
    script.classes.getClass(script.classes.find("array.point"))->classFlags |= CScriptClassRow::CF_SCRIPT;
    EXPECT_EQ(script.classes.find("point"), rows);
    EXPECT_EQ(script.classes.find("array.point"), rows + 1);
    EXPECT_EQ(script.classes.getMemberCount(rows), 3);
    EXPECT_EQ(script.classes.findMember(rows, "W"), 2);
    // Adding the array class also registers the array methods under the new type's name, so the
    // command table grows along with the class table.
    EXPECT_NE(script.commands.find("array.point.add"), SCRIPT_NONE);

    script.classes.removeScriptClasses();
    EXPECT_EQ(script.classes.rowCount(), rows);
    EXPECT_EQ(script.classes.find("point"), SCRIPT_NONE);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Builds one program line by hand, in place of the compiler. The line and its parameters are heap
// objects; the tests pass the line on to script.lines and do not delete it themselves.
CScriptLine* statement(int32_t code, std::initializer_list<CScriptParam*> params)
{
    auto* line = new CScriptLine();
    line->commandCode = code;
    for (CScriptParam* param : params)
        line->addParam(param);
    return line;
}

// Lays out a variable definition as type name, class index, then one parameter per variable. The
// index is looked up at once, so the type has to be registered before the call.
CScriptLine* varDef(CScript& script, const char* type, std::initializer_list<const char*> names)
{
    CScriptLine* line = statement(SSC_VARDEF, {new CScriptParamString(type, false),
                                               new CScriptParamValue(script.classes.find(type))});
    for (const char* name : names)
        line->addParam(new CScriptParamString(name, true));
    return line;
}

// Feeds the lines of a class block to scriptCompleteClassDefinition, which reads them back from
// script.lines and registers both the class and its array class.
TEST(ScriptClassDefinition, MembersComeFromTheClassBlock)
{
    CScript script;
    const int32_t builtins = script.classes.rowCount();
    script.lines.add(statement(SSC_CLASS, {new CScriptParamString("unit", false)}));
    script.lines.add(statement(SSC_BLOCKOPEN, {}));
    // The names keep their declaration marks here; the finished member names have lost the leading
    // & and the trailing [].
    script.lines.add(varDef(script, "int", {"hp", "&armour"}));
    script.lines.add(varDef(script, "array.float", {"speeds[]"}));
    // Called while the block is still open: the closing line has not been added yet, and the test
    // adds it by hand further down before starting another class.
    ASSERT_TRUE(scriptCompleteClassDefinition(&script));

    const int32_t unit = script.classes.find("unit");
    EXPECT_EQ(unit, builtins) << "after every built-in row";
    ASSERT_EQ(script.classes.getMemberCount(unit), 3);
    const CScriptClassMembers& members = *script.classes.getClass(unit)->members;
    EXPECT_STREQ(members.name(0), "hp");
    EXPECT_STREQ(members.name(1), "armour");
    EXPECT_STREQ(members.name(2), "speeds");
    EXPECT_EQ(members.memberClass(0), script.classes.find("int"));
    EXPECT_EQ(members.memberClass(2), script.classes.find("array.float"));
    EXPECT_EQ(script.classes.getClass(unit)->classFlags, CScriptClassRow::CF_SCRIPT);
    const int32_t units = script.classes.find("array.unit");
    EXPECT_EQ(units, builtins + 1);
    EXPECT_EQ(script.classes.getClass(units)->classFlags, CScriptClassRow::CF_ARRAY | CScriptClassRow::CF_SCRIPT);

    // Creating an instance shows that the members are usable, not just listed: member 2 is built
    // as a real array. The caller releases the instance.
    CScriptVar* instance = script.classes.createVar(unit, "u");
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->isDynamic());
    EXPECT_STREQ(instance->getTypeName(), "unit");
    EXPECT_TRUE(instance->getMemberVar(2)->isArray());
    instance->release();

    // A second class of the same name fails at its closing brace.
    script.lines.add(statement(SSC_BLOCKCLOSE, {}));
    // Differs from the first class in case alone, so the clash is found without regard to case.
    script.lines.add(statement(SSC_CLASS, {new CScriptParamString("UNIT", false)}));
    script.lines.add(statement(SSC_BLOCKOPEN, {}));
    EXPECT_FALSE(scriptCompleteClassDefinition(&script));

    script.classes.removeScriptClasses();
    EXPECT_EQ(script.classes.find("unit"), SCRIPT_NONE);
    EXPECT_EQ(script.classes.find("array.unit"), SCRIPT_NONE);
    EXPECT_EQ(script.classes.rowCount(), builtins);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Minimal command callback: agrees to be checked and to be run, and answers false to any other
// operation.
bool noop(CScriptVar*, CScript*, CScriptLine*, int16_t op)
{
    return op == SCRIPT_OP_CHECK || op == SCRIPT_OP_RUN;
}

// Registers a method through a prototype variable, whose type name becomes the prefix: "restart"
// on a timer is stored as "timer.restart".
TEST(ScriptRegistration, MethodsAreNamedAfterTheirType)
{
    CScript script;
    const int32_t before = script.commands.count();
    CScriptVar* prototype = script.classes.createVar(script.classes.find("timer"), "");
    ASSERT_TRUE(scriptAddMethod("restart", prototype, &script.commands, noop, true));
    EXPECT_FALSE(scriptAddMethod("RESTART", prototype, &script.commands, noop, false));
    prototype->release();
    // New commands are appended, so the first one added lands on the index that equalled the old
    // count.
    EXPECT_EQ(script.commands.find("Timer.Restart"), before);
    // The refused duplicate asked for a non-float result; the first registration must be left
    // unchanged by it.
    EXPECT_TRUE(script.commands.isFloatResult(before));
    EXPECT_EQ(script.commands.getCallbackByName("timer.restart"), &noop);
    EXPECT_EQ(script.commands.getCallbackByName("timer.none"), nullptr);
    EXPECT_EQ(script.commands.getHelp(before), nullptr) << "no help text";
    EXPECT_EQ(script.commands.getName(SCRIPT_NONE), nullptr);

    std::string names;
    script.commands.appendNames(names);
    // The thread type registers its methods first, then the untyped array methods follow.
    EXPECT_EQ(names.substr(0, names.find('\n')), "thread.setPriorityFactor");
    EXPECT_NE(names.find("\narray.add\n"), std::string::npos);
    // 32 is the length of the expected tail: 17 characters and a newline for the first name, 13
    // and a newline for the second. Renaming either command means changing this number.
    EXPECT_EQ(names.substr(names.size() - 32), "setMaxExecutionMs\ntimer.restart\n");
}

// relink() takes a stored class index together with the class name and returns the index that is
// right for the name now.
TEST(ScriptRegistration, RelinkFollowsTheClassName)
{
    CScript script;
    const int32_t timer = script.classes.find("timer");
    EXPECT_EQ(script.classes.relink(timer, "TIMER"), timer);
    // The row after timer is array.int, so the index and the name disagree; the name wins and the
    // timer row is returned.
    EXPECT_EQ(script.classes.relink(timer + 1, "timer"), timer);
    EXPECT_EQ(script.classes.relink(SCRIPT_NONE, "string"), script.classes.find("string"));
    // A valid index does not help when no class has the name: the result is SCRIPT_NONE, not the
    // stale row.
    EXPECT_EQ(script.classes.relink(timer, "gone"), SCRIPT_NONE);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Current-thread tracking works as a stack: pushCurrent() saves the present thread and
// popCurrent() restores it. Destroying threads must also clear them from both places, or a later
// pop would bring back a dangling pointer.
TEST(ScriptThreadCurrent, SavedThreadsAreRestoredAndForgottenWhenDestroyed)
{
    CScript script;
    CScriptThread* outer = script.threads.create("outer");
    CScriptThread* inner = script.threads.create("inner");
    CScriptThread::setCurrent(outer);
    CScriptThread::pushCurrent(inner);
    EXPECT_EQ(CScriptThread::current(), inner);
    CScriptThread::popCurrent();
    EXPECT_EQ(CScriptThread::current(), outer);

    CScriptThread::pushCurrent(inner);
    // Destroys inner while it is current and outer while it is saved, covering both places at
    // once.
    script.threads.clear();
    EXPECT_EQ(CScriptThread::current(), nullptr);
    CScriptThread::popCurrent();
    EXPECT_EQ(CScriptThread::current(), nullptr) << "the destroyed outer thread is not restored";
    // One pop more than there were pushes; it has to leave the current thread null. That also
    // leaves the static state empty for the tests that follow.
    CScriptThread::popCurrent();
    EXPECT_EQ(CScriptThread::current(), nullptr);
}

}  // namespace
}  // namespace zq
