// The entry step of an object entering the map and the countdown of a wait command.
#include "objects/processing/objectentry.h"

#include "behaviour/events/events.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/party/party.h"
#include "behaviour/drawing/groundtint.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/party/partynotify.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/world/objectworld.h"
#include "objects/records/typeprops.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int16_t kNotifyAllKind = 10;
constexpr uint32_t kAttr2SelectableAgain = 1u << 21;
constexpr uint32_t kAttr2WaitHeld = 1u << 20;
constexpr uint32_t kAttr3Entered = 1u << 27;
constexpr uint32_t kAttr2RebuildHeld = 1u << 9;
constexpr uint32_t kAttr2ProducesOnGrid = 1u << 26;
constexpr int32_t kRebuildSteps = 255;

// The source of a rebuild feeds it only while it is in its party's network.
bool feeds(const _OBJECT* source)
{
    return source && source->sResNetIndex != -1 && do_obj_isPartyMatch(source);
}

}  // namespace

void startCheckTickers(_OBJECT& object)
{
    object.timers[kSecondCheckTimer].start(kSecondCheckPeriod, true);
    object.timers[kFirstCheckTimer].start(kFirstCheckPeriod, true);
}

void runEntryStep(_OBJECT& object)
{
    int16_t next = 0;
    int32_t event = 0;
    if (object.sState == kStateEntering) {
        if (typeLong(object.sGroup, kColSpecialKind) == kNotifyAllKind)
            do_party_forEachNotify(&object);
        if (!(object.lObjAttribs4 & kAttr4Probe)) {
            do_obj_setSelectable(&object, 1);
            object.lObjAttribs3 |= kAttr3Entered;
        }
        next = kStateActiveUnit;
        event = kEventEntered;
    } else if (object.sState == kStateReentering) {
        do_obj_setSelectable(&object, (object.lObjAttribs2 & kAttr2SelectableAgain) ? 1 : 0);
        next = kStateActiveAgain;
        event = kEventReentered;
    }
    if (event != 0) {
        object.sState = next;
        do_event_fire(&object, event, false);
        startCheckTickers(object);
    }
    uint32_t tint = 0;
    do_event_fire(&object, do_obj_getGroundTint(&object, tint) ? kEventGroundTintOn : kEventGroundTintOff, false);
    object.mainAnim.sStep = 1;
}

void stepWaitCommand(_OBJECT& object, int32_t elapsed)
{
    const _GROUPCMD* cmd = currentCmdOf(&object);
    if (!cmd || cmd->sCode != GROUPCMD_WAIT || (object.lObjAttribs2 & kAttr2WaitHeld))
        return;
    object.fWaitingTime -= float(elapsed) / 1000.0f;
    if (object.fWaitingTime <= 0.0f)
        markCmdListChanged(&object);
}

void stepRebuild(_OBJECT& object, int32_t elapsed)
{
    if (!(object.lDisplayFlags & kDisplayRebuilding))
        return;
    _OBJECT* source = getRefObjectLive(object.guardRef);
    const int32_t period = do_obj_getScaledDurationMs(&object) / kRebuildSteps;
    if (!(object.lObjAttribs2 & kAttr2RebuildHeld) && period >= 1) {
        object.lRebuildAccumulator += elapsed;
        if (object.lRebuildAccumulator >= period) {
            const int32_t n = object.lRebuildAccumulator / period;
            object.lRebuildAccumulator %= period;
            if (n != 0 && feeds(source)) {
                object.cRebuildProgress = uint8_t(std::clamp(object.cRebuildProgress + n, 0, kRebuildSteps));
                const float fraction = float(object.cRebuildProgress) / float(kRebuildSteps);
                if (source->fProgress != fraction)
                    do_obj_setProgressFactor(source, fraction);
            }
        }
    }
    if (object.cRebuildProgress != kRebuildSteps)
        return;
    if (source)
        do_obj_setProgressFactor(source, 0.0f);
    object.lDisplayFlags &= ~kDisplayRebuilding;
    object.sState = kStateActiveUnit;
    do_obj_setFlagBit22(false, &object);
    if (object.lObjAttribs2 & kAttr2ProducesOnGrid)
        object.lObjAttribs2 |= kAttr2ProducesFromList;
    object.lObjAttribs3 |= kAttr3Entered;
    do_event_fire(&object, kEventBuilt, false);
}

}  // namespace zq
