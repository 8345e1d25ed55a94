// The per-tick movement step of an object and its movement segment.
#include "objects/motion/movementstep.h"

#include "behaviour/events/events.h"
#include "movement/movement.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"

namespace zq {

namespace {


bool g_live = false;

// Sets the live-run switch for one scope.
class LiveRunScope {
public:
    LiveRunScope() : m_previous(g_live) { g_live = true; }
    ~LiveRunScope() { g_live = m_previous; }
    LiveRunScope(const LiveRunScope&) = delete;
    LiveRunScope& operator=(const LiveRunScope&) = delete;

private:
    bool m_previous;
};

// Segment ends: 0 the start, 1 the end. The 3-D line keeps y doubled and the height.
void recordSegmentEnd(_OBJECT& object, int32_t end)
{
    const float x = objectMapX(object);
    const float y = objectMapY(object);
    object.line.fValues[end] = x;
    object.line.fValues[2 + end] = y;
    object.line3D.fValues[end] = x;
    object.line3D.fValues[2 + end] = 2.0f * y;
    object.line3D.fValues[6 + end] = object.fHeight;
}

}  // namespace

void queuePeriodicMovCmds(const _OBJECT& object, MovCmdQueue queue, int32_t gameTime, int32_t elapsed)
{
    // Every machine cuts its span at the speed-review marks so that host and clients integrate
    // the same segments; the review itself runs on the host path only (applyMovCmds).
    insertPeriodicMovCmds(queue, gameTime, kSpeedControlPeriod, elapsed, MOVCMD_SPEEDCONTROL);
    if (object.sDriveTurnPeriod > 0)
        insertPeriodicMovCmds(queue, gameTime, object.sDriveTurnPeriod, elapsed, MOVCMD_CHANGEDRIVEDIRECTION);
}

void applyMovementStep(_OBJECT& object, MovCmdQueue queue, int32_t elapsed, int32_t gameTime)
{
    recordSegmentEnd(object, 0);
    const float oldSpeed = object.fSpeed;
    {
        LiveRunScope live;
        applyMovCmds(object, queue, elapsed, false, gameTime);
    }
    if (objectsOnHostPath() && object.fSpeed != oldSpeed) {
        if (oldSpeed == 0.0f)
            do_event_fire(&object, kEventStartsMoving, false);
        if (object.fSpeed == 0.0f)
            do_event_fire(&object, kEventStopsMoving, false);
    }
    recordSegmentEnd(object, 1);
    if (pathPointIndex(object) == 0 && hasPathPoints(object) && !(object.lObjAttribs4 & kAttr4KeepPath))
        do_obj_clearPath(object, false);
}

bool movementStepLive()
{
    return g_live;
}

bool hasPathPoints(const _OBJECT& object)
{
    return object.sPathCount > 0 && pathPoints(object) != nullptr;
}

}  // namespace zq
