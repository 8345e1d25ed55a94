// The level's running tile command.
#include "map/level/runningtilecommand.h"

namespace zq {

RunningTileCommand& runningTileCommand()
{
    static RunningTileCommand running;
    return running;
}

}  // namespace zq
