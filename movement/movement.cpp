// Applying movement-command queues, the per-tick update, predictions and the movement trace.
#include "movement/movement.h"

#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "movement/acceleratedmovement.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/heldpath.h"
#include "objects/motion/objectspeed.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/typemotion.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <cmath>

namespace zq {

namespace {

constexpr float kArrivalDistance = 0.5f;
constexpr float kCorrectionLimit = 10.0f;
constexpr float kRestSpeed = 0.001f;
constexpr int32_t kRestStep = 1000;
// A stopping object is followed for at most this many rest steps.
constexpr int32_t kRestStepLimit = 600;

bool g_trace = false;
int16_t g_debugObject = -1;

bool tracing(const _OBJECT& object)
{
    return g_trace && object.sObjNr == g_debugObject;
}

// Sets the movement simulation switch for one scope.
class SimulationScope {
public:
    explicit SimulationScope(bool on) : m_previous(movementSimulation()) { setMovementSimulation(on || m_previous); }
    ~SimulationScope() { setMovementSimulation(m_previous); }
    SimulationScope(const SimulationScope&) = delete;
    SimulationScope& operator=(const SimulationScope&) = delete;

private:
    bool m_previous;
};

// The state of one application.
struct ApplyState {
    bool stopped = false;
    bool arrived = false;
};

void setCoordinate(_OBJECT& object, float& position, float& pending, float value, const char* name)
{
    if (std::fabs(value - position) > kCorrectionLimit) {
        position = value;
        if (tracing(object))
            dbgLog("%s%0.2f\n", name, value);
        return;
    }
    pending = value - position;
}

void applyCommand(_OBJECT& object, const _MOVCMD& cmd, int32_t gameTime, ApplyState& state)
{
    int16_t code = cmd.sCode;
    if (code == MOVCMD_HELDPATH) {
        // The host changed the path at this date: the copy goes on along the new one.
        if (!movementSimulation())
            applyHeldPathSteps(object, gameTime + cmd.sTime);
        if (object.sPathIndex > 0)
            state = ApplyState{};
        return;
    }
    if (code >= MOVCMD_CHANGEDRIVEDIRECTION2 && code <= MOVCMD_SETSPEEDWANTED2)
        code = code == MOVCMD_CHANGEDRIVEDIRECTION2 ? MOVCMD_CHANGEDRIVEDIRECTION
               : code == MOVCMD_SETDRIVEDIRECTIONWANTED2 ? MOVCMD_SETDRIVEDIRECTIONWANTED
                                                        : MOVCMD_SETSPEEDWANTED;
    if (state.arrived && code != MOVCMD_SETX && code != MOVCMD_SETY)
        return;
    switch (code) {
    case MOVCMD_SETSPEEDWANTED:
        object.fWantedSpeed = cmd.fValue;
        if (tracing(object))
            dbgLog("MOVCMD_SETSPEEDWANTED\t\t\t\t%.2f\n", double(cmd.fValue));
        break;
    case MOVCMD_SETDRIVEDIRECTIONWANTED:
        object.sDriveDirectionWanted = int16_t(((int32_t(cmd.fValue) % 32) + 32) % 32);
        if (tracing(object))
            dbgLog("MOVCMD_SETDRIVEDIRECTIONWANTED\t\t%d\n", int(object.sDriveDirectionWanted));
        break;
    case MOVCMD_SETX:
        setCoordinate(object, object.fSubX, object.fCorrectionX, cmd.fValue, "MOVCMD_SETX\t\t\t\t\t\t");
        break;
    case MOVCMD_SETY:
        setCoordinate(object, object.fSubY, object.fCorrectionY, cmd.fValue, "MOVCMD_SETY\t\t\t\t\t\t");
        break;
    case MOVCMD_CHANGEDRIVEDIRECTION: {
        const int32_t current = ((object.sDriveDirection % 32) + 32) % 32;
        const int32_t sign = CDirection32::turnSign32(object.sDriveDirectionWanted, current);
        object.sDriveDirection = int16_t((current + sign + 32) % 32);
        if (tracing(object))
            dbgLog("MOVCMD_CHANGEDRIVEDIRECTION   to %d\n", int(object.sDriveDirection));
        break;
    }
    case MOVCMD_SPEEDCONTROL:
        // Clients cut their spans at the same marks but take their speeds from the host, which
        // reports each change of the wanted speed in its live step.
        if (objectsOnHostPath() || movementSimulation())
            setSpeedWanted(object, gameTime + cmd.sTime);
        break;
    default:
        break;
    }
}

// The next waypoint after the reached one; arrival when none is left.
void reachWaypoint(_OBJECT& object, ApplyState& state)
{
    bool taken = false;
    bool place = true;
    while (!taken && object.sPathIndex > 1) {
        --object.sPathIndex;
        taken = do_obj_popPathPoint(object, place);
        place = false;
    }
    if (taken)
        return;
    object.sPathIndex = 0;
    do_obj_stepSpeed(object, 0.0f);
    object.fSpeed = 0.0f;
    state.stopped = true;
    state.arrived = true;
}

// Spends t seconds moving along the path.
void moveFor(_OBJECT& object, float t, const MotionParams& params, ApplyState& state)
{
    if (object.sPathIndex <= 0) {
        state.stopped = true;
        return;
    }
    while (t > 0.0f && object.sPathIndex > 0 && !state.stopped) {
        AccelStep s;
        s.speed = object.fSpeed;
        s.remaining = length2D(float(object.sMapPointX) - object.fSubX, float(object.sMapPointY) - object.fSubY);
        const float wanted = object.fWantedSpeed * object.fGpeSpeedFactor;
        const float left = CAcceleratedMovement::step(s, wanted, params.acceleration, params.deceleration, t,
                                                      waypointDirX(object), waypointDirY(object));
        object.fSpeed = s.speed;
        object.fSubX += s.dx;
        object.fSubY += s.dy;
        if (object.fSpeed == 0.0f && object.fWantedSpeed == 0.0f)
            state.stopped = true;
        if (s.remaining <= kArrivalDistance) {
            reachWaypoint(object, state);
        } else if (left >= t) {
            break;  // no way toward the waypoint
        }
        t = left;
    }
}

void sendStop(_OBJECT& object)
{
    IObjectMessages* messages = objectMessages();
    CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr;
    if (!layer)
        return;
    layer->selectObject(NetStream::Scheduled, object.sHostObjNr);
    netmsgWrite(*layer, NetStream::Scheduled,
                NetMsg<NETMSG_SETDRIVEDIRECTIONWANTED>{uint8_t(object.sDriveDirectionWanted)});
}

}  // namespace

MotionParams motionParamsOf(const _OBJECT& object)
{
    const TypeMotionValues values = typeMotionValues(object.sGroup);
    return {values.speedProfile[1], values.deceleration};
}

void applyMovCmds(_OBJECT& object, MovCmdQueue queue, int32_t span, bool simulate, int32_t gameTime,
                  const MotionParams& params)
{
    SimulationScope scope(simulate);
    ApplyState state;
    const int32_t n = *queue.count;
    // A command dated before the span (a client learns of a start the host made while it did not
    // process the object, which it may do every 32nd tick, some ticks after its copy's last step)
    // takes effect from its date: an object that stood still meanwhile moves on from there as the
    // host's did. A moving object keeps the span (what it did meanwhile is done).
    int32_t previous = 0;
    if (n > 0 && queue.cmds[0].sTime < 0 && object.fSpeed == 0.0f && object.fWantedSpeed == 0.0f)
        previous = queue.cmds[0].sTime;
    for (int32_t k = 0; k <= n; ++k) {
        if (k >= 1)
            applyCommand(object, queue.cmds[k - 1], gameTime, state);
        const int32_t end = k < n ? queue.cmds[k].sTime : span;
        const int32_t length = end - previous;
        previous = std::max(previous, end);
        if (length <= 0 || state.stopped)
            continue;
        if (object.fSpeed > 0.0f || object.fWantedSpeed > 0.0f)
            moveFor(object, float(length) / 1000.0f, params, state);
    }
    *queue.count = 0;
    if (!simulate && state.stopped)
        sendStop(object);
}

void simulateMarkedSpan(_OBJECT& object, int32_t span, int32_t gameTime, const MotionParams& params)
{
    SimulationScope scope(true);
    ApplyState state;
    // The first offset of each kind of mark; a kind without marks starts past the span.
    const auto firstMark = [gameTime](int32_t period) {
        const int32_t phase = ((gameTime % period) + period) % period;
        return phase == 0 ? 0 : period - phase;
    };
    const int32_t turnPeriod = object.sDriveTurnPeriod;
    int32_t nextSpeed = firstMark(kSpeedControlPeriod);
    int32_t nextTurn = turnPeriod > 0 ? firstMark(turnPeriod) : span;
    // As applyMovCmds walks the queue: the segment up to each mark, then the mark's command (a
    // speed mark before a turn mark of the same time, as the queue files them).
    int32_t previous = 0;
    _MOVCMD due{};
    bool pending = false;
    for (;;) {
        if (pending)
            applyCommand(object, due, gameTime, state);
        int32_t end = span;
        pending = true;
        if (nextSpeed < span && (nextTurn >= span || nextSpeed <= nextTurn)) {
            end = nextSpeed;
            due = {int16_t(nextSpeed), MOVCMD_SPEEDCONTROL, 0.0f};
            nextSpeed += kSpeedControlPeriod;
        } else if (nextTurn < span) {
            end = nextTurn;
            due = {int16_t(nextTurn), MOVCMD_CHANGEDRIVEDIRECTION, 0.0f};
            nextTurn += turnPeriod;
        } else {
            pending = false;
        }
        const int32_t length = end - previous;
        previous = std::max(previous, end);
        if (length > 0 && !state.stopped && (object.fSpeed > 0.0f || object.fWantedSpeed > 0.0f))
            moveFor(object, float(length) / 1000.0f, params, state);
        if (!pending)
            break;
    }
}

void applyMovCmds(_OBJECT& object, MovCmdQueue queue, int32_t span, bool simulate, int32_t gameTime)
{
    applyMovCmds(object, queue, span, simulate, gameTime, motionParamsOf(object));
}

void updateObjectMovement(_OBJECT& object, int32_t gameTime, int32_t tick, const MotionParams& params)
{
    WorkingMovCmdQueue& working = workingMovCmdQueue();
    working.count = 0;
    // Every machine cuts the span at the speed-control marks, so that host and clients integrate
    // the same segments bit for bit; the control itself runs on the host path only.
    insertPeriodicMovCmds(working.queue(), gameTime, kSpeedControlPeriod, tick, MOVCMD_SPEEDCONTROL);
    if (object.sDriveTurnPeriod > 0)
        insertPeriodicMovCmds(working.queue(), gameTime, object.sDriveTurnPeriod, tick, MOVCMD_CHANGEDRIVEDIRECTION);
    if (objectsOnClient())
        takeDueMovCmds(object, working.queue(), tick);
    applyMovCmds(object, working.queue(), tick, false, gameTime, params);
}

MovementPrediction simulateMovement(const _OBJECT& object, int32_t gameTime, const MotionParams& params)
{
    _OBJECT copy = object;
    MovementPrediction result;
    const _vector2D* points = pathPoints(copy);
    if (copy.fWantedSpeed * copy.fGpeSpeedFactor > 0.0f && points && copy.sPathIndex > 0) {
        const _vector2D end = points[0];
        const _vector2D from = copy.sPathIndex >= 2 ? points[1] : _vector2D(copy.fSubX, copy.fSubY);
        result.x = int32_t(end.x);
        result.y = int32_t(end.y);
        result.direction = CDirection32::vectorToDir32(end.x - from.x, end.y - from.y);
        return result;
    }
    MovCmdBuffer<kWorkingMovCmdCapacity> queue;
    int32_t time = gameTime;
    for (int32_t i = 0; i < kRestStepLimit && copy.fSpeed > kRestSpeed && copy.sPathIndex > 0; ++i) {
        queue.count = 0;
        insertPeriodicMovCmds(queue.queue(), time, kSpeedControlPeriod, kRestStep, MOVCMD_SPEEDCONTROL);
        if (copy.sDriveTurnPeriod > 0)
            insertPeriodicMovCmds(queue.queue(), time, copy.sDriveTurnPeriod, kRestStep, MOVCMD_CHANGEDRIVEDIRECTION);
        applyMovCmds(copy, queue.queue(), kRestStep, true, time, params);
        time += kRestStep;
    }
    result.x = int32_t(copy.fSubX);
    result.y = int32_t(copy.fSubY);
    result.direction = copy.sDriveDirection;
    result.pathIndex = copy.sPathIndex;
    return result;
}

MovementPrediction simulateMovementSteps(const _OBJECT& object, int32_t span, int32_t gameTime,
                                         const MotionParams& params)
{
    _OBJECT copy = object;
    MovCmdBuffer<kWorkingMovCmdCapacity> queue;
    insertPeriodicMovCmds(queue.queue(), gameTime, kSpeedControlPeriod, span, MOVCMD_SPEEDCONTROL);
    applyMovCmds(copy, queue.queue(), span, true, gameTime, params);
    return {int32_t(copy.fSubX), int32_t(copy.fSubY), copy.sDriveDirection, copy.sPathIndex};
}

void fetchPendingCorrection(_OBJECT& object, float& dx, float& dy)
{
    dx = object.fCorrectionX;
    dy = object.fCorrectionY;
    object.fCorrectionX = 0.0f;
    object.fCorrectionY = 0.0f;
}

void setMovementTrace(bool on)
{
    g_trace = on;
}

void setMovementDebugObject(int16_t objNr)
{
    g_debugObject = objNr;
}

}  // namespace zq
