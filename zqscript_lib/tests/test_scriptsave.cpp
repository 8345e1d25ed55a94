// Tests of the variable stack record and the save identities.

#include <gtest/gtest.h>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// The class index is looked up in the given script's own table, so a variable meant for another
// script is made by passing that script.
CScriptVar* make(CScript& script, const char* cls)
{
    return script.classes.createVar(script.classes.find(cls), "");
}

TEST(ScriptStackRecord, RoundTrip)
{
    CScript script;
    CScriptThread* thread = script.threads.create("t");
    CScriptVar* g = make(script, "int");
    g->setValue(-5);
    thread->vars.add("g", g, false);
    CScriptVar* text = make(script, "string");
    static_cast<CScriptVarString*>(text)->setText("hello");
    thread->vars.add("s", text, false);
    CScriptVar* loop = make(script, "block");
    loop->setValue(7);
    // The flag has to travel with the value 7: after the load innermostIsLoop is expected to
    // recognise the block as a loop.
    loop->varFlags = CScriptVar::VF_BLOCK_LOOP;
    thread->vars.add("___blockbegin", loop, false);
    CScriptVar* f = make(script, "float");
    f->setFloatValue(2.25f);
    thread->vars.add("f", f, false);
    // This entry points at another entry of the same stack, so the record has to carry a link and
    // not just a value.
    thread->vars.add("r", new CScriptVarRef(g, -1), false);

    _datastream stream(256);
    ASSERT_TRUE(thread->vars.save(stream));
    stream.rewind();

    CScript other;
    CScriptThread* loaded = other.threads.create("t");
    // The stack is not empty before the load. The count of 5 rather than 6 shows that loading
    // replaces the old entries.
    loaded->vars.add("old", make(other, "int"), false);
    ASSERT_TRUE(loaded->vars.load(stream));
    ASSERT_EQ(loaded->vars.count(), 5);
    EXPECT_STREQ(loaded->vars.nameAt(0), "g");
    EXPECT_EQ(loaded->vars.varAt(0)->getValue(), -5);
    // The count is 1 while the reference is still unbound, and it is still 1 after
    // bindLoadedTarget below. Binding must therefore not count the target a second time.
    EXPECT_EQ(loaded->vars.varAt(0)->refCount, 1);
    EXPECT_EQ(loaded->vars.varAt(0)->classIndex, other.classes.find("int"));
    EXPECT_STREQ(static_cast<CScriptVarString*>(loaded->vars.varAt(1))->getText(), "hello");
    EXPECT_STREQ(loaded->vars.varAt(2)->getTypeName(), "block");
    EXPECT_EQ(loaded->vars.varAt(2)->getValue(), 7);
    EXPECT_TRUE(loaded->vars.innermostIsLoop());
    EXPECT_FLOAT_EQ(loaded->vars.varAt(3)->getFloatValue(), 2.25f);
    EXPECT_EQ(loaded->vars.find("g", false), CScriptVars::TOP_LEVEL);

    auto* ref = dynamic_cast<CScriptVarRef*>(loaded->vars.varAt(4));
    ASSERT_NE(ref, nullptr);
    const uint32_t gId = loaded->vars.varAt(0)->savedId;
    EXPECT_NE(gId, 0u);
    // Until it is bound, the loaded reference knows its target only by the identity stored in the
    // record.
    EXPECT_EQ(ref->getSavedTargetId(), gId);
    EXPECT_NE(loaded->vars.varAt(1)->savedId, gId) << "identities are unique in one save";
    ref->bindLoadedTarget(loaded->vars.varAt(0));
    EXPECT_EQ(ref->getValue(), -5);
    EXPECT_EQ(loaded->vars.varAt(0)->refCount, 1);
}

TEST(ScriptStackRecord, OtherVersionLoadsEmptyAndDamageFails)
{
    CScript script;
    CScriptThread* thread = script.threads.create("t");

    _datastream future(64);
    future.writeText("stack");
    // The first number differs from the 0 of the cases below, and the 3 announces entries that
    // never follow. The load still succeeds, and it drops "x".
    future << int32_t(1) << int32_t(3);
    future.rewind();
    thread->vars.add("x", make(script, "int"), false);
    EXPECT_TRUE(thread->vars.load(future));
    EXPECT_EQ(thread->vars.count(), 0);

    _datastream huge(64);
    huge.writeText("stack");
    // The count claims 2147483647 entries, but the stream ends right after it.
    huge << int32_t(0) << int32_t(0x7fffffff);
    huge.rewind();
    EXPECT_FALSE(thread->vars.load(huge));
    EXPECT_EQ(thread->vars.count(), 0);

    _datastream unknown(64);
    unknown.writeText("stack");
    unknown << int32_t(0) << int32_t(1);
    unknown.writeText("v");
    unknown.writeText("nosuchclass");
    // These values fill the entry behind the class name, so the data does not simply stop at the
    // name.
    unknown << uint32_t(1) << uint16_t(0) << int16_t(0);
    unknown.writeText("8");
    unknown.writeText("8");
    unknown.rewind();
    EXPECT_FALSE(thread->vars.load(unknown));

    _datastream wrong(64);
    wrong.writeText("stak");
    wrong.rewind();
    EXPECT_FALSE(thread->vars.load(wrong));
}

TEST(ScriptSaveIds, NumbersPerSession)
{
    CScriptVarFloat a;
    CScriptVarFloat b;
    EXPECT_EQ(scriptSaveId(&a), 0u) << "outside a save";
    {
        CScriptSaveSession session;
        EXPECT_EQ(scriptSaveId(&a), 1u);
        {
            // A nested session continues the outer numbering: b gets 2, and a keeps 1 after the
            // inner one ends.
            CScriptSaveSession nested;
            EXPECT_EQ(scriptSaveId(&b), 2u);
        }
        EXPECT_EQ(scriptSaveId(&a), 1u);
        EXPECT_EQ(scriptSaveId(nullptr), 0u);
    }
    CScriptSaveSession next;
    EXPECT_EQ(scriptSaveId(&b), 1u) << "a new save numbers from 1 again";
}

}  // namespace
}  // namespace zq
