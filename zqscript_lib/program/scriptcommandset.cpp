// The command table: commands and class methods by name, with their callbacks.

#include "zqscript_lib/program/scriptcommandset.h"

#include <memory>

#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvararray.h"

namespace zq {

namespace {
// Keeps callbacks in rows whose positions serve as command indexes, with a map from lower-case
// names to those positions. A lookup by name searches the own rows, then each parent set in turn,
// and folds the distance walked into a negative index; lookups by index undo that walk.
// Registration goes through add, also for methods, which are stored under their type's name, a dot
// and the method name. Argument checking works on the call alone and reports through its error
// text. This slot carries a help text from a callback back to getHelp.
const char* g_helpText = nullptr;
}

void scriptSetHelpText(const char* text)
{
    g_helpText = text;
}

const char* scriptHelpText()
{
    return g_helpText;
}

// Looked up through the owner on each call, so nothing is cached here. A set without an owner, or
// whose owner has no parent, ends the chain.
const CScriptCommandSet* CScriptCommandSet::parentSet() const
{
    const CScriptTableLink* parent = owner ? owner->parentTables() : nullptr;
    return parent ? &parent->commandTable() : nullptr;
}

bool CScriptCommandSet::add(const char* name, ScriptCommandCallback callback, bool floatResult, bool valueOnly)
{
    // find also searches the parents, so a child cannot redefine a parent's command, not even in
    // different case.
    if (!name || find(name) != SCRIPT_NONE)
        return false;
    // The map entry takes the row's position from the current size, so it has to be made before
    // the row is appended.
    byName.emplace(scriptLowerName(name), static_cast<int32_t>(rows.size()));
    uint16_t resultFlags = floatResult ? CScriptCommandRow::RF_FLOAT : uint16_t(0);
    if (valueOnly)
        resultFlags |= CScriptCommandRow::RF_VALUE;
    rows.push_back(CScriptCommandRow{name, callback, resultFlags});
    return true;
}

int32_t CScriptCommandSet::find(const char* name) const
{
    if (!name)
        return SCRIPT_NONE;
    const std::string lower = scriptLowerName(name);
    int32_t offset = 0;
    for (const CScriptCommandSet* set = this; set;) {
        const auto it = set->byName.find(lower);
        if (it != set->byName.end())
            return it->second + offset;
        set = set->parentSet();
        // Parent rows lie just below zero. With a parent of 10 rows, its row 3 gets 3 - 10 = -7;
        // with a grandparent of 5 rows, its row 2 gets 2 - 15 = -13. The numbers depend on the
        // parents' sizes, so adding rows to a parent shifts the negative indexes already handed
        // out.
        if (set)
            offset -= set->count();
    }
    return SCRIPT_NONE;
}

const CScriptCommandRow* CScriptCommandSet::parentCommand(int32_t index) const
{
    const CScriptCommandSet* set = this;
    while (index < 0) {
        set = set->parentSet();
        if (!set)
            return nullptr;
        // Reverses the offsets of find: -13 becomes -3 after a parent of 10 rows and 2 after a
        // grandparent of 5, which is the row's own position there. Running out of parents gives
        // null.
        index += set->count();
    }
    return index < set->count() ? &set->rows[index] : nullptr;
}

const char* CScriptCommandSet::getName(int32_t index) const
{
    const CScriptCommandRow* row = getCommand(index);
    return row ? row->name.c_str() : nullptr;
}

ScriptCommandCallback CScriptCommandSet::getCallback(int32_t index) const
{
    const CScriptCommandRow* row = getCommand(index);
    return row ? row->callback : nullptr;
}

bool CScriptCommandSet::isFloatResult(int32_t index) const
{
    const CScriptCommandRow* row = getCommand(index);
    return row && (row->resultFlags & CScriptCommandRow::RF_FLOAT);
}

ScriptCommandCallback CScriptCommandSet::getCallbackByName(const char* name) const
{
    const int32_t index = find(name);
    return index == SCRIPT_NONE ? nullptr : getCallback(index);
}

const char* CScriptCommandSet::getHelp(int32_t index) const
{
    ScriptCommandCallback callback = getCallback(index);
    if (!callback)
        return nullptr;
    // Receiver, script and call are all null here, so a callback must answer the help op before it
    // touches any of them.
    if (!callback(nullptr, nullptr, nullptr, SCRIPT_OP_HELP))
        return nullptr;
    return g_helpText;
}

void CScriptCommandSet::appendNames(std::string& text) const
{
    for (const CScriptCommandRow& row : rows) {
        text += row.name;
        text += '\n';
    }
}

bool scriptCheckParams(const char* typeList, CScriptLine* call, int32_t count, const CScriptClasses* classes,
                       CScriptVars* compileVars)
{
    if (!call)
        return false;
    // The count is compared even when no types can be checked, and a mismatch replaces the call's
    // error text.
    if (call->getParamCount() != count) {
        call->setError("%d parameters expected...", count);
        return false;
    }
    // Types are compared only while compiling; without compile variables a matching count is
    // enough.
    if (!typeList || !*typeList || !compileVars)
        return true;
    // Word i of the comma-separated list describes argument i; arguments without a word pass.
    const std::string list(typeList);
    size_t start = 0;
    // After the last word, start lies one past the list's size and ends the loop. For "int,*" the
    // words begin at 0 and 4, then start becomes 6 while the size is 5, so a third argument would
    // pass unchecked.
    for (int32_t i = 0; i < count && start <= list.size(); ++i) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string word = list.substr(start, end - start);
        start = end + 1;
        if (word == "*")
            continue;
        CScriptParam* param = call->getParam(i);
        if (!scriptParamMatchesType(param, compileVars, classes, word.c_str())) {
            const char* text = param->getSourceText();
            // The parameter number in the message counts from 0. A parameter without source text
            // is shown by its type name.
            call->setError("Wrong type for parameter %d:'%s', expected '%s'...", i, *text ? text : param->getTypeName(),
                           word.c_str());
            return false;
        }
    }
    return true;
}

bool scriptAddMethod(const char* methodName, CScriptVar* prototype, CScriptCommandSet* commands,
                     ScriptCommandCallback callback, bool floatResult, bool valueOnly)
{
    if (!methodName || !prototype || !commands)
        return false;
    std::string name = prototype->getTypeName();
    name += '.';
    name += methodName;
    return commands->add(name.c_str(), callback, floatResult, valueOnly);
}

bool scriptAddArrayMethods(CScriptCommandSet* commands, CScriptVar* prototype)
{
    std::unique_ptr<CScriptVarArray> untyped;
    if (!prototype) {
        untyped = std::make_unique<CScriptVarArray>(nullptr, SCRIPT_NONE);
        prototype = untyped.get();
    }
    struct Method {
        const char* name;
        ScriptCommandCallback callback;
    };
    static const Method methods[] = {
        {"add", CScriptVarArray::cmdAdd},     {"delete", CScriptVarArray::cmdDelete},
        {"swap", CScriptVarArray::cmdSwap},   {"clear", CScriptVarArray::cmdClear},
        {"fill", CScriptVarArray::cmdFill},   {"append", CScriptVarArray::cmdAppend},
    };
    for (const Method& method : methods) {
        // All six are registered as value-only with an integer result. A refused name, such as one
        // registered before, ends the loop, and the methods added up to then stay in the table.
        if (!scriptAddMethod(method.name, prototype, commands, method.callback, false, true))
            return false;
    }
    return true;
}

}  // namespace zq
