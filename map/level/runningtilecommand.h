#pragma once
// The tile command that is handing a removal request to the building that owns it: while its mode
// is not 0 the buildings' updates stand still; mode 2 asks the owner's update to clear the named
// group at the command's cell first.

#include <cstdint>

namespace zq {

class CTileGroup;

struct RunningTileCommand {
    int32_t mode = 0;  // 0 none runs, 2 a removal request for the owner
    CTileGroup* group = nullptr;
    int32_t x = 0;  // map units
    int32_t y = 0;
    int32_t value = 0;
};

// The level's running tile command (mode 0 between commands).
RunningTileCommand& runningTileCommand();

}  // namespace zq
