// Tests of expressions.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarct.h"
#include "zqscript_lib/values/scriptvardimarray.h"
#include "zqscript_lib/values/scriptvarkeyvalue.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// Top-level variables i, j, k (int), f, g (float), s (string), ar (int array), vr (float array),
// kv (key/value store), da (dim array), both as a compile scope of
// placeholders and as the current thread's stack of real variables.
class ScriptExpressions : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScriptClasses& classes = script.classes;
        thread = script.threads.create("t");
        for (const auto& [name, cls] : layout) {
            const int32_t index = classes.find(cls);
            scope.add(name, new CScriptVarCT(classes.getClass(index), index, false), true);
            thread->vars.add(name, classes.createVar(index, name), true);
        }
        script.compileVars = &scope;
    }
    void TearDown() override
    {
        CScriptExpressionProgram::setTypedForms(true);
        CScriptThread::setCurrent(nullptr);
        script.compileVars = nullptr;
    }

    std::unique_ptr<CScriptParamExpression> compile(const char* text)
    {
        return std::unique_ptr<CScriptParamExpression>(CScriptParamExpression::compile(text, &script, &scope));
    }
    // Compiles and evaluates as the line executor does: float or integer by the result type.
    float evaluate(const char* text)
    {
        auto expression = compile(text);
        EXPECT_TRUE(expression->isCompiled()) << text << ": " << expression->getError();
        if (!expression->isCompiled())
            return -12345.0f;
        CScriptThread::setCurrent(thread);
        const float value = expression->isFloat() ? expression->getFloatValue()
                                                  : static_cast<float>(expression->getValue());
        CScriptThread::setCurrent(nullptr);
        return value;
    }
    CScriptVar* var(const char* name) { return thread->vars.varAt(thread->vars.find(name, false)); }

    static constexpr std::pair<const char*, const char*> layout[] = {
        {"i", "int"}, {"j", "int"}, {"k", "int"}, {"f", "float"}, {"g", "float"}, {"s", "string"},
        {"ar", "array.int"}, {"vr", "array.float"}, {"kv", "keyvalue"}, {"da", "dimarray"}};

    CScript script;
    CScriptVars scope;
    CScriptThread* thread = nullptr;
};

TEST_F(ScriptExpressions, OperatorsPrecedenceAndOrder)
{
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1 + 2 * 3", 7},          {"1 & 3 * 2", 2},          {"10 - 4 - 3", 3},
        {"2 * 3 + 4 * 5", 26},     {"7 / 2", 3},              {"-7 % 3", -1},
        {"-(2 + 3) * 2", -10},     {"5 *- 2", -10},           {"7 /- 2", -3},
        {"7 %- 3", 1},             {"!!5", 5},                {"!0", 1},
        {"!(3 - 3)", 1},           {"~0", -1},                {"2 .. (1, 2, 3)", 1},
        {"4 .. (1, 2, 3)", 0},     {"(9, 2, 3)", 9},          {"1 < 2 && 3 > 2", 1},
        {"1 == 2 || 0", 0},        {"3 >= 3", 1},             {"2 <= 1", 0},
        {"1 != 2", 1},             {"0x1F", 31},              {"0XfF + 1", 256},
        {"1.5 + 1", 2.5f},         {"7.0 / 2", 3.5f},         {"1.5 * 2 == 3", 1},
        {"6 | 1 & 3", 3},          {"((1 + 2)) * (3)", 9},    {"2.5 & 3", 2},
        {"1.0 .. (3, 1, 2)", 1},   {"7.5 % 2", 1.5f},         {"7.5 %- 2", -1.5f},
        {"7.0 *- 2", -14.0f},      {"1 --1", 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(evaluate(c.text), c.value) << c.text;
}

TEST_F(ScriptExpressions, AssignmentsWriteTheFirstOperand)
{
    var("j")->setValue(5);
    var("k")->setValue(9);
    EXPECT_EQ(evaluate("i = j = k"), 9);
    EXPECT_EQ(var("i")->getValue(), 9);
    EXPECT_EQ(var("j")->getValue(), 5);

    evaluate("i = 7 / 2");
    EXPECT_EQ(var("i")->getValue(), 3);
    evaluate("f = 7 / 2");
    EXPECT_FLOAT_EQ(var("f")->getFloatValue(), 3.5f);

    evaluate("i = 5, i += 2, i *= 3, i -= 1");
    EXPECT_EQ(var("i")->getValue(), 20);
    evaluate("i /= 3, i %= 4");
    EXPECT_EQ(var("i")->getValue(), 2);
    evaluate("i |= 8, i &= 10, i ^= 3");
    EXPECT_EQ(var("i")->getValue(), 9);
    evaluate("i++");
    EXPECT_EQ(var("i")->getValue(), 10);
    evaluate("i--");
    evaluate("i--1");
    EXPECT_EQ(var("i")->getValue(), 8);

    // A remainder assignment to a float takes the variable's integer part.
    evaluate("f = 7.75, f %= 2");
    EXPECT_FLOAT_EQ(var("f")->getFloatValue(), 1.0f);
    evaluate("g = 1.5, g++, g *= 2");
    EXPECT_FLOAT_EQ(var("g")->getFloatValue(), 5.0f);
    // An int assigned a float expression is truncated.
    evaluate("i = 2.9 * 2");
    EXPECT_EQ(var("i")->getValue(), 5);
}

TEST_F(ScriptExpressions, StringsJoinAndAssign)
{
    evaluate("s = \"ab\" \"c d\"\"e\"");
    EXPECT_STREQ(static_cast<CScriptVarString*>(var("s"))->getText(), "abc de");
    evaluate("s = \"say \\\"hi\\\"\"");
    EXPECT_STREQ(static_cast<CScriptVarString*>(var("s"))->getText(), "say \"hi\"");
}

TEST_F(ScriptExpressions, ReferenceAssignmentMakesTheLeftAReference)
{
    var("j")->setValue(4);
    evaluate("i -> j");
    ASSERT_TRUE(var("i")->isReference());
    var("j")->setValue(11);
    EXPECT_EQ(var("i")->getValue(), 11);

    // A reference made in the middle of an expression replaces the variable the expression has
    // already read: what follows reads and writes the reference.
    var("k")->setValue(9);
    EXPECT_EQ(evaluate("i = j + (i -> k) + i"), 29.0f);
    EXPECT_EQ(var("k")->getValue(), 29);

    _exception::tryOpen();
    EXPECT_THROW(evaluate("i -> 5"), _exception);
    _exception::tryClose();
}

TEST_F(ScriptExpressions, DivisionByZeroRaisesAndGivesZero)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {{"i = 10 / 0", "integer divide by zero..."},
                          {"i = 10 % (1 - 1)", "integer divide by zero..."},
                          {"f = 1.5 / 0", "float divide by zero..."},
                          {"i /= 0", "integer divide by zero..."}};
    for (const Case& c : cases) {
        auto expression = compile(c.text);
        ASSERT_TRUE(expression->isCompiled()) << c.text;
        CScriptThread::setCurrent(thread);
        _exception::tryOpen();
        std::string message;
        try {
            expression->isFloat() ? expression->getFloatValue() : static_cast<float>(expression->getValue());
        } catch (const _exception& e) {
            message = e.text();
        }
        _exception::tryClose();
        CScriptThread::setCurrent(nullptr);
        EXPECT_EQ(message, c.message) << c.text;
        // Outside a try bracket the evaluation gives 0.
        auto again = compile(c.text);
        CScriptThread::setCurrent(thread);
        EXPECT_EQ(again->isFloat() ? again->getFloatValue() : static_cast<float>(again->getValue()), 0.0f) << c.text;
        CScriptThread::setCurrent(nullptr);
    }
    EXPECT_EQ(evaluate("(0 - 2147483647 - 1) / (0 - 1)"), static_cast<float>(INT_MIN));
    EXPECT_EQ(evaluate("(0 - 2147483647 - 1) % (0 - 1)"), 0);
}

// Outside a try bracket an error ends only the expression it happens in: that one gives 0 (and
// keeps no value), the expressions around it go on.
TEST_F(ScriptExpressions, AnErrorInANestedExpressionGivesItZeroAndTheRestGoesOn)
{
    EXPECT_EQ(evaluate("i = 5 + (10 / 0) * 2 + 1"), 6.0f);
    EXPECT_EQ(var("i")->getValue(), 6);
    EXPECT_EQ(evaluate("f = 2.5 + (1.5 / 0) * 2"), 2.5f);
    EXPECT_EQ(var("f")->getFloatValue(), 2.5f);
    EXPECT_EQ(evaluate("j = 3 + (7 % (2 - 2) + 4)"), 7.0f);
}

// An expression runs again after its line resets it, with the values its variables have then;
// until then it keeps its value.
TEST_F(ScriptExpressions, AnExpressionKeepsItsValueUntilResetThenRunsAgain)
{
    auto expression = compile("j = i * 2 + (i - 1) * (f + 0.5)");
    ASSERT_TRUE(expression->isCompiled());
    CScriptThread::setCurrent(thread);
    var("i")->setValue(3);
    var("f")->setFloatValue(1.5f);
    EXPECT_EQ(expression->getValue(), 10);
    var("i")->setValue(5);
    EXPECT_EQ(expression->getValue(), 10);
    expression->reset();
    EXPECT_EQ(expression->getValue(), 18);
    EXPECT_EQ(var("j")->getValue(), 18);
    CScriptThread::setCurrent(nullptr);
}

// A program that reads top-level variables keeps them from one run to the next; every change of
// the stack's top level between two runs is seen by the next one, as a fresh read would see it.
TEST_F(ScriptExpressions, TopLevelVariablesKeptAcrossRunsFollowTheStack)
{
    auto sum = compile("j = j + i * 2");
    auto below = compile("j < 100");
    auto step = compile("j++");
    ASSERT_TRUE(sum->isCompiled() && below->isCompiled() && step->isCompiled());
    auto run = [&](CScriptParamExpression& expression) {
        expression.reset();
        return expression.getValue();
    };
    CScriptThread::setCurrent(thread);
    var("i")->setValue(3);
    var("j")->setValue(1);
    EXPECT_EQ(run(*sum), 7);
    EXPECT_EQ(run(*sum), 13);
    EXPECT_EQ(run(*step), 14);
    EXPECT_EQ(run(*below), 1);

    // A reference made between two runs: the next run reads and writes its target.
    var("k")->setValue(50);
    evaluate("j -> k");
    ASSERT_TRUE(var("j")->isReference());
    CScriptThread::setCurrent(thread);
    EXPECT_EQ(run(*sum), 56);
    EXPECT_EQ(run(*step), 57);
    EXPECT_EQ(var("k")->getValue(), 57);
    EXPECT_EQ(run(*below), 1);

    // A variable replaced in its entry.
    CScriptVars& stack = thread->vars;
    CScriptVar* fresh = script.classes.createVar(script.classes.find("int"), "j");
    fresh->setValue(200);
    ASSERT_TRUE(stack.replaceAt(stack.find("j", false), fresh));
    EXPECT_EQ(run(*below), 0);
    EXPECT_EQ(run(*sum), 206);
    EXPECT_EQ(var("k")->getValue(), 57);

    // An entry below removed: the positions the expressions read now hold the next variables
    // (j's position holds k, i's holds j).
    ASSERT_TRUE(stack.removeAt(stack.find("i", false)));
    var("k")->setValue(5);
    EXPECT_EQ(run(*sum), 5 + 206 * 2);
    EXPECT_EQ(var("k")->getValue(), 417);
    EXPECT_EQ(run(*step), 418);

    // Entries and blocks above the top level leave the kept variables as they are.
    stack.pushMarker(SCRIPT_BLOCK_NAME, new CScriptVarBlock());
    stack.add("local", script.classes.createVar(script.classes.find("int"), "local"), true);
    EXPECT_EQ(run(*step), 419);
    stack.popBlock();
    EXPECT_EQ(run(*step), 420);

    // Another thread's stack of the same layout: its own variables, and back again.
    CScriptThread* other = script.threads.create("u");
    for (const auto& [name, cls] : layout) {
        if (strcmp(name, "i") != 0)
            other->vars.add(name, script.classes.createVar(script.classes.find(cls), name), true);
    }
    CScriptThread::setCurrent(other);
    EXPECT_EQ(run(*step), 1);
    EXPECT_EQ(other->vars.varAt(other->vars.find("k", false))->getValue(), 1);
    CScriptThread::setCurrent(thread);
    EXPECT_EQ(run(*step), 421);

    // The stack emptied and filled anew.
    stack.clear();
    for (const char* name : {"a", "b"}) {
        CScriptVar* made = script.classes.createVar(script.classes.find("int"), name);
        made->setValue(name[0] == 'a' ? 10 : 20);
        stack.add(name, made, true);
    }
    EXPECT_EQ(run(*sum), 40);
    EXPECT_EQ(run(*below), 1);
    // Fewer entries than the expression reads: the missing variable is an error, as it is for a
    // new program.
    ASSERT_TRUE(stack.removeAt(stack.find("b", false)));
    auto anew = compile("j < 100");
    CScriptThread::setCurrent(thread);
    _exception::tryOpen();
    EXPECT_THROW(anew->getValue(), _exception);
    EXPECT_THROW(run(*below), _exception);
    _exception::tryClose();
    CScriptThread::setCurrent(nullptr);
}

TEST_F(ScriptExpressions, CompileErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 +- 2", "Unknown operator '+-' found, or invalid usage of '+-'..."},
        {"1 - -2", "Unknown operator '--' found, or invalid usage of '--'..."},
        {"i = = 2", "Unknown operator '==' found, or invalid usage of '=='..."},
        {"a b", "expression 'a b' not valid..."},
        {"i + j k", "expression 'i + j k' not valid..."},
        {"1 ^ 2", "Error in parameter: '1^2'..."},
        {"i +", "Error in parameter: ''..."},
        {"nothing", "Error in parameter: 'nothing'..."},
        {"i * (nothing + 1)", "Error in parameter: 'nothing'..."},
        {"if(1)", "Error in parameter: 'if(1)'..."},
        {"nosuch.size()", "error in expression 'nosuch'..."},
        {".5 + 1", "Error in parameter: '.5'..."},
    };
    for (const Case& c : cases) {
        auto expression = compile(c.text);
        EXPECT_FALSE(expression->isCompiled()) << c.text;
        EXPECT_STREQ(expression->getError(), c.error) << c.text;
    }
    const std::string longText = "a b" + std::string(200, 'x');
    auto expression = compile(longText.c_str());
    EXPECT_EQ(std::string(expression->getError()), "expression '" + longText.substr(0, 128) + "...'(>) not valid...");
}

TEST_F(ScriptExpressions, CallsAndResultTypes)
{
    auto print = compile("print(i, 1.5)");
    ASSERT_TRUE(print->isCompiled()) << print->getError();
    ASSERT_EQ(print->getOperandCount(), 1);
    EXPECT_STREQ(print->getOperand(0)->getTypeName(), "line");
    const auto* call = static_cast<CScriptParamScriptLine*>(print->getOperand(0));
    EXPECT_EQ(call->commandCode, script.commands.find("print"));
    EXPECT_EQ(call->getParamCount(), 2);
    EXPECT_TRUE(call->flags & CScriptLine::LF_COMPILED);

    // Comparisons give integers; float arithmetic keeps the float type.
    EXPECT_FALSE(compile("f > 1.5")->isFloat());
    EXPECT_TRUE(compile("f + 1")->isFloat());
    EXPECT_FALSE(compile("i = f + 1")->isFloat());
    EXPECT_TRUE(compile("f = i + 1")->isFloat());
    EXPECT_FALSE(compile("f & 1")->isFloat());
    EXPECT_EQ(compile("f & 1")->flags & CScriptParamExpression::EF_FLOATMATH, 0);

    std::string error;
    EXPECT_TRUE(scriptCheckExpression("i + 1", &script, &scope, error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(scriptCheckExpression("i +", &script, &scope, error));
    EXPECT_EQ(error, "Error in parameter: ''...");
}

// Plain int and float variables are read and written in place; every other variable through its
// virtual functions. Both ways give the same results and leave the same values behind: each
// expression runs once on the variables as made (plain) and once with their type tag cleared
// (the virtual path), from the same start values.
TEST_F(ScriptExpressions, PlainVariablesInPlaceGiveWhatTheirVirtualFunctionsGive)
{
    const char* const cases[] = {
        "i = j + k * 3 % 7 - (j & 15)",
        "i < j",
        "i < 10",
        "j >= i",
        "i = j",
        "i++",
        "i--",
        "i += j",
        "i -= 2",
        "i = j = k",
        "i = 2147483647 + j",
        "i = j * 65536 * 65536 + k",
        "f = f * 0.999 + g / 3.0",
        "f = g",
        "f += g",
        "f -= 1.25",
        "f++",
        "f--",
        "g < f",
        "f > 2",
        "i = f",
        "i = g * 3",
        "f = i",
        "f = i / 2",
        "i += f",
        "f += i",
        "i++, f++",
        "i = 3000000000.0",
        "i = 0 - 3000000000.0",
        "i = g * 1000000000000.0",
        "i = (j / 0) + k",
        "f = (g / 0) + f",
        "i = j % (k - k)",
        "i = (0 - 2147483647 - 1) / (0 - 1)",
        "i = !j + ~k",
        "i = !(f - f)",
        "i = j .. (1, 2, 3)",
        "i /= k",
        "i %= k",
        "f *= g",
        "i = (j = k + 1) * (j + 1)",
    };
    const auto runAll = [&](bool plain, std::vector<std::string>& outcome) {
        for (const char* text : cases) {
            var("i")->setValue(5);
            var("j")->setValue(3);
            var("k")->setValue(4);
            var("f")->setFloatValue(2.5f);
            var("g")->setFloatValue(-1.75f);
            for (const char* name : {"i", "j", "k", "f", "g"}) {
                if (!plain)
                    var(name)->valueKind = CScriptVar::VK_OTHER;
            }
            const float value = evaluate(text);
            outcome.push_back(std::string(text) + " -> " + std::to_string(value) + " i=" +
                              std::to_string(var("i")->getValue()) + " j=" + std::to_string(var("j")->getValue()) +
                              " k=" + std::to_string(var("k")->getValue()) +
                              " f=" + std::to_string(var("f")->getFloatValue()) +
                              " g=" + std::to_string(var("g")->getFloatValue()));
        }
    };
    ASSERT_EQ(var("i")->valueKind, CScriptVar::VK_INT);
    ASSERT_EQ(var("f")->valueKind, CScriptVar::VK_FLOAT);
    std::vector<std::string> inPlace;
    std::vector<std::string> virtualPath;
    runAll(true, inPlace);
    runAll(false, virtualPath);
    ASSERT_EQ(inPlace.size(), virtualPath.size());
    for (size_t n = 0; n < inPlace.size(); ++n)
        EXPECT_EQ(inPlace[n], virtualPath[n]);
    // A few results written out: the in-place path is right, not only alike.
    EXPECT_EQ(inPlace[0], "i = j + k * 3 % 7 - (j & 15) -> 5.000000 i=5 j=3 k=4 f=2.500000 g=-1.750000");
    EXPECT_EQ(inPlace[10], "i = 2147483647 + j -> -2147483648.000000 i=-2147483646 j=3 k=4 f=2.500000 g=-1.750000");
    EXPECT_EQ(inPlace[27], "i = 3000000000.0 -> 2147483648.000000 i=2147483647 j=3 k=4 f=2.500000 g=-1.750000");
}

// A reference to a plain variable is read and written through the reference; a variable reached
// through an access path is read by its operand.
TEST_F(ScriptExpressions, ReferencesAndErrorsInsideFusedForms)
{
    var("j")->setValue(4);
    evaluate("i -> j");
    ASSERT_TRUE(var("i")->isReference());
    // The fused forms take their other path for it: no plain int itself, its target in place.
    EXPECT_EQ(var("i")->valueKind, CScriptVar::VK_REF_PLAIN);
    EXPECT_EQ(evaluate("i < 5"), 1.0f);
    EXPECT_EQ(evaluate("i++"), 5.0f);
    EXPECT_EQ(var("j")->getValue(), 5);
    EXPECT_EQ(evaluate("k = i + j"), 10.0f);
    EXPECT_EQ(evaluate("i += k"), 15.0f);
    EXPECT_EQ(var("j")->getValue(), 15);
    // An error in a nested "variable op variable" ends only that expression.
    var("k")->setValue(0);
    EXPECT_EQ(evaluate("k = 7 + (j / k) + 1"), 8.0f);
    EXPECT_EQ(var("k")->getValue(), 8);
    // "variable = (expression)" through the reference, and an error in the assigned expression.
    EXPECT_EQ(evaluate("i = (j * 2) + 1"), 31.0f);
    EXPECT_EQ(var("j")->getValue(), 31);
    EXPECT_EQ(evaluate("i = (j / 0) * 2"), 0.0f);
    EXPECT_EQ(var("j")->getValue(), 0);
    var("f")->setFloatValue(2.5f);
    var("g")->setFloatValue(-1.75f);
    EXPECT_FLOAT_EQ(evaluate("f = (g * 2) + (f / g)"), -4.928571f);
    EXPECT_FLOAT_EQ(var("f")->getFloatValue(), -4.928571f);
}

// A nested "variable op literal" or "variable op variable" runs inside its enclosing expression:
// its flags, its error (0, the rest goes on) and its cached value stay as they are.
TEST_F(ScriptExpressions, NestedVariableFormsKeepFlagsErrorsAndCachedValues)
{
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"i = 1 + ~(k & 6)", -4.0f},
        {"i = !(j - 3)", 1.0f},
        {"i = (j * k) + 1", 13.0f},
        {"i = (j * k) - (k % 0)", 12.0f},
        {"f = 1.5 + (g / 0.0)", 1.5f},
        {"f = (g * 2) + (f / g)", -4.928571f},
        {"i = (j < k) + (k < j)", 1.0f},
        {"f = (g - 0.25) * (g + 0.25)", 3.0f},
    };
    for (const Case& c : cases) {
        var("i")->setValue(5);
        var("j")->setValue(3);
        var("k")->setValue(4);
        var("f")->setFloatValue(2.5f);
        var("g")->setFloatValue(-1.75f);
        EXPECT_FLOAT_EQ(evaluate(c.text), c.value) << c.text;
    }

    // The enclosing expression fails and runs again when read again; the nested one keeps its value
    // (its increment runs once) until the line resets it.
    var("j")->setValue(3);
    auto expression = compile("(j++) / 0");
    ASSERT_TRUE(expression->isCompiled());
    CScriptThread::setCurrent(thread);
    EXPECT_EQ(expression->getValue(), 0);
    EXPECT_EQ(expression->getValue(), 0);
    EXPECT_EQ(var("j")->getValue(), 4);
    expression->reset();
    EXPECT_EQ(expression->getValue(), 0);
    EXPECT_EQ(var("j")->getValue(), 5);
    CScriptThread::setCurrent(nullptr);
}

// The typed form of an expression gives exactly what the general form gives: values, errors
// inside and outside a try bracket, the value kept until the reset, the variables left behind;
// for plain variables, variables of other types, references to plain ones of the same and of the
// other arithmetic, over every operator in integer and float arithmetic, with a variable or a
// literal as operand, nested, as a condition and as a step, at the edges (wrap-around, zero
// divisors, INT_MIN / -1, saturation); the variables top-level, locals of a block (read in place
// on the stack, as a function's parameters are) or some of each.
TEST_F(ScriptExpressions, TypedFormsGiveWhatTheGeneralFormGives)
{
    constexpr int32_t kElements = 6;
    std::vector<std::string> texts;
    const char* const intOps[] = {"+", "-",  "*", "/",  "%", "*-", "/-", "%-", "==",
                                  "!=", ">", ">=", "<", "<=", "&", "|",  "&&", "||"};
    for (const char* op : intOps) {
        for (const char* form : {"i = j @ k", "i = j @ 3", "i = j @ 0", "i = 2 @ j", "i = j @ k @ 2",
                                 "i = (j @ k) @ (k @ 3)", "j @ k", "j @ 3", "i = !(j @ k) + ~(k @ 2)",
                                 "i = i @ f", "f = i @ g", "i = k + (j @ k) * 2", "i = (f - g) @ (g * f)"}) {
            std::string text = form;
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
                text.replace(at, 1, op);
            texts.push_back(text);
        }
    }
    const char* const floatOps[] = {"+", "-", "*", "/", "*-", "==", "!=", ">", ">=", "<", "<="};
    for (const char* op : floatOps) {
        for (const char* form : {"f = f @ g", "f = g @ 1.5", "f = g @ 0.0", "f = (f @ g) @ (g @ 0.5)", "f @ g",
                                 "g @ 0.5", "f = !(f @ g) + 1.0", "i = f @ g", "i = (f @ 2) + j",
                                 "f = g + (f @ g) * 2.0"}) {
            std::string text = form;
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
                text.replace(at, 1, op);
            texts.push_back(text);
        }
    }
    for (const char* text : {"i++", "i--", "i += 3", "i -= k", "i = k", "i += f", "f++", "f--", "f += 0.5", "f -= g",
                             "f = g", "f += i", "i = j = k", "i = (j = k + 1) * (j + 1)", "i = 5, i += 2",
                             "i = i + j * 3 % 7 - (j & 15)", "f = f * 0.999 + g / 3.0", "i < 100000", "f < 2.5",
                             "i = (j / k) + (k % j)", "f = (f / g) * (g / f)", "i = j .. (1, 2, 3)", "i *= 3"})
        texts.push_back(text);

    // Elements named by one index, read and assigned, inside and outside the arrays (the starts'
    // indexes lie outside but for the first's), with indexes that fail or change a variable.
    for (const char* text :
         {"ar[j] = k", "ar[j] = 7", "ar[j] += k", "ar[j]++", "ar[j]--", "ar[j] -= 2", "ar[j] *= 3", "i = ar[j] + ar[k] * 2",
          "i = ar[j] - (ar[k] & 3)", "ar[k] = ar[j] + 1", "ar[j] = (k * 3) + i", "ar[j] = (k + 1)", "ar[j] = (k < 2)",
          "ar[j + 1] = ar[j - 1] + ar[k % 3]", "ar[j / 0] = 1", "ar[(j++) & 3] = j", "ar[j] = ar[j] + (j = 2)",
          "i = ar[j] < ar[k]", "ar[i] = vr[j]", "vr[j] = ar[k]", "i = vr[j]", "ar[j] = f", "vr[k] = vr[j] * 0.5 + f",
          "vr[j] += g", "f = vr[j] + vr[k] * 2.0", "vr[j] = (f * g) - vr[k]", "vr[j]++", "i = ar[j] / k",
          "ar[j] = i / k", "vr[j - 2] = vr[k - 3] / 0.0", "ar[k] < 5", "vr[j] > 0.5", "ar[j] = ar[k] = i",
          "i = !(ar[j] == 23) + ~(ar[k] & 2)", "f = g + (vr[j] * vr[k]) * 2.0", "ar[j - 1] = ar[k + 1] - 2",
          "i = ar[k - 3] + ar[j + 2]", "vr[k - 1] += vr[j + 1]", "ar[j - 2147483647] = ar[k + 2]", "ar[k - 1.0] = 3"})
        texts.push_back(text);

    // Calls of value methods as operands: first, on the right, nested, of either result type in
    // either arithmetic, assigned to variables and elements, as divisors (a text's length is 0 in
    // two of the starts), failing (a grid of a negative size), with arguments that read elements
    // outside the arrays or call a method themselves (the general form), read twice in a line.
    for (const char* text :
         {"i = s.length()", "i = s.length() + j", "f = g * s.length()", "i = k + (j / s.length())", "i = j / s.length()",
          "ar[j] = s.length() * 2", "ar[j] = kv.get(k)", "ar[j] += kv.size()", "i = s.at(j) + s.at(k)",
          "f = s.getFloat() + g", "i = s.getFloat()", "i = (s.getFloat() * 2) + 1", "f = (i + s.getFloat()) / 2.0",
          "i = kv.get(j) + kv.has(k) * 10", "i = kv.size() + (j % kv.size())", "vr[j] = kv.get(k) * 0.5",
          "i = da.init(j, k) + da.getValue(1, 1)", "i = !(kv.has(j)) + ~(kv.get(k))", "kv.has(j)", "s.length() < j",
          "i = (j = kv.get(k)) + kv.get(j)", "i = kv.get(ar[j]) + kv.get(ar[k - 3])", "i = kv.get(s.length())",
          "i = kv.get(j) .. (1, 2)", "kv.set(j, kv.get(k) + 1)", "i = kv.add(k, 5) + kv.get(k)",
          "f = vr[j] * s.getFloat() - vr[k]", "i = (kv.get(j) < kv.get(k)) + (s.length() > 2)"})
        texts.push_back(text);

    struct Start {
        int32_t i, j, k;
        float f, g;
    };
    const Start starts[] = {{5, 3, 4, 2.5f, -1.75f},
                            {-7, INT_MIN, -1, 0.0f, 0.0f},
                            {INT_MAX, INT_MAX, 0, 3.0e9f, -1.0e12f}};
    // REFERENCES: i stands for k, f for g; ACROSS: i for g, f for k (a reference to the other
    // arithmetic).
    enum Mode { PLAIN, OTHER, REFERENCES, ACROSS };
    CScriptVars& stack = thread->vars;
    const auto element = [&](const char* name, int32_t n) { return static_cast<CScriptVarArray*>(var(name))->elementAt(n); };
    const auto plainAgain = [&](const char* name) {
        const char* cls = name[0] == 'f' || name[0] == 'g' ? "float" : "int";
        ASSERT_TRUE(stack.replaceAt(stack.find(name, false),
                                    script.classes.createVar(script.classes.find(cls), name)));
    };
    const auto prepare = [&](const Start& start, Mode mode) {
        plainAgain("i");
        plainAgain("f");
        var("i")->setValue(start.i);
        var("j")->setValue(start.j);
        var("k")->setValue(start.k);
        var("f")->setFloatValue(start.f);
        var("g")->setFloatValue(start.g);
        if (mode == REFERENCES || mode == ACROSS) {
            const bool across = mode == ACROSS;
            ASSERT_TRUE(stack.replaceAt(stack.find("i", false), new CScriptVarRef(var(across ? "g" : "k"), -1)));
            ASSERT_TRUE(stack.replaceAt(stack.find("f", false), new CScriptVarRef(var(across ? "k" : "g"), -1)));
        }
        for (const char* name : {"i", "j", "k", "f", "g"}) {
            if (mode == OTHER)
                var(name)->valueKind = CScriptVar::VK_OTHER;
        }
        // Six elements each: ar[n] = 10 n - 7, vr[n] = 1.25 n - 2.
        var("ar")->setMemberValue(0, kElements);
        var("vr")->setMemberValue(0, kElements);
        for (int32_t n = 0; n < kElements; ++n) {
            element("ar", n)->setValue(10 * n - 7);
            element("vr", n)->setFloatValue(1.25f * static_cast<float>(n) - 2.0f);
        }
        // A text that reads as a number in the first start, none in the others.
        static_cast<CScriptVarString*>(var("s"))->setText(start.i == 5 ? "12.5" : start.i < 0 ? "" : "-3e9x");
        static_cast<CScriptVarKeyValue*>(var("kv"))->pairs = {{3, 30}, {4, -40}, {-1, 11}, {0, 2}, {23, 5}};
        auto* grid = static_cast<CScriptVarDimArray*>(var("da"));
        ASSERT_TRUE(grid->init(2, 3, 3, 0));
        *grid->cellAt(1, 1, -1) = 7;
    };
    const auto variables = [&]() {
        char text[200];
        snprintf(text, sizeof text, " i=%d j=%d k=%d f=%.9g g=%.9g", var("i")->getValue(), var("j")->getValue(),
                 var("k")->getValue(), double(var("f")->getFloatValue()), double(var("g")->getFloatValue()));
        std::string result = text;
        for (int32_t n = 0; n < kElements; ++n) {
            snprintf(text, sizeof text, " %d/%.9g", element("ar", n)->getValue(),
                     double(element("vr", n)->getFloatValue()));
            result += text;
        }
        snprintf(text, sizeof text, " s=%s kv:", static_cast<CScriptVarString*>(var("s"))->getText());
        result += text;
        for (const auto& [key, value] : static_cast<CScriptVarKeyValue*>(var("kv"))->pairs)
            result += " " + std::to_string(key) + "=" + std::to_string(value);
        // A method's failure noted for the line.
        std::string error;
        if (scriptTakeEmbeddedError(error))
            result += " method error: " + error;
        return result;
    };
    // Read by its result type (a statement) or as an integer (a condition), twice: the second
    // read gives the value kept.
    const auto read = [](CScriptParamExpression& expression, bool byType) {
        char text[64];
        if (byType && expression.isFloat())
            snprintf(text, sizeof text, "%.9g", double(expression.getFloatValue()));
        else
            snprintf(text, sizeof text, "%d", expression.getValue());
        return std::string(text);
    };
    const auto outcome = [&](const std::string& text, const Start& start, Mode mode, bool byType) {
        std::string result = text + (byType ? " as statement:" : " as condition:");
        prepare(start, mode);
        auto expression = compile(text.c_str());
        if (!expression->isCompiled())
            return result + " not compiled";
        CScriptThread::setCurrent(thread);
        _exception::tryOpen();
        try {
            result += " " + read(*expression, byType);
            result += " " + read(*expression, byType);
        } catch (const _exception& error) {
            result += std::string(" raised ") + error.text();
        }
        _exception::tryClose();
        result += variables();
        prepare(start, mode);
        expression = compile(text.c_str());
        CScriptThread::setCurrent(thread);
        result += " | " + read(*expression, byType);
        result += " " + read(*expression, byType) + variables();
        expression->reset();
        result += " reset: " + read(*expression, byType) + variables();
        CScriptThread::setCurrent(nullptr);
        return result;
    };
    const auto runAll = [&](bool typedForms) {
        CScriptExpressionProgram::setTypedForms(typedForms);
        std::vector<std::string> all;
        for (const std::string& text : texts) {
            for (const Start& start : starts) {
                for (Mode mode : {PLAIN, OTHER, REFERENCES, ACROSS}) {
                    all.push_back(outcome(text, start, mode, true));
                    all.push_back(outcome(text, start, mode, false));
                }
            }
        }
        prepare(starts[0], PLAIN);
        return all;
    };
    // The typed forms are there to be compared: made for the plain forms, not for the rest.
    const auto checkMade = [&]() {
        const auto typedMade = [&](const char* text) {
            auto expression = compile(text);
            EXPECT_TRUE(expression->isCompiled()) << text;
            CScriptThread::setCurrent(thread);
            const bool asFloat = expression->isFloat();
            asFloat ? expression->getFloatValue() : static_cast<float>(expression->getValue());
            CScriptThread::setCurrent(nullptr);
            // An integer read of an expression in float arithmetic runs its float program.
            const CScriptExpressionProgram* program = expression->getProgram(asFloat);
            if (!program)
                program = expression->getProgram(!asFloat);
            return program && program->hasTypedForm();
        };
        for (const char* text : {"i = i + j * 3 % 7 - (j & 15)", "f = f * 0.999 + g / 3.0", "i < 100000", "i++",
                                 "f += 0.5", "i = (j / k) + (k % j)", "i = !(j < k) + ~(k & 2)", "i = f * g",
                                 "f = i / 2", "i = (j = k + 1) * (j + 1)", "ar[j] = k", "ar[j]++",
                                 "i = ar[j] + ar[k] * 2", "ar[j + 1] = ar[j - 1] + ar[k % 3]", "ar[j] = (k + 1)",
                                 "vr[k] = vr[j] * 0.5 + f", "f = vr[j] + vr[k] * 2.0", "i = s.length()",
                                 "i = kv.get(j) + kv.has(k) * 10", "f = (i + s.getFloat()) / 2.0", "ar[j] = kv.get(k)",
                                 "i = kv.get(ar[j]) + kv.get(ar[k - 3])", "kv.set(j, 5)"})
            EXPECT_TRUE(typedMade(text)) << text;
        // An error at the top would leave the expression without its value; other operators,
        // other operands and other assignments take the general form.
        // A method whose argument calls a method, a division by a method's value at the top.
        for (const char* text : {"j / k", "i = j .. (1, 2, 3)", "i *= 3", "f = 7.5 % g", "ar[j] *= 3",
                                 "ar[s.length()] = 1", "i = kv.get(s.length())", "j / s.length()",
                                 "kv.set(j, kv.get(k) + 1)"})
            EXPECT_FALSE(typedMade(text)) << text;
    };
    // Locals of a block above the top-level variables, in the compile scope and on the stack alike.
    const auto pushLocals = [&](std::initializer_list<const char*> names) {
        scope.pushMarker(SCRIPT_BLOCK_NAME, new CScriptVarBlock());
        stack.pushMarker(SCRIPT_BLOCK_NAME, new CScriptVarBlock());
        for (const char* name : names) {
            const int32_t index = script.classes.find(name[0] == 'f' || name[0] == 'g' ? "float" : "int");
            scope.add(name, new CScriptVarCT(script.classes.getClass(index), index, false), true);
            stack.add(name, script.classes.createVar(index, name), true);
        }
    };
    enum Placement { TOP_LEVEL, LOCALS, SOME_OF_EACH };
    for (Placement placement : {TOP_LEVEL, LOCALS, SOME_OF_EACH}) {
        SCOPED_TRACE(placement);
        if (placement == LOCALS)
            pushLocals({"i", "j", "k", "f", "g"});
        else if (placement == SOME_OF_EACH)
            pushLocals({"j", "f"});
        const std::vector<std::string> general = runAll(false);
        const std::vector<std::string> typedForm = runAll(true);
        ASSERT_EQ(general.size(), typedForm.size());
        for (size_t n = 0; n < general.size(); ++n)
            EXPECT_EQ(typedForm[n], general[n]);
        checkMade();
        if (placement != TOP_LEVEL) {
            scope.popBlock();
            stack.popBlock();
        }
    }

}

// The in-place float to integer conversion saturates as the out-of-line one does.
TEST(ScriptFloatToInt, SaturatesAndTruncates)
{
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {{0.0f, 0},
                          {2.9f, 2},
                          {-2.9f, -2},
                          {2147483520.0f, 2147483520},
                          {2147483648.0f, INT_MAX},
                          {-2147483648.0f, INT_MIN},
                          {-2147483904.0f, INT_MIN},
                          {1e30f, INT_MAX},
                          {-1e30f, INT_MIN},
                          {std::numeric_limits<float>::infinity(), INT_MAX},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scriptFloatToInt(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Deeply nested parentheses compile and evaluate (each level is a nested expression).
TEST_F(ScriptExpressions, DeepNestingCompilesAndEvaluates)
{
    std::string text = "1";
    for (int i = 0; i < 200; ++i)
        text = "1+(" + text + ")";
    EXPECT_EQ(evaluate(text.c_str()), 201.0f);
}

}  // namespace
}  // namespace zq
