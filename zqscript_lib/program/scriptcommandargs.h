#pragma once
// Helpers shared by the commands of the built-in value types: the help/check/run protocol with
// one or more accepted type lists, texts of arguments, text results, script-given formats.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "zqscript_lib/program/scriptcommandset.h"

namespace zq {

class CScript;
class CScriptLine;
class CScriptParam;
class CScriptVar;

// The common part of every command: op 3 stores the help text; op 1 checks the call against the
// type lists (any one may match; "" is a call without parameter; an empty set of lists accepts any
// call). Answers 1 when a run should go on, 0 when the callback is to answer true, -1 for false.
// A run (op 2) answers 1 inline; the other ops take scriptCommandPrologueOther.
int scriptCommandPrologueOther(const char* help, std::initializer_list<const char*> typeLists, CScript* script,
                               CScriptLine* call, int16_t op);
inline int scriptCommandPrologue(const char* help, std::initializer_list<const char*> typeLists, CScript* script,
                                 CScriptLine* call, int16_t op)
{
    return op == SCRIPT_OP_RUN ? 1 : scriptCommandPrologueOther(help, typeLists, script, call, op);
}

// The text a parameter stands for ("" for none); raises for a value that is no text.
const char* scriptParamText(CScriptParam* param);

// True when the parameter is a text: a string literal or a variable of class "string".
bool scriptParamIsText(CScriptParam* param);

// The variable a parameter names, references followed; null when it names none.
CScriptVar* scriptParamVar(CScriptParam* param);

// A text that a command gives back as its result: one per command, valid until the command runs
// again. value() is the text handle (0 for no text).
class CScriptResultText {
public:
    CScriptResultText() = default;
    CScriptResultText(const CScriptResultText&) = delete;
    CScriptResultText& operator=(const CScriptResultText&) = delete;
    ~CScriptResultText();

    int32_t set(const std::string& text);
    int32_t setNone();

private:
    std::string storage;
    const char* text = nullptr;
    uint32_t handle = 0;
};

// Formats the call's parameters from index first on with the format text, checking every
// conversion against its value (see zqgen_lib/text/safeformat.h). False with the call's error text
// when the format is refused.
bool scriptFormatParams(const char* format, CScriptLine* call, int32_t first, std::string& out);

}  // namespace zq

namespace zq {
// The script-function call a "pfc" operand holds, or the call inside the line a "pfc" value
// names; null when there is none.
CScriptLine* scriptFunctionCallOf(CScriptParam* param, CScript* script);
}  // namespace zq
