#pragma once
// A text dump of a level's ground for golden comparisons: the size, every layer's min-tile numbers
// and effects, the code grid and the attribute grid, one line per row with runs of equal values
// written once with their count ("value*count").

#include <string>

namespace zq {

class CLevelData;

std::string dumpLevelGround(CLevelData& level);

}  // namespace zq
