// Tests of the label table.

#include <gtest/gtest.h>

#include "zqscript_lib/script.h"

namespace zq {
namespace {

// Checks the label and define tables of a script, alone and with a parent script behind it. Names
// match without regard to case; a label search that names no kind prefers a function to a
// prototype, and a define search takes the newest row. A child reaches its parent through the
// thread given to setParentThread, so the parent has to outlive the child. addLines fills a script
// with empty lines, because the parent's line numbers are counted back from its line count.
void addLines(CScript& script, int count)
{
    for (int i = 0; i < count; ++i)
        script.lines.add(new CScriptLine());
}

TEST(ScriptLabels, FindByKindAndNameWithoutCase)
{
    CScript script;
    script.labels.add("main", 4, CScriptLabelRow::KIND_FUNCTION);
    EXPECT_EQ(script.labels.find("Main", 0), 4);
    EXPECT_STREQ(script.labels.getName(4), "main");
    EXPECT_STREQ(script.labels.getName(5), "");
    EXPECT_EQ(script.labels.find("main", CScriptLabelRow::KIND_PROTOTYPE), SCRIPT_NONE);

    // A prototype and a function of the same name: kind 0 prefers the function.
    script.labels.add("later", 2, CScriptLabelRow::KIND_PROTOTYPE);
    EXPECT_EQ(script.labels.find("later", 0), 2);
    script.labels.add("Later", 9, CScriptLabelRow::KIND_FUNCTION);
    EXPECT_EQ(script.labels.find("LATER", 0), 9);
    EXPECT_EQ(script.labels.find("later", CScriptLabelRow::KIND_PROTOTYPE), 2);
    ASSERT_NE(script.labels.findRow("later"), nullptr);
    EXPECT_EQ(script.labels.findRow("later")->kind, CScriptLabelRow::KIND_FUNCTION);
    EXPECT_STREQ(script.labels.findRow("later")->name.c_str(), "Later");

    EXPECT_TRUE(script.addLabel("plain", 1));
    EXPECT_EQ(script.labels.find("plain", 0), 1);
    script.labels.clear();
    EXPECT_EQ(script.labels.find("main", 0), SCRIPT_NONE);
}

TEST(ScriptLabels, ParentLabelsHaveNegativeLines)
{
    CScript parent;
    addLines(parent, 20);
    parent.labels.add("helper", 5, CScriptLabelRow::KIND_FUNCTION);
    CScript child;
    child.setParentThread(parent.threads.create("_mainThread"));
    addLines(child, 3);
    EXPECT_EQ(child.labels.find("HELPER", 0), -15);
    EXPECT_STREQ(child.labels.getName(-15), "helper");
    EXPECT_STREQ(child.labels.getName(-16), "");
    EXPECT_STREQ(child.labels.getName(-21), "") << "beyond the chain";
    ASSERT_NE(child.labels.findRow("helper"), nullptr);
    EXPECT_EQ(child.labels.findRow("helper")->line, 5);
    EXPECT_EQ(child.lines.getLine(-15), parent.lines.getLine(5));
    EXPECT_EQ(child.lines.getLine(-21), nullptr);
    EXPECT_EQ(child.lines.getLine(3), nullptr);
}

TEST(ScriptDefines, NewestRowWinsAndParentIsSearched)
{
    CScript parent;
    parent.defines.add("MAXUNITS", "12", CScriptDefineRow::KIND_DEFINE);
    CScript child;
    child.setParentThread(parent.threads.create("_mainThread"));
    ASSERT_NE(child.defines.find("maxunits"), nullptr);
    EXPECT_STREQ(child.defines.find("maxunits")->value.text(), "12");

    child.defines.add("speed", "1", CScriptDefineRow::KIND_VDEFINE);
    child.defines.add("SPEED", "2", CScriptDefineRow::KIND_VDEFINE);
    // The second add keeps the first row, so both count though a search yields the newer value.
    EXPECT_EQ(child.defines.count(), 2);
    EXPECT_STREQ(child.defines.find("Speed")->value.text(), "2");
    EXPECT_EQ(child.defines.find("Speed")->kind, CScriptDefineRow::KIND_VDEFINE);
    EXPECT_EQ(child.defines.find("unknown"), nullptr);
}

}  // namespace
}  // namespace zq
