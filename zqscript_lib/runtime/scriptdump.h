#pragma once
// Debug dumps of a script: the text of one variable for the stack report (CScript::dumpDebugInfo
// writes the reports themselves).

#include <cstdint>

#include "zqgen_lib/text/string.h"

namespace zq {

class CScriptClasses;
class CScriptVar;

// The message-bus channel of the dump's progress texts.
constexpr int16_t SCRIPT_DUMP_CHANNEL = 10;

// The text of one variable at a nesting depth: its type name, name and value, or its elements
// and members line by line. classes gives the member tables of native classes (may be null).
// Every 25th call at depth 0 sends "." on the progress channel.
_string formatScriptVar(const char* name, CScriptVar* var, int32_t depth, CScriptClasses* classes = nullptr);
// Starts the count of depth-0 calls again (tests).
void formatScriptVarResetCount();

}  // namespace zq
