// The speed review: the path speed limit, its trace and the host's report.
#include "objects/objectspeed.h"

#include "behaviour/objectupdate.h"
#include "commands/netmsgcodec.h"
#include "commands/netmsglayer.h"
#include "commands/netmsgrecords.h"
#include "objects/movementstep.h"
#include "objects/objectmessages.h"
#include "objects/pathfollowing.h"
#include "zqgen_lib/dbglog.h"

namespace zq {

namespace {

// The speed travels as one byte with its fraction cut off, so 2.75 is sent as 2.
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
    // Kept from before the speed control runs, as it is the only way to tell below whether the
    // wanted speed changed.
    const float old = object.fWantedSpeed;
    // At path point 0 the speed control is skipped, the speed stays equal to the old one and the
    // call ends at the next test.
    if (pathPointIndex(object) != 0)
        do_obj_speedControl(object, time);
    if (!objectMessages()->isHost() || object.fWantedSpeed == old)
        return;
    if (object.sObjNr == debugObject() && object.lUniqueId >= 0) {
        // A start from zero restarts the trace clock, so the second number logged counts from the
        // moment the unit set off.
        if (old == 0.0f)
            setTraceStart(time);
        dbgLog("]]]%7d: %5d: speedwanted: %2.2f -> %2.2f \n", int(time), int(time - traceStart()), double(old),
               double(object.fWantedSpeed));
    }
    if (movementStepLive())
        reportWantedSpeed(object, time);
}

}  // namespace zq
