/*
 * Scans the first adapter's mode list and stops at the first match, so an empty table offers no
 * mode.
 */
#include "gfx/displaymodeenumerator.h"

namespace zq {

bool DisplayModeEnumerator::isVideoModeValid(int32_t width, int32_t height, int32_t refreshRate) const
{
    if (adapters.empty())
        return false;
    for (const VideoMode& mode : adapters.front()) {
        if (mode.width == width && mode.height == height && (refreshRate == -1 || mode.refreshRate == refreshRate))
            return true;
    }
    return false;
}

}  // namespace zq
