#pragma once
// Line execution: runs one compiled line for the current script thread.
//
// Results: 0 done; 3 done, run the next line at once; 4 done, end the slice; 256 runtime error
// (the line's error text says why); 4096 the end of the script was reached.

#include <cstdint>

namespace zq {

class CScriptLine;

enum : int32_t {
    SCRIPT_LINE_DONE = 0,
    SCRIPT_LINE_NEXT_AT_ONCE = 3,
    SCRIPT_LINE_END_SLICE = 4,
    SCRIPT_LINE_ERROR = 256,
    SCRIPT_LINE_END = 4096
};

int32_t scriptExecuteLine(CScriptLine* line);

}  // namespace zq
