// Path flag markers for the object debug overlay.
#include "movement/pathdebug.h"

#include "behaviour/effects/effectspawner.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <cstddef>

namespace zq {

namespace {

struct FlagMarker {
    uint16_t flag;
    int32_t param;
};

constexpr FlagMarker kFlagMarkers[] = {{1, 0x7}, {2, 0x105}, {4, 0x10A}};
constexpr int32_t kZeroLengthParam = 0x20A;

int16_t markerCoordinate(float v)
{
    // Clamping before the narrowing pins a far coordinate at the 16-bit limit instead of letting
    // it wrap: 40000 becomes 32767.
    return int16_t(std::clamp<int32_t>(truncateToLong(v), INT16_MIN, INT16_MAX));
}

}  // namespace

void drawPathDebug(const _OBJECT& object)
{
    const _vector2D* points = pathPoints(object);
    const _PATHSEGMENT* segments = pathSegments(object);
    if (!points || !segments)
        return;
    // One index serves both arrays, so each must hold at least sPathCount entries.
    for (int32_t i = 0; i < object.sPathCount; ++i) {
        const int16_t x = markerCoordinate(points[i].x);
        const int16_t y = markerCoordinate(points[i].y);
        const _PATHSEGMENT& segment = segments[i];
        // The flags are tested as separate bits, so a segment with flags 5 gets two effects at the
        // same spot, with parameters 0x7 and 0x10A.
        for (const FlagMarker& marker : kFlagMarkers) {
            if (segment.flags & marker.flag)
                addOtao(x, y, kOtaoDebugMark, marker.param);
        }
        if (segment.length == 0.0f)
            addOtao(x, y, kOtaoDebugCross, kZeroLengthParam);
    }
}

}  // namespace zq
