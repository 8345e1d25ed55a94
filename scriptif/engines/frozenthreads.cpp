// The game script's frozen-thread list.
#include "scriptif/engines/frozenthreads.h"

namespace zq {

std::vector<int32_t>& frozenScriptThreads()
{
    static std::vector<int32_t> threads;
    return threads;
}

}  // namespace zq
