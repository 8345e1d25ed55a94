// The shortcut script functions over the key sets the application installs and the key names of
// the language texts, and cui::enable, which switches the player's input on and off.
#include "scriptif/mediafunctions/shortcutfunctions.h"

#include "commands/input/selectioncalls.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/input/keyset.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scripthandles.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace zq {

namespace {

// Borrowed from the caller of InstallShortcutKeySets and null until then; the public functions
// that use the sets test it before reading a member.
const ShortcutKeySets* g_shortcutSets = nullptr;

// The actions setForAction rebinds in the action set, as inclusive ranges.
constexpr std::array<std::array<int32_t, 2>, 5> kInGameActions{{{601, 608}, {621, 629}, {631, 631}, {651, 653},
                                                                 {663, 663}}};
// These ids share no value with the ranges above, so an action belongs to one set at most: 661 and
// 662 are rebound in the global set, 663 in the action set.
constexpr std::array<int32_t, 3> kModifierActions{641, 661, 662};

// Both ends of a range count: 629 and 631 are in-game actions, while 630 falls between two ranges
// and is not.
bool isInGameAction(int32_t action)
{
    for (const auto& range : kInGameActions) {
        if (action >= range[0] && action <= range[1])
            return true;
    }
    return false;
}

bool isModifierAction(int32_t action)
{
    for (const int32_t id : kModifierActions) {
        if (action == id)
            return true;
    }
    return false;
}

// Replaces the action's bindings in the set by one binding of the single key.
void rebind(_keyset* set, int32_t action, uint8_t key)
{
    // Null arrives here when the action is in neither list or when its set was not installed;
    // nothing is changed then.
    if (!set)
        return;
    // The old bindings go first; otherwise the action would keep its former keys beside the new
    // one.
    set->removeBinding(int16_t(action));
    _keybinding binding;
    _keyset::makeBinding(binding, int16_t(action), 0, key);
    set->addBinding(binding);
    // Refreshed last, once the set holds its final bindings, so that the mask matches them.
    set->updateKeyMask();
}

// The item of the language texts whose columns name the keys by virtual-key code.
constexpr int16_t kKeyNameItem = 2;

const char* keyName(int32_t code)
{
    const char* name = g_tdb.getString(kKeyNameItem, int16_t(code), 0);
    // A missing name becomes an empty text because ShortcutGetString measures the names with
    // strlen and builds strings from them, which null would break.
    return name ? name : "";
}

void saveKeys()
{
    // Callers must have checked g_shortcutSets already, as it is read here without a test. The
    // answer of save is dropped, so a failed write is not reported to the script.
    if (g_shortcutSets->save)
        g_shortcutSets->save();
}

bool cmdGetPressed(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(ShortcutGetPressed());
    return true;
}

bool cmdGetForAction(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iUiAction)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(ShortcutGetForAction(call->getParam(0)->getValue()));
    return true;
}

bool cmdGetAssignedAction(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iUb4ShortCut)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(ShortcutGetAssignedAction(call->getParam(0)->getValue()));
    return true;
}

bool cmdSetForAction(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iUiAction, iUb4ShortCut)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    ShortcutSetForAction(call->getParam(0)->getValue(), call->getParam(1)->getValue());
    // The answer is 0 whether or not a binding changed, so a script cannot tell from it that an
    // action was ignored.
    call->setResult(0);
    return true;
}

// The text of getString, valid until the next call. The handle table is made first, so that it
// outlives the text, which gives its handle back at exit.
CScriptResultText& keyNameText()
{
    scriptHandles();
    static CScriptResultText text;
    return text;
}

bool cmdGetString(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(iUb4ShortCut)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The string returned by ShortcutGetString ends with this statement; the static text object is
    // what stands behind the result afterwards.
    call->setResult(keyNameText().set(ShortcutGetString(call->getParam(0)->getValue())));
    return true;
}

// Leaves the result as it was.
bool cmdSetDefaults(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    ShortcutSetDefaults();
    return true;
}

// (bEnable): the player's input on for a true value, off for 0; answers 0.
bool cmdCuiEnable(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bEnable)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Every non-zero value switches the input on, so 2 or -1 acts like 1.
    cui_enable(call->getParam(0)->getValue() != 0);
    call->setResult(0);
    return true;
}

constexpr ScriptFunctionEntry kCommands[] = {{"cui::enable", cmdCuiEnable},
                                                    {"shortcut::getPressed", cmdGetPressed},
                                                    {"shortcut::getString", cmdGetString},
                                                    {"shortcut::getForAction", cmdGetForAction},
                                                    {"shortcut::getAssignedAction", cmdGetAssignedAction},
                                                    {"shortcut::setForAction", cmdSetForAction},
                                                    {"shortcut::setDefaults", cmdSetDefaults}};

}  // namespace

void InstallShortcutKeySets(const ShortcutKeySets* sets)
{
    // Only the pointer is kept, so the structure must live until another one or null is installed,
    // and later changes to its members take effect at once.
    g_shortcutSets = sets;
}

int32_t ShortcutGetPressed()
{
    if (!g_shortcutSets || !g_shortcutSets->pressed)
        return 0;
    const int32_t keys = g_shortcutSets->pressed->getPressedKeys();
    // A used second byte means that more than one key is held: 0x0041 is returned as it is, while
    // 0x4241 gives 0.
    return (keys & 0xFF00) ? 0 : keys;
}

int32_t ShortcutGetForAction(int32_t action)
{
    if (!g_shortcutSets)
        return 0;
    // The global set comes before the action set here, the reverse of ShortcutGetAssignedAction;
    // the order decides which binding is shown when several sets bind the action.
    for (const _keyset* set : {g_shortcutSets->first, g_shortcutSets->global, g_shortcutSets->actions,
                               g_shortcutSets->last}) {
        const int32_t keys = set ? set->getBindingKeys(int16_t(action)) : 0;
        // The low byte holds the key itself, so a value such as 0x1100, with only the second byte
        // used, does not end the search.
        if (keys & 0xFF)
            return keys;
    }
    return 0;
}

int32_t ShortcutGetAssignedAction(int32_t keys)
{
    if (!g_shortcutSets)
        return 0;
    // With the same keys bound in both sets, the action set wins over the global one.
    for (const _keyset* set : {g_shortcutSets->first, g_shortcutSets->actions, g_shortcutSets->global,
                               g_shortcutSets->last}) {
        // The keys are compared whole, without the masking that ShortcutSetForAction does; 0
        // stands for no binding and lets the search go on.
        const int16_t action = set ? set->findBinding(keys) : int16_t(0);
        if (action != 0)
            return action;
    }
    return 0;
}

void ShortcutSetForAction(int32_t action, int32_t keys)
{
    if (!g_shortcutSets)
        return;
    // Anything above the low byte is dropped: 0x1141 is bound as 0x41, without its modifier.
    const uint8_t key = uint8_t(keys & 0xFF);
    _keyset* changed = nullptr;
    if (isInGameAction(action))
        changed = g_shortcutSets->actions;
    else if (isModifierAction(action))
        changed = g_shortcutSets->global;
    // For an action in neither list changed is still null, and rebind returns at once.
    rebind(changed, action, key);
    if (changed && g_shortcutSets->bindingsChanged)
        g_shortcutSets->bindingsChanged();
    // Runs even when no set was changed, and after bindingsChanged, so the application has reacted
    // before the file is written.
    saveKeys();
}

void ShortcutSetDefaults()
{
    if (!g_shortcutSets)
        return;
    // The defaults are restored before saving, so that the key file receives them and not the old
    // bindings.
    if (g_shortcutSets->setDefaults)
        g_shortcutSets->setDefaults();
    saveKeys();
}

std::string ShortcutGetString(int32_t keys)
{
    // Keeping two bytes also makes the value non-negative, which the division and remainder below
    // rely on.
    const int32_t combination = keys & 0xFFFF;
    if (combination < 256)
        return keyName(combination);
    // For 0x1141, which is 4417, the division gives 17 for the modifier and the remainder gives 65
    // for the key.
    const char* modifier = keyName(combination / 256);
    const char* key = keyName(combination % 256);
    // Sized for both names and the plus sign: names of 4 and 1 characters need 6.
    std::string text(std::strlen(modifier) + 1 + std::strlen(key), '\0');
    // The size passed is one larger than the text because snprintf counts its closing zero, which
    // lands on the string's own terminator; without the extra one the last character would be cut
    // off.
    std::snprintf(text.data(), text.size() + 1, "%s+%s", modifier, key);
    return text;
}

ScriptCommandCallback ShortcutFunction(const char* name)
{
    return findScriptFunction(kCommands, name);
}

}  // namespace zq
