// The shortcut script functions over installed key sets: the search orders of the look-ups, the
// rebinding with its key file, and the calls from a script.
#include <gtest/gtest.h>

#include "platform/testsupport/fakekeystate.h"
#include "platform/input/virtualkeys.h"
#include "scriptif/engines/scriptig.h"
#include "commands/input/selectioncalls.h"
#include "scriptif/mediafunctions/shortcutfunctions.h"
#include "zqgen_lib/input/keyset.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <string>
#include <vector>

namespace zq {
namespace {

using namespace platform;

// The callbacks in the installed key sets append their names here, so a test can check which of
// them ran and in what order. The list outlives a test, so SetUp empties it, and tests that loop
// over cases empty it again before each call.
std::vector<std::string> g_calls;
std::vector<int32_t> g_recorded;

void recordDefaults()
{
    g_calls.push_back("defaults");
}

void recordChanged()
{
    g_calls.push_back("changed");
}

// Reports a successful save without touching a file.
bool recordSave()
{
    g_calls.push_back("save");
    return true;
}

// The prologue's result decides how the call ends: 0 returns true without recording, a negative
// one returns false, and only a positive one goes on to read the parameter.
bool cmdRecord(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(value)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_recorded.push_back(call->getParam(0)->getValue());
    return true;
}

// Adds one binding and then refreshes the key mask, so that usedKeys takes the new key into
// account. A key2 of 0 means a single key and picks the shorter makeBinding call.
void bind(_keyset& set, int16_t action, uint8_t key1, uint8_t key2 = 0)
{
    _keybinding binding;
    if (key2)
        _keyset::makeBinding(binding, action, 0, key1, key2);
    else
        _keyset::makeBinding(binding, action, 0, key1);
    set.addBinding(binding);
    set.updateKeyMask();
}

class ShortcutFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_recorded.clear();
        // The installed structure holds pointers to this fixture's own key sets, so it is valid
        // only as long as the fixture lives.
        sets.pressed = &pressed;
        sets.global = &global;
        sets.first = &first;
        sets.actions = &actions;
        sets.last = &last;
        sets.setDefaults = recordDefaults;
        sets.bindingsChanged = recordChanged;
        sets.save = recordSave;
        InstallShortcutKeySets(&sets);
    }
    // Uninstalls the sets before the fixture's members are destroyed; otherwise the shortcut
    // functions would keep pointers to dead objects.
    void TearDown() override { InstallShortcutKeySets(nullptr); }

    // Compiles and runs the text; false on a compile or run error.
    bool run(const char* text)
    {
        CScriptIG script;
        // The command is registered before the text is compiled, so that the scripts can call
        // record.
        script.commands.add("record", cmdRecord, false);
        script.addCodePart("<direct>", text);
        // The && stops at a failed compile, so a text that does not compile is never run.
        return script.compile() && script.run(nullptr) != SCRIPT_LINE_ERROR;
    }

    _keyset pressed;
    _keyset global;
    _keyset first;
    _keyset actions;
    _keyset last;
    ShortcutKeySets sets;
};

TEST_F(ShortcutFunctions, LookUpsSearchTheSetsInTheirOrders)
{
    // 601 is bound in the action set and the last set; the action set is asked before the last.
    bind(actions, 601, 'H');
    bind(last, 601, 'Q');
    // 641 is bound in the global set and the action set; the global set is asked first by
    // getForAction, the action set first by getAssignedAction.
    bind(global, 641, VK_TAB);
    // Tab carries 642 here but 641 in the global set, so the answer of the key look-up below tells
    // which set was asked first.
    bind(actions, 642, VK_TAB);
    // 4096 only in the first set, 631 only in the last.
    bind(first, 4096, VK_UP);
    bind(last, 631, VK_RETURN);

    struct Case {
        int32_t action;
        int32_t keys;
    };
    // Action 601 must give 'H' from the action set and not 'Q' from the last one. Action 999 is
    // bound nowhere and gives 0.
    for (const Case& c : {Case{601, 'H'}, Case{641, VK_TAB}, Case{4096, VK_UP}, Case{631, VK_RETURN}, Case{999, 0}})
        EXPECT_EQ(ShortcutGetForAction(c.action), c.keys) << c.action;

    // The same bindings read from key to action: Tab gives 642, not the global set's 641, and the
    // unbound 'Z' gives 0.
    for (const Case& c : {Case{601, 'H'}, Case{642, VK_TAB}, Case{4096, VK_UP}, Case{631, VK_RETURN}, Case{0, 'Z'}})
        EXPECT_EQ(ShortcutGetAssignedAction(c.keys), c.action) << c.keys;
}

TEST_F(ShortcutFunctions, GetForActionSkipsABindingWithoutAKey)
{
    // This binding exists but holds key 0. If the search ended at the first binding of the action,
    // the answer would be 0 instead of the 'T' from the action set.
    bind(first, 605, 0);
    bind(actions, 605, 'T');
    EXPECT_EQ(ShortcutGetForAction(605), 'T');
}

TEST_F(ShortcutFunctions, SetForActionRebindsTheOwningSetToTheLowestByteAndAlwaysSaves)
{
    bind(actions, 603, 'B');
    // bind runs twice for 603, the second time with 'C' as an extra key, yet the count below
    // accepts only one binding after the rebinding.
    bind(actions, 603, 'B', 'C');
    bind(global, 661, VK_SHIFT);

    struct Case {
        int32_t action;
        int32_t keys;
        _keyset* changed;
        int32_t expected;
    };
    // In the first case 0x1142 & 0xFF is 0x42, which is 'B'. Actions 629, 663 and 641 have no
    // binding beforehand, so for them the call must create one in the expected set.
    const Case cases[] = {
        {603, 0x1142 /* a modifier byte above 'B' is dropped */, &actions, 'B'},
        {629, 'K', &actions, 'K'},
        {663, VK_DELETE, &actions, VK_DELETE},
        {661, VK_CONTROL, &global, VK_CONTROL},
        {641, 'Q', &global, 'Q'},
    };
    for (const Case& c : cases) {
        // Emptied for each case, because the comparison below expects the calls of one rebinding
        // only.
        g_calls.clear();
        ShortcutSetForAction(c.action, c.keys);
        EXPECT_EQ(c.changed->getBindingKeys(int16_t(c.action)), c.expected) << c.action;
        int32_t count = 0;
        for (const _keybinding& binding : c.changed->bindings)
            count += binding.messageId == c.action ? 1 : 0;
        EXPECT_EQ(count, 1) << c.action;
        EXPECT_EQ(c.changed->usedKeys[size_t(c.expected)], 1) << c.action;
        // The change is announced before the file is saved, and each happens once per rebinding.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"changed", "save"})) << c.action;
    }
    // The old key of 603 is no longer polled.
    EXPECT_EQ(actions.usedKeys['C'], 0);
}

TEST_F(ShortcutFunctions, SetForActionOfAnotherActionChangesNoSetButWritesTheFile)
{
    bind(actions, 670, '0', VK_CONTROL);
    // None of these actions may be rebound: "changed" is missing from the calls, and only the save
    // runs.
    for (const int32_t action : {670, 609, 630, 4096, 32767}) {
        g_calls.clear();
        ShortcutSetForAction(action, 'P');
        EXPECT_EQ(g_calls, std::vector<std::string>{"save"}) << action;
    }
    // The whole two-key combination must survive, not just its lowest byte.
    EXPECT_EQ(actions.getBindingKeys(670), _keyset::makeKeys('0', VK_CONTROL));
    for (const _keyset* set : {&global, &first, &last})
        EXPECT_TRUE(set->bindings.empty());
}

TEST_F(ShortcutFunctions, SetDefaultsRestoresThenSaves)
{
    ShortcutSetDefaults();
    // The defaults must be in place before the save, or the file would be written from the old
    // bindings. The changed callback is not called on this path.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"defaults", "save"}));
}

TEST_F(ShortcutFunctions, GetPressedGivesOneHeldKeyAndNothingForTwo)
{
    platform::ScopedFakeKeyState keys;
    // Only the letters count as used keys, which is why the held Shift further down does not turn
    // 'K' into a two-key case.
    pressed.setUsedKeyRange('A', 'Z');
    EXPECT_EQ(ShortcutGetPressed(), 0);
    keys.fake.setKeyDown('K', true);
    EXPECT_EQ(ShortcutGetPressed(), 'K');
    // Keys the set does not use are not reported.
    keys.fake.setKeyDown(VK_SHIFT, true);
    EXPECT_EQ(ShortcutGetPressed(), 'K');
    keys.fake.setKeyDown('B', true);
    // Two used keys, 'K' and 'B', are down now; the answer is the same 0 as for no key.
    EXPECT_EQ(ShortcutGetPressed(), 0);
}

TEST_F(ShortcutFunctions, WithoutInstalledSetsEveryFunctionAnswersZero)
{
    bind(actions, 601, 'H');
    // The binding of 601 stays in the action set, so an answer of 0 below can only come from the
    // missing installation.
    InstallShortcutKeySets(nullptr);
    EXPECT_EQ(ShortcutGetForAction(601), 0);
    EXPECT_EQ(ShortcutGetAssignedAction('H'), 0);
    EXPECT_EQ(ShortcutGetPressed(), 0);
    ShortcutSetForAction(601, 'J');
    ShortcutSetDefaults();
    // Neither the set call nor the defaults call may reach a callback, so nothing is saved either.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(actions.getBindingKeys(601), 'H');
}

TEST_F(ShortcutFunctions, ScriptsReachTheFunctions)
{
    bind(actions, 602, 'W');
    // Key 75 is 'K'. The script reads 'W' first, rebinds 602, then finds 602 under 75 and 'K'
    // under 602. The pressed set has been given no keys, so the last record is 0.
    ASSERT_TRUE(run("record(shortcut::getForAction(602));"
                    "shortcut::setForAction(602, 75);"
                    "record(shortcut::getAssignedAction(75));"
                    "record(shortcut::getForAction(602));"
                    "record(shortcut::getPressed());"
                    "shortcut::setDefaults();"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{'W', 602, 'K', 0}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"changed", "save", "defaults", "save"}));
}

TEST_F(ShortcutFunctions, CuiEnableSwitchesThePlayersInputByTheValuesTruth)
{
    // The switch is global and outlives the fixture, so its state is kept here and put back at the
    // end.
    const bool was = cui_isEnabled();
    ASSERT_TRUE(run("cui::enable(0);"));
    EXPECT_FALSE(cui_isEnabled());
    // Any value but 0 should switch the input on; 7 shows that the test is not for 1.
    ASSERT_TRUE(run("cui::enable(7);"));
    EXPECT_TRUE(cui_isEnabled());
    // The call without an argument fails the script and must leave the switch as it was, here on.
    EXPECT_FALSE(run("cui::enable();"));
    EXPECT_TRUE(cui_isEnabled());
    cui_enable(was);
}

TEST_F(ShortcutFunctions, AWrongArgumentCountFailsTheScript)
{
    EXPECT_FALSE(run("shortcut::getForAction();"));
    EXPECT_FALSE(run("shortcut::setForAction(601);"));
    // A call refused for its argument count must neither change a binding nor save.
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace zq
