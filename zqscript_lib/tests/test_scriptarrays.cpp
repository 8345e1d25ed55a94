// Tests of the array types.

#include <gtest/gtest.h>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// Array commands run on a script thread.
class ScriptArrays : public ::testing::Test {
protected:
    // Array commands run on a current thread, so one is made from the fixture's own script.
    // TearDown clears the pointer before the fixture, and the script with it, is destroyed, so no
    // later test sees a stale thread.
    void SetUp() override { CScriptThread::setCurrent(script.threads.create("t")); }
    void TearDown() override { CScriptThread::setCurrent(nullptr); }
    // The cast is unchecked, so cls must name an array class. The caller owns the result and must
    // release it before the test ends.
    CScriptVarArray* make(const char* cls)
    {
        return static_cast<CScriptVarArray*>(script.classes.createVar(script.classes.find(cls), "a"));
    }
    // False means either that no command has this name or that the command itself failed. A
    // command's own result is left in call, to be read with getResult.
    bool run(const char* command, CScriptVar* receiver, CScriptLine& call)
    {
        ScriptCommandCallback callback = script.commands.getCallbackByName(command);
        return callback && callback(receiver, &script, &call, SCRIPT_OP_RUN);
    }

    CScript script;
    CScriptLine call;
};

TEST_F(ScriptArrays, FillAddDeleteSwapAndSize)
{
    CScriptVarArray* floats = make("array.float");
    // An int and a float parameter go in together; both must read back as floats, 1 as 1.0.
    call.addParam(new CScriptParamValue(1));
    call.addParam(new CScriptParamValue(2.5f));
    ASSERT_TRUE(run("array.float.fill", floats, call));
    ASSERT_EQ(floats->size(), 2);
    EXPECT_FLOAT_EQ(floats->elementAt(0)->getFloatValue(), 1.0f);
    EXPECT_FLOAT_EQ(floats->elementAt(1)->getFloatValue(), 2.5f);

    // Parameters add up on a line, so each command with other arguments gets a fresh one.
    CScriptLine swap;
    swap.addParam(new CScriptParamValue(0));
    swap.addParam(new CScriptParamValue(1));
    ASSERT_TRUE(run("array.float.swap", floats, swap));
    EXPECT_FLOAT_EQ(floats->elementAt(0)->getFloatValue(), 2.5f) << "floats keep their fractions";
    EXPECT_FLOAT_EQ(floats->elementAt(1)->getFloatValue(), 1.0f);

    CScriptLine one;
    one.addParam(new CScriptParamValue(7));
    ASSERT_TRUE(run("array.float.add", floats, one));
    // Member 0 is the array's size: two filled elements and the added one make 3.
    EXPECT_EQ(floats->getMemberValue(0), 3);
    // The same line is used again: its 7 was the value to add and is now an index, beyond the last
    // valid index 2.
    ASSERT_TRUE(run("array.float.delete", floats, one) == false) << "index 7 does not exist";
    CScriptLine first;
    first.addParam(new CScriptParamValue(0));
    ASSERT_TRUE(run("array.float.delete", floats, first));
    EXPECT_EQ(first.getResult(), 1);
    EXPECT_EQ(floats->size(), 2);

    // Writing member 0 resizes the array, here from 2 up to 5 and then back down to 2.
    EXPECT_TRUE(floats->setMemberValue(0, 5));
    EXPECT_EQ(floats->size(), 5);
    EXPECT_TRUE(floats->setMemberValue(0, 2));
    EXPECT_EQ(floats->size(), 2);
    CScriptLine none;
    ASSERT_TRUE(run("array.clear", floats, none));
    EXPECT_EQ(floats->size(), 0);
    floats->release();
}

TEST_F(ScriptArrays, AppendAndAssignCheckTheElementClass)
{
    CScriptVarArray* ints = make("array.int");
    CScriptVarArray* more = make("array.int");
    CScriptVarArray* strings = make("array.string");
    ints->setMemberValue(0, 2);
    ints->elementAt(1)->setValue(9);

    // An array's value is a handle through which another array of the same element class takes its
    // elements.
    ASSERT_TRUE(more->setValue(ints->getValue()));
    EXPECT_EQ(more->size(), 2);
    EXPECT_EQ(more->elementAt(1)->getValue(), 9);

    _exception::tryOpen();
    try {
        strings->setValue(ints->getValue());
        ADD_FAILURE() << "no mismatch raised";
    } catch (const _exception& e) {
        EXPECT_STREQ(e.text(), "array type mismatch: array.string != array.int...");
    }
    // Placed after the handler, so the tryOpen above is matched whether or not the mismatch was
    // raised.
    _exception::tryClose();
    // A number that is no array handle gives false, while a wrong element class raises.
    EXPECT_FALSE(strings->setValue(12345)) << "no array handle";

    ints->release();
    more->release();
    strings->release();
}

TEST_F(ScriptArrays, FindInIntAndStringArrays)
{
    CScriptVarArray* ints = make("array.int");
    for (int32_t v : {4, 8, 8})
        ints->addArrayElement()->setValue(v);
    CScriptLine eight;
    eight.addParam(new CScriptParamValue(8));
    ASSERT_TRUE(run("array.int.find", ints, eight));
    // 8 stands at indexes 1 and 2; the first match is reported.
    EXPECT_EQ(eight.getResult(), 1);
    CScriptLine missing;
    missing.addParam(new CScriptParamValue(5));
    ASSERT_TRUE(run("array.int.find", ints, missing));
    EXPECT_EQ(missing.getResult(), -1);

    CScriptVarArray* strings = make("array.string");
    static_cast<CScriptVarString*>(strings->addArrayElement())->setText("Abc");
    // The empty element must be passed over without a match, and puts "abc" at index 2.
    strings->addArrayElement();
    static_cast<CScriptVarString*>(strings->addArrayElement())->setText("abc");
    CScriptLine plain;
    plain.addParam(new CScriptParamString("abc", false));
    ASSERT_TRUE(run("array.string.find", strings, plain));
    // Without a second parameter case is ignored, so "Abc" at index 0 matches; with 1 the search
    // goes on to the exact "abc".
    EXPECT_EQ(plain.getResult(), 0);
    CScriptLine exact;
    exact.addParam(new CScriptParamString("abc", false));
    exact.addParam(new CScriptParamValue(1));
    ASSERT_TRUE(run("array.string.find", strings, exact));
    EXPECT_EQ(exact.getResult(), 2);
    ints->release();
    strings->release();
}

}  // namespace
}  // namespace zq
