// Tests of the trigger blocks' script text: process, edit, view and info calls, dummy fills, and
// names that would break the text open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/missions/triggerblock.h"

namespace zq {
namespace {

// Builds a block in one expression for the case tables. Item 0 is the function's name and the rest
// are its arguments; the position matters, as it also numbers the dummy lists. A null result
// stands for no result variable.
CTriggerBlock block(int16_t kind, std::vector<std::string> items, const char* result = nullptr)
{
    CTriggerBlock b;
    b.kind = kind;
    for (size_t i = 0; i < items.size(); ++i)
        b.setItem(int32_t(i), items[i]);
    b.setResultVariable(result);
    return b;
}

// Each block is turned into all four texts, which differ in mode, in the number after it and in
// which variables are filled in.
TEST(TriggerBlock, CallsOfEachKind)
{
    struct Case {
        const char* what;
        CTriggerBlock block;
        const char* process;
        const char* edit;
        const char* view;
        const char* info;
    };
    // In the first case "(1,2)" is item 2, so the process call first fills g_iDummies2 and then
    // passes that name. Edit and view pass the name without the fill. A result variable replaces
    // the first g_iDummy, and a trigger's iFired the second, both in the process call alone. An
    // empty last argument still leaves its comma.
    const Case cases[] = {
        {"an action with a list argument", block(TRIGGERBLOCK_ACTION, {"spawn", "3", "(1,2)"}),
         "g_iDummies2.fill (1,2);\nact_spawn (TM_PROCESS, 0, g_iDummy, g_iDummy, 3,g_iDummies2)",
         "act_spawn (TM_EDIT, 4, g_iDummy, g_iDummy, 3,g_iDummies2)",
         "act_spawn (TM_VIEW, 0, g_iDummy, g_iDummy, 3,g_iDummies2)", "i_act_spawn ()"},
        {"an action with a result variable", block(TRIGGERBLOCK_ACTION, {"count", "7"}, "iUnits"),
         "act_count (TM_PROCESS, 0, iUnits, g_iDummy, 7)", "act_count (TM_EDIT, 4, g_iDummy, g_iDummy, 7)",
         "act_count (TM_VIEW, 0, g_iDummy, g_iDummy, 7)", "i_act_count ()"},
        {"an action without arguments", block(TRIGGERBLOCK_ACTION, {"win"}),
         "act_win (TM_PROCESS, 0, g_iDummy, g_iDummy)", "act_win (TM_EDIT, 4, g_iDummy, g_iDummy)",
         "act_win (TM_VIEW, 0, g_iDummy, g_iDummy)", "i_act_win ()"},
        {"a trigger whose argument holds a bar", block(TRIGGERBLOCK_TRIGGER, {"timer", "(1|2)", ""}),
         "trg_timer (TM_PROCESS, 0, g_iDummy, iFired, (1|2),)", "trg_timer (TM_EDIT, 4, g_iDummy, g_iDummy, (1|2),)",
         "trg_timer (TM_VIEW, 0, g_iDummy, g_iDummy, (1|2),)", "i_trg_timer ()"},
        {"a trigger without arguments", block(TRIGGERBLOCK_TRIGGER, {"always"}),
         "trg_always (TM_PROCESS, 0, g_iDummy, iFired)", "trg_always (TM_EDIT, 4, g_iDummy, g_iDummy)",
         "trg_always (TM_VIEW, 0, g_iDummy, g_iDummy)", "i_trg_always ()"},
        {"another kind", block(3, {"x"}), "", "", "", ""},
        {"no items", block(TRIGGERBLOCK_ACTION, {}), "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.block.getProcessCall(), c.process) << c.what;
        // The 4 is passed straight into the call as its second argument.
        EXPECT_EQ(c.block.getEditCall(4), c.edit) << c.what;
        EXPECT_EQ(c.block.getViewCall(), c.view) << c.what;
        EXPECT_EQ(c.block.getInfoCall(), c.info) << c.what;
    }
}

// A name goes into the script as code, so anything but an identifier could end the call early and
// add statements of its own.
TEST(TriggerBlock, NamesThatAreNoIdentifiersAreRefused)
{
    struct Case {
        const char* what;
        CTriggerBlock block;
        const char* error;
    };
    const Case cases[] = {
        {"a name with a semicolon", block(TRIGGERBLOCK_ACTION, {"win (); quit", "1"}), "item 0"},
        {"a name with a line break", block(TRIGGERBLOCK_TRIGGER, {"a\nb"}), "item 0"},
        {"a name with a leading digit", block(TRIGGERBLOCK_TRIGGER, {"1a"}), "item 0"},
        {"an empty name", block(TRIGGERBLOCK_TRIGGER, {"", "1"}), "item 0"},
        {"a result variable with a semicolon", block(TRIGGERBLOCK_ACTION, {"count"}, "i; quit ()"),
         "result variable"},
        {"a result variable with a line break", block(TRIGGERBLOCK_ACTION, {"count"}, "i\n"), "result variable"},
    };
    for (const Case& c : cases) {
        // One bad name empties every text, even those that would not contain it, such as the info
        // call for a bad result variable.
        for (const std::string& text : {c.block.getProcessCall(), c.block.getEditCall(0), c.block.getViewCall(),
                                        c.block.getInfoCall(), c.block.getFunctionName(), c.block.getArgumentList(),
                                        c.block.getDummyFills()})
            EXPECT_EQ(text, "") << c.what;
        // Read after the calls above, and compared by part of the message: it has to say which
        // name was refused.
        EXPECT_NE(c.block.error().find(c.error), std::string::npos) << c.what << ": " << c.block.error();
    }
    // Arguments pass as written, and a good block clears the error.
    CTriggerBlock good = block(TRIGGERBLOCK_ACTION, {"say", "\"a;b\""});
    // Only names are checked; a semicolon inside a quoted argument goes through unchanged.
    EXPECT_EQ(good.getProcessCall(), "act_say (TM_PROCESS, 0, g_iDummy, g_iDummy, \"a;b\")");
    EXPECT_EQ(good.error(), "");
}

TEST(TriggerBlock, CopyClearAndGrowingItems)
{
    CTriggerBlock b = block(TRIGGERBLOCK_ACTION, {"go"}, "iOut");
    // Setting item 3 of a block with one item fills the gap with empty items.
    b.setItem(3, "(4)");
    b.flag = 1;
    b.further = 9;
    EXPECT_EQ(b.items, (std::vector<std::string>{"go", "", "", "(4)"}));
    const CTriggerBlock copy = b;
    // The empty items keep their commas, so "(4)" stays the third argument, and its list takes the
    // number 3 from its position.
    EXPECT_EQ(copy.getProcessCall(), "g_iDummies3.fill (4);\nact_go (TM_PROCESS, 0, iOut, g_iDummy, ,,g_iDummies3)");
    EXPECT_EQ(copy.flag, 1);
    EXPECT_EQ(copy.further, 9);
    b.clear();
    EXPECT_TRUE(b.items.empty());
    EXPECT_FALSE(b.resultVariable.has_value());
    // The copy was made before clear and has to keep its own items.
    EXPECT_EQ(copy.items.size(), 4u);
}

}  // namespace
}  // namespace zq
