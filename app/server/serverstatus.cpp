// The dedicated server's status lines.
#include "app/server/serverstatus.h"

namespace zq {

// Lays the four counters out as one text of four lines, each number right-aligned in eight columns
// and each line closed by a newline.
_string FormatServerStatus(int32_t framesPerSecond, int32_t objects, int32_t secondListObjects,
                           int32_t routeRequests)
{
    _string text;
    text.format("  vfps: %8d\n  objs: %8d\n pobjs: %8d\n rsreq: %8d\n", int(framesPerSecond), int(objects),
                int(secondListObjects), int(routeRequests));
    return text;
}

}  // namespace zq
