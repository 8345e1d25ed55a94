// The speed review: the path speed limit, its trace and the host's report.
#include "objects/motion/objectspeed.h"

#include "behaviour/units/objectupdate.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/movementstep.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Re-evaluates a unit's wanted speed through the path speed control and, on a host, sends the
// result to the clients. setSpeedWanted compares the speed before and after and reports a change
// made in the live movement run; mirrorWantedSpeed reports without comparing. Both send through
// this function, which does nothing without a message layer.
void reportWantedSpeed(const _OBJECT& object, int32_t time)
{
    CNetMsgLayer* layer = objectMessages()->messageLayer();
    if (!layer)
        return;
    layer->selectObject(NetStream::Immediate, object.sHostObjNr);
    netmsgWrite(*layer, NetStream::Immediate,
                NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED>{uint8_t(int32_t(object.fWantedSpeed)), time});
}

}  // namespace

void setSpeedWanted(_OBJECT& object, int32_t time)
{
    const float old = object.fWantedSpeed;
    if (pathPointIndex(object) != 0)
        do_obj_speedControl(object, time);
    // The comparison is exact, so a review that arrives at the same speed costs no message.
    if (!objectMessages()->isHost() || object.fWantedSpeed == old)
        return;
    // A prediction on a record copy neither traces nor moves the trace's start.
    if (object.sObjNr == debugObject() && object.lUniqueId >= 0 && !movementSimulation()) {
        // The trace prints times relative to the last change away from standstill.
        if (old == 0.0f)
            setTraceStart(time);
        dbgLog("]]]%7d: %5d: speedwanted: %2.2f -> %2.2f \n", int(time), int(time - traceStart()), double(old),
               double(object.fWantedSpeed));
    }
    if (movementStepLive())
        reportWantedSpeed(object, time);
}

void mirrorWantedSpeed(const _OBJECT& object, int32_t time)
{
    if (objectMessages()->isHost())
        reportWantedSpeed(object, time);
}

}  // namespace zq
