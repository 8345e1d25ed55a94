#pragma once
// The variables a variable owns: the elements of an array and the members of an instance of a
// class declared in script text. Save-game loading and the debug dump walk them.

#include <cstdint>

namespace zq {

class CScriptVar;

// How many variables the variable owns (0 for a reference or a plain value).
int32_t scriptChildCount(CScriptVar* var);
// The owned variable at the position, or null outside.
CScriptVar* scriptChildAt(CScriptVar* var, int32_t position);

}  // namespace zq
