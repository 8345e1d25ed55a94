// Tests of operands and command arguments.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarct.h"
#include "zqscript_lib/values/scriptvardyn.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// A script with the class "pt" {int x; float y; pt next... } and the layout
//   g (int), arr (array.int), pts (array.pt), p (pt), ___blockbegin, loc (string), f (float)
// both as a compile scope of placeholders and as a thread stack of real variables.
class ScriptParams : public ::testing::Test {
protected:
    // Builds the same layout twice. An operand compiled against the scope stores a position, and
    // that position is later used on the thread's variables, so both lists need the same order and
    // the same classes.
    void SetUp() override
    {
        CScriptClasses& classes = script.classes;
        // The order of registration matters: "pt" refers to "inner" by class index, and the array
        // class needs the index of "pt".
        ASSERT_TRUE(script.addClass("inner", nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT));
        classes.getClass(classes.find("inner"))->ensureMembers().fillDeclared({"v"}, {classes.find("int")});
        ASSERT_TRUE(script.addClass("pt", nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT));
        classes.getClass(classes.find("pt"))
            ->ensureMembers()
            .fillDeclared({"x", "y", "in", "list"}, {classes.find("int"), classes.find("float"), classes.find("inner"),
                                                     classes.find("array.int")});
        ASSERT_TRUE(script.addArrayClass(classes.find("pt"), CScriptVarArray::factory));

        for (const auto& [name, cls] : layout) {
            const int32_t index = classes.find(cls);
            // The placeholder carries only class information. Its last argument marks the block
            // entry, which separates top-level variables from locals.
            scope.add(name, new CScriptVarCT(classes.getClass(index), index, std::string(cls) == "block"), true);
        }
        script.compileVars = &scope;

        thread = script.threads.create("t");
        for (const auto& [name, cls] : layout) {
            CScriptVar* var = classes.createVar(classes.find(cls), name);
            // A failed assertion returns from SetUp here, before a null variable could be added.
            ASSERT_NE(var, nullptr) << name;
            thread->vars.add(name, var, true);
        }
    }
    void TearDown() override
    {
        // The current thread is static and outlives the fixture, so it must not keep pointing into
        // a script that is about to be destroyed.
        CScriptThread::setCurrent(nullptr);
        // The scope is destroyed before the script, so the script must let go of it first.
        script.compileVars = nullptr;
    }

    // Gives null when the text is not a reference. The operand holds no variable of its own: it
    // finds one through the current thread at each access, so one operand can be used on different
    // stack states.
    std::unique_ptr<CScriptParamVar> compile(const char* text)
    {
        auto param = std::make_unique<CScriptParamVar>();
        if (!param->compile(text, &scope, &script))
            return nullptr;
        return param;
    }
    // Looks a variable up by name, independently of the compiled operand under test. The name has
    // to be in the layout, as the result of the search is not checked.
    CScriptVar* real(const char* name) { return thread->vars.varAt(thread->vars.find(name, false)); }

    static constexpr std::pair<const char*, const char*> layout[] = {
        {"g", "int"}, {"arr", "array.int"}, {"pts", "array.pt"}, {"p", "pt"},
        {"___blockbegin", "block"}, {"loc", "string"}, {"f", "float"}};

    CScript script;
    // Declared after the script so that it is destroyed first: its placeholders were given class
    // pointers that belong to the script.
    CScriptVars scope;
    // Created through script.threads; the fixture only borrows it and never deletes it.
    CScriptThread* thread = nullptr;
};

TEST_F(ScriptParams, StackPositionsAreTopLevelOrDistanceFromTop)
{
    auto g = compile("g");
    auto loc = compile(" loc ");
    auto f = compile("F");
    ASSERT_TRUE(g && loc && f);
    // "g" comes before the block marker, so it is stored as TOP_LEVEL plus its index from the
    // bottom. "loc" is at index 5 of 0 to 6 and is stored as its distance from the top, 6 - 5 = 1.
    EXPECT_EQ(g->getStackPosition(), CScriptVars::TOP_LEVEL + 0);
    EXPECT_EQ(loc->getStackPosition(), 1);
    EXPECT_EQ(f->getStackPosition(), 0);
    EXPECT_FALSE(g->isFloat());
    EXPECT_TRUE(f->isFloat());
    EXPECT_FALSE(g->hasAccessPath());

    // Compiling needed only the scope; reading and writing values needs a current thread.
    CScriptThread::setCurrent(thread);
    EXPECT_TRUE(g->setValue(41));
    EXPECT_EQ(real("g")->getValue(), 41);
    EXPECT_TRUE(f->setFloatValue(1.5f));
    EXPECT_FLOAT_EQ(f->getFloatValue(), 1.5f);

    // A function frame pushed on top: locals move with the top, globals stay where they are.
    thread->vars.add("__funcblockbegin", script.classes.createVar(script.classes.find("block"), ""), true);
    // The new frame repeats the locals in the same order, so distances 1 and 0 now reach indexes 8
    // and 9. That is why "f" reads 0 and not the 1.5 still stored at index 6.
    thread->vars.add("loc", script.classes.createVar(script.classes.find("string"), "loc"), true);
    thread->vars.add("f", script.classes.createVar(script.classes.find("float"), "f"), true);
    EXPECT_EQ(g->getValue(), 41);
    EXPECT_FLOAT_EQ(f->getFloatValue(), 0.0f) << "the new frame's f";
    EXPECT_EQ(f->getVar(), thread->vars.varAt(thread->vars.count() - 1));
}

TEST_F(ScriptParams, AccessPathsThroughIndexesAndMembers)
{
    auto y = compile("pts[ 1 ].y");
    // The index is itself a variable and is read at each access, not when compiling. With g set to
    // 2 below, this operand means element 2.
    auto x = compile("pts[g].x");
    auto size = compile("arr.size");
    auto nested = compile("p.in.v");
    auto element = compile("p.list[0]");
    ASSERT_TRUE(y && x && size && nested && element);
    EXPECT_TRUE(y->isFloat());
    EXPECT_FALSE(x->isFloat());
    EXPECT_FALSE(size->isFloat());

    CScriptThread::setCurrent(thread);
    // Member 0 of an array is its size, so this gives "pts" the elements 0 to 2.
    real("pts")->setMemberValue(0, 3);
    real("arr")->setMemberValue(0, 2);
    EXPECT_EQ(size->getValue(), 2);
    EXPECT_TRUE(size->setValue(5));
    EXPECT_EQ(real("arr")->getMemberValue(0), 5);
    EXPECT_EQ(size->getVar(), real("arr")) << "a native member's variable is its holder";

    EXPECT_TRUE(y->setFloatValue(2.5f));
    // Members are numbered in the order of declaration: x is 0, y is 1, in is 2 and list is 3. The
    // real variables are checked by these numbers.
    EXPECT_FLOAT_EQ(real("pts")->getArrayElement(1)->getMemberVar(1)->getFloatValue(), 2.5f);
    real("g")->setValue(2);
    EXPECT_TRUE(x->setValue(9));
    EXPECT_EQ(real("pts")->getArrayElement(2)->getMemberValue(0), 9);

    EXPECT_TRUE(nested->setValue(4));
    EXPECT_EQ(real("p")->getMemberVar(2)->getMemberValue(0), 4);
    // The list needs a size of 1 before index 0 names an element.
    real("p")->getMemberVar(3)->setMemberValue(0, 1);
    EXPECT_TRUE(element->setValue(6));
    EXPECT_EQ(real("p")->getMemberVar(3)->getArrayElement(0)->getValue(), 6);
}

TEST_F(ScriptParams, TextsThatAreNoReference)
{
    // A text must be a reference from start to end. "g+1" and "pts[1]x" begin with a valid one,
    // but accepting just that part would silently lose the rest. Indexing a variable that is no
    // array and going on past a native member such as "size" fail as well.
    for (const char* text : {"nothing", "g[1]", "pts[1].z", "arr.size.x", "arr.size[0]", "g+1", "f(1)", "pts[1",
                             "pts[1]x", "pts[1][2]", "1g", "", "p..x", "\"g\"", "pts]1[", "pts[1]]", "pts.",
                             ".g", "g\t+1", "pts[1]x.y"})
        EXPECT_EQ(compile(text), nullptr) << text;
}

TEST_F(ScriptParams, OutOfBoundsIndexRaises)
{
    // Index 10 compiles although the array will hold 3 elements, because the size is known only at
    // run time.
    auto x = compile("pts[10].x");
    ASSERT_TRUE(x);
    CScriptThread::setCurrent(thread);
    real("pts")->setMemberValue(0, 3);
    // Between tryOpen and tryClose the error arrives as a C++ exception; after the bracket is
    // closed the same read returns a value.
    _exception::tryOpen();
    try {
        x->getValue();
        ADD_FAILURE() << "no error raised";
    } catch (const _exception& e) {
        EXPECT_STREQ(e.text(), "accessing out-of-bounds element: 10");
    }
    // Placed after the catch so that the bracket is closed whether or not the read raised.
    _exception::tryClose();
    EXPECT_EQ(x->getValue(), 0) << "outside a try bracket the read gives 0";
}

TEST_F(ScriptParams, ClassOfReferenceAndTypeWords)
{
    auto arr = compile("arr");
    auto element = compile("arr[0]");
    auto size = compile("arr.size");
    auto loc = compile("loc");
    auto y = compile("pts[0].y");
    CScriptParamString literal("text", true);
    CScriptParamValue number(5);
    CScriptParamValue half(0.5f);
    ASSERT_TRUE(arr && element && size && loc && y);
    CScriptClasses* classes = &script.classes;

    // The operands are borrowed, so they must outlive the table.
    struct Case {
        CScriptParam* param;
        const char* word;
        bool expected;
    };
    // A word ending in "&" asks for a variable, which rules out literals. "|" separates
    // alternatives, of which one match is enough: y is a float and passes "float&|int" by the
    // first. "int" needs an int variable, so the literal 5 fails it but passes "value|int". Case
    // is ignored for "ARRAY.INT" but not for "ARRAY.INT&". An empty or blank word matches nothing.
    const Case cases[] = {
        {arr.get(), "array.int", true},   {arr.get(), "array.int&", true}, {arr.get(), "ARRAY.INT", true},
        {arr.get(), "ARRAY.INT&", false}, {element.get(), "int", true},    {element.get(), "value&", true},
        {size.get(), "value", true},      {size.get(), "int", false},      {loc.get(), "string&", true},
        {loc.get(), "string", true},      {&literal, "string", true},      {&literal, "string&", false},
        {&literal, "value", false},       {&number, "value", true},        {&number, "int", false},
        {y.get(), "float&|int", true},    {y.get(), "value&", true},       {&number, "value|int", true},
        {&number, "", false},             {&number, " ", false},
        // A float parameter takes any number: literals, int variables; no text, array or native member.
        {&number, "float", true},         {&half, "FLOAT", true},          {element.get(), "float", true},
        {&literal, "float", false},       {arr.get(), "float", false},     {size.get(), "float", false},
        {&half, "float&", false},         {&half, "int", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptParamMatchesType(c.param, &scope, classes, c.word), c.expected)
            << c.param->getTypeName() << " / " << c.word;
}

TEST_F(ScriptParams, CheckParamsMessages)
{
    CScriptLine call;
    auto* three = new CScriptParamValue(3);
    // The source text is what error messages quote, see '3' below.
    three->setSourceText("3");
    call.addParam(three);
    call.addParam(new CScriptParamString("s", true));
    EXPECT_TRUE(scriptCheckParams("*,string", &call, 2, &script.classes, &scope));
    EXPECT_TRUE(scriptCheckParams("*", &call, 2, &script.classes, &scope)) << "only words that exist are checked";
    // Parameter 0 is also no string, yet the message is about the count: the number of parameters
    // is checked before their types.
    EXPECT_FALSE(scriptCheckParams("string,*", &call, 3, &script.classes, &scope));
    EXPECT_STREQ(call.getError(), "3 parameters expected...");

    auto var = compile("g");
    // The call takes over the operand, hence release().
    call.addParam(var.release());
    // Parameters are numbered from 0 in the message, so number 2 is the third one, the int
    // variable "g".
    EXPECT_FALSE(scriptCheckParams("*,*,string&", &call, 3, &script.classes, &scope));
    EXPECT_STREQ(call.getError(), "Wrong type for parameter 2:'g', expected 'string&'...");
    // Without a scope the same words pass, although "g" is still no string.
    EXPECT_TRUE(scriptCheckParams("*,*,string&", &call, 3, &script.classes, nullptr)) << "outside a compile";
    EXPECT_FALSE(scriptCheckParams("string", &call, 3, &script.classes, &scope));
    EXPECT_STREQ(call.getError(), "Wrong type for parameter 0:'3', expected 'string'...");
    CScriptLine unnamed;
    unnamed.addParam(new CScriptParamValue(1.5f));
    EXPECT_FALSE(scriptCheckParams("pfc", &unnamed, 1, &script.classes, &scope));
    EXPECT_STREQ(unnamed.getError(), "Wrong type for parameter 0:'value', expected 'pfc'...")
        << "an operand without source text is named by its kind";
}

TEST_F(ScriptParams, CommandCallByTheProtocol)
{
    // A native command registered by name, checked (op 1) and run (op 2) on a receiver.
    static int runs;
    // The counter is static so that the callback needs no capture and can be passed as a plain
    // function. It is set back here because it keeps its value if the test is repeated in one
    // process.
    runs = 0;
    auto callback = [](CScriptVar* receiver, CScript* owner, CScriptLine* call, int16_t op) -> bool {
        switch (op) {
        case SCRIPT_OP_HELP:
            scriptSetHelpText("(iValue)");
            return true;
        case SCRIPT_OP_CHECK:
            // Checking looks only at the operands in the call. It must not touch the receiver,
            // which is null at that point.
            return scriptCheckParams("value", call, 1, &owner->classes, owner->compileVars);
        case SCRIPT_OP_RUN:
            ++runs;
            if (!receiver) {
                call->setError("no receiver");
                return false;
            }
            // The return value only says whether the command succeeded; the number itself travels
            // back through the call.
            call->setResult(receiver->getValue() + call->getParam(0)->getValue());
            return true;
        default:
            return false;
        }
    };
    ASSERT_TRUE(script.addCommand("int.plus", callback, false));
    // Command names ignore case, so this is a duplicate and is refused.
    EXPECT_FALSE(script.addCommand("INT.Plus", callback, false));
    EXPECT_STREQ(script.commands.getHelp(script.commands.find("int.plus")), "(iValue)");

    CScriptParamScriptLine line;
    // The line is filled in by hand with what it needs to run: command, script, receiver and
    // parameters.
    line.commandCode = script.commands.find("int.plus");
    line.script = &script;
    auto receiver = compile("g");
    line.receiver = receiver.release();
    line.addParam(new CScriptParamValue(5));
    ASSERT_TRUE(callback(nullptr, &script, &line, SCRIPT_OP_CHECK));
    line.flags |= CScriptLine::LF_COMPILED;

    CScriptThread::setCurrent(thread);
    real("g")->setValue(10);
    // The receiver's 10 plus the parameter 5 gives 15. The second read returns the stored result
    // without running the command.
    EXPECT_EQ(line.getValue(), 15);
    EXPECT_EQ(line.getValue(), 15);
    EXPECT_EQ(runs, 1) << "the value is cached until the operand is reset";
    // Without the reset the new value of "g" would not be seen and the line would still give 15.
    // Afterwards 1 + 5 = 6.
    line.reset();
    real("g")->setValue(1);
    EXPECT_EQ(line.getValue(), 6);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(callback(nullptr, &script, &line, 7), false);
}

TEST_F(ScriptParams, StringOperandEscapes)
{
    // With true, the escapes in the text are replaced. The pair of backslashes becomes one, so the
    // "n" after it stays a letter and does not become a second line break.
    CScriptParamString quoted("say \\\"hi\\\"\\n\\\\n", true);
    EXPECT_STREQ(quoted.getText(), "say \"hi\"\n\\n");
    CScriptParamString raw("a\\nb", false);
    EXPECT_STREQ(raw.getText(), "a\\nb");
    // Character 255 is turned into a blank: 'a', 255, 'b' reads as "a b". The cast is needed where
    // char is signed.
    const char blank[] = {'a', static_cast<char>(255), 'b', 0};
    CScriptParamString restored(blank, true);
    EXPECT_STREQ(restored.getText(), "a b");
    const char* text = nullptr;
    ASSERT_TRUE(scriptTextOfValue(quoted.getValue(), &text));
    // The operand's value leads back to the same buffer, not to a copy, so the text is only good
    // as long as the operand lives.
    EXPECT_EQ(text, quoted.getText());
    EXPECT_FALSE(quoted.setValue(1));
}

TEST_F(ScriptParams, PrintFormats)
{
    CScriptLine call;
    // This operand keeps its backslash and "n" as two characters; it is the print command that
    // turns them into a line break.
    call.addParam(new CScriptParamString("a\\nb ", false));
    call.addParam(new CScriptParamValue(2));
    call.addParam(new CScriptParamValue(1.5f));
    auto loc = compile("loc");
    call.addParam(loc.release());
    CScriptThread::setCurrent(thread);
    // The text of a variable also holds a raw escape here, which print expands in the same way.
    static_cast<CScriptVarString*>(real("loc"))->setText("x\\ry");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(scriptCmdPrint(nullptr, &script, &call, SCRIPT_OP_RUN));
    // The blank before 2 belongs to the first text. Each of the two numbers is followed by a
    // blank, and the float has three decimals.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a\nb 2 1.500 x\ry");
    EXPECT_EQ(call.getResult(), 4);
}

TEST_F(ScriptParams, PfuncNeedsAFunctionCall)
{
    CScriptLine call;
    auto* commandCall = new CScriptParamPFC();
    // The operand has the right kind, but it calls the command "print" and not a script function,
    // so the check refuses it.
    commandCall->commandCode = script.commands.find("print");
    call.addParam(commandCall);
    EXPECT_FALSE(scriptCmdPfunc(nullptr, &script, &call, SCRIPT_OP_CHECK));
    EXPECT_STREQ(call.getError(), "pfunc expects a call to a function as parameter...");
    // Only the command code changes, and that alone makes the same operand acceptable.
    commandCall->commandCode = SSC_CALLFUNCTIONPROTOTYPE;
    EXPECT_TRUE(scriptCmdPfunc(nullptr, &script, &call, SCRIPT_OP_CHECK));

    CScriptLine notPfc;
    notPfc.addParam(new CScriptParamValue(3));
    EXPECT_FALSE(scriptCmdPfunc(nullptr, &script, &notPfc, SCRIPT_OP_CHECK));

    // Running needs a current thread, so this has to come before setCurrent.
    EXPECT_FALSE(scriptCmdPfunc(nullptr, &script, &call, SCRIPT_OP_RUN)) << "no thread runs";
    CScriptThread::setCurrent(thread);
    // The result of pfunc is taken from the line index of the thread, so a recognizable number is
    // put there.
    thread->lineIndex = 42;
    ASSERT_TRUE(scriptCmdPfunc(nullptr, &script, &call, SCRIPT_OP_RUN));
    EXPECT_EQ(call.getResult(), 42);
}

// The application's side of channel 0: a dump request writes into the text it is handed.
float g_requestedBudget = 0.0f;

// Reads the command number first and then the data that belongs to it, a handle for 51 and a float
// for 50. The reads must follow the order and types in which the script commands write them.
int32_t gameControl(int32_t, _datastream& payload, void*)
{
    int32_t command = 0;
    payload >> command;
    if (command == 51) {
        uint32_t handle = 0;
        payload >> handle;
        // The text comes as a handle, not as a pointer. The lookup asks for a string, and the
        // result is tested before it is written to.
        auto* text = static_cast<_string*>(scriptHandles().find(handle, SHK_STRING));
        if (text)
            *text = "dumped state";
        return 1;
    }
    if (command == 50)
        payload >> g_requestedBudget;
    return 1;
}

TEST_F(ScriptParams, DumpAndBudgetRequestsGoThroughTheBus)
{
    _message& bus = _message::getInstance();
    // The bus is shared by the whole process, so this listener has to be removed again at the end
    // of the test.
    bus.addListener(0, gameControl);
    auto loc = compile("loc");
    ASSERT_TRUE(loc);
    CScriptLine dumpCall;
    dumpCall.addParam(loc.release());
    ASSERT_TRUE(scriptCmdDump(nullptr, &script, &dumpCall, SCRIPT_OP_CHECK));

    CScriptLine budgetCall;
    budgetCall.addParam(new CScriptParamValue(100.0f));
    ASSERT_TRUE(scriptCmdSetMaxExecutionMs(nullptr, &script, &budgetCall, SCRIPT_OP_CHECK));

    CScriptThread::setCurrent(thread);
    ASSERT_TRUE(scriptCmdDump(nullptr, &script, &dumpCall, SCRIPT_OP_RUN));
    // The text is there as soon as the command returns, so the dump request is delivered during
    // the call and does not wait in the queue.
    EXPECT_STREQ(static_cast<CScriptVarString*>(real("loc"))->getText(), "dumped state");

    g_requestedBudget = 0.0f;
    ASSERT_TRUE(scriptCmdSetMaxExecutionMs(nullptr, &script, &budgetCall, SCRIPT_OP_RUN));
    EXPECT_EQ(g_requestedBudget, 0.0f) << "posted, not sent";
    // The budget request waits until channel 0 is dispatched; only then does the listener store
    // the 100.
    EXPECT_TRUE(bus.dispatchOne(0));
    EXPECT_FLOAT_EQ(g_requestedBudget, 100.0f);
    bus.removeListener(0, gameControl, nullptr);

    CScriptLine wrong;
    wrong.addParam(new CScriptParamValue(1));
    // A dump needs a string variable to write into, so a number is refused at the check.
    EXPECT_FALSE(scriptCmdDump(nullptr, &script, &wrong, SCRIPT_OP_CHECK));
    // 9 is none of the known operations, and the command answers it with false.
    EXPECT_FALSE(scriptCmdSetMaxExecutionMs(nullptr, &script, &dumpCall, 9));
}

}  // namespace
}  // namespace zq
