#pragma once
// The game script's frozen threads: the ids of the threads game::freeze stopped, which unfreezing
// starts again; the save game keeps them.

#include <cstdint>
#include <vector>

namespace zq {

std::vector<int32_t>& frozenScriptThreads();

}  // namespace zq
