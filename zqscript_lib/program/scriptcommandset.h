#pragma once
// CScriptCommandSet: every function a script can call and every method of a script value type is
// a native callback registered here by name. Row positions are the command indexes compiled code
// keeps; a parent script's rows are reached from a child with negative indexes.
//
// The callback protocol: callback(receiver, script, call, op)
//   op 1 check (compile time, no receiver): checks the call's arguments, false with the call's
//        error text when the call is refused;
//   op 2 run: reads the arguments, does the work, leaves the value in the call's result word;
//        false is a runtime error with the call's error text;
//   op 3 help: stores its static help text with scriptSetHelpText; true.
// Any other op answers false.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqscript_lib/support/scripttablelink.h"

namespace zq {

class CScript;
class CScriptClasses;
class CScriptLine;
class CScriptVar;
class CScriptVars;

using ScriptCommandCallback = bool (*)(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);

enum : int16_t { SCRIPT_OP_CHECK = 1, SCRIPT_OP_RUN = 2, SCRIPT_OP_HELP = 3 };

struct CScriptCommandRow {
    static constexpr uint16_t RF_FLOAT = 0x0001;
    // A method that reads its arguments and works on its receiver's value alone: it never looks at
    // or changes the running thread, its stack, the script or the clock (no sleep, wait, yield,
    // end, no line of its own), so a line that calls it runs as any line of plain expressions.
    static constexpr uint16_t RF_VALUE = 0x0002;

    std::string name;
    ScriptCommandCallback callback = nullptr;
    uint16_t resultFlags = 0;
};

class CScriptCommandSet {
public:
    explicit CScriptCommandSet(const CScriptTableLink* owner) : owner(owner) {}
    CScriptCommandSet(const CScriptCommandSet&) = delete;
    CScriptCommandSet& operator=(const CScriptCommandSet&) = delete;
    virtual ~CScriptCommandSet() = default;

    // False when the name is known here or in a parent (compared without case). valueOnly marks
    // the row RF_VALUE.
    bool add(const char* name, ScriptCommandCallback callback, bool floatResult, bool valueOnly = false);
    // Own rows first, then the parent chain with negative indexes; 0x80000000 when unknown.
    int32_t find(const char* name) const;
    const CScriptCommandRow* getCommand(int32_t index) const
    {
        if (index >= 0)
            return index < count() ? &rows[static_cast<size_t>(index)] : nullptr;
        return parentCommand(index);
    }
    const char* getName(int32_t index) const;
    ScriptCommandCallback getCallback(int32_t index) const;
    bool isFloatResult(int32_t index) const;
    ScriptCommandCallback getCallbackByName(const char* name) const;
    // The row's help text (op 3), or null.
    const char* getHelp(int32_t index) const;
    void clear()
    {
        rows.clear();
        byName.clear();
    }
    int32_t count() const { return static_cast<int32_t>(rows.size()); }
    // The own rows' names, each followed by a line feed.
    void appendNames(std::string& text) const;

private:
    const CScriptCommandSet* parentSet() const;
    // getCommand for a row of the parent chain (index < 0).
    const CScriptCommandRow* parentCommand(int32_t index) const;

    const CScriptTableLink* owner;
    std::vector<CScriptCommandRow> rows;
    // Lower-case name to the row's position.
    std::unordered_map<std::string, int32_t> byName;
};

// The process-wide help-text slot of op 3.
void scriptSetHelpText(const char* text);
const char* scriptHelpText();

// Checks a call's argument count and, while compiling, the kinds of its arguments against a type
// list ("*" anything; a class name, "int", "float", "string", "value", "pfc", each optionally
// followed by "&" for a variable of that class), one comma-separated word per argument.
bool scriptCheckParams(const char* typeList, CScriptLine* call, int32_t count, const CScriptClasses* classes,
                       CScriptVars* compileVars);

// Registers "<type name>.<method>" through CScriptCommandSet::add (valueOnly: see RF_VALUE).
bool scriptAddMethod(const char* methodName, CScriptVar* prototype, CScriptCommandSet* commands,
                     ScriptCommandCallback callback, bool floatResult, bool valueOnly = false);

// Registers the array methods "add", "delete", "swap", "clear", "fill", "append" for the
// prototype's array class (an untyped "array" prototype when null), stopping at the first failure.
bool scriptAddArrayMethods(CScriptCommandSet* commands, CScriptVar* prototype);

// Where print's text goes besides standard output (the game shows it in its console window and
// writes it to its log): each print call's whole text at once. Null: standard output only.
using ScriptPrintHook = void (*)(const char* text);
void setScriptPrintHook(ScriptPrintHook hook);

// Built-in commands of every engine.
bool scriptCmdPrint(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
bool scriptCmdPfunc(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
bool scriptCmdDump(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
bool scriptCmdSetMaxExecutionMs(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);

}  // namespace zq
