#pragma once
// The game script's frozen threads: the ids of the threads the scripts froze. Kept for the save
// game until the script classes that freeze threads land.

#include <cstdint>
#include <vector>

namespace zq {

std::vector<int32_t>& frozenScriptThreads();

}  // namespace zq
