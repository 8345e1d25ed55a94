// The silo's native handlers: a silo starts ready (state 1), builds a bought rocket (1020) while
// timer 1 shows its progress, and holds it ready (1021) once timer 0 has run the rocket's build
// time.
#include "behaviour/handlers/handlers.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <cstdint>

namespace zq {

namespace {

constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventRestored = 360;
constexpr int32_t kEventRocketReady = 328;  // timer 0
constexpr int32_t kEventProgress = 330;     // timer 1
constexpr int32_t kRequestCanStrike = 20;
constexpr int32_t kColBuildTime = 4;
constexpr int32_t kProgressMs = 500;

// 1 when the party's main network affords a rocket and holds a ready silo.
int32_t canBuyRocket(int16_t party)
{
    // The price is checked against the main network of the party, not the network of the silo that
    // was asked. A party without one gets 0.
    const CResNetwork* network = resNetworks().mainOfParty(party);
    if (!network)
        return 0;
    const _PRICE price = getTypePrice(g_itemDb, kTypeSiloRocket);
    return _PRICE::isAtMost(price, network->stock) && do_party_getIdleSilo(party) ? 1 : 0;
}

}  // namespace

bool evtHuSilo(_OBJECT* object, int32_t event)
{
    // The silo's state changes on the host path alone; elsewhere the event is answered with true
    // and nothing is touched.
    if (!object || !objectsOnHostPath())
        return true;
    switch (event) {
    case kEventEntered:
    case kEventRestored:
        do_obj_setHandlerWord(object, kSiloIdle);
        break;
    case kEventRocketReady:
        do_obj_setHandlerWord(object, kSiloLoaded);
        // Timer 1 must stop before the progress goes back to 0, or its next event would write a
        // progress again for a rocket that is already finished.
        do_timer_stop(object, 1, false);
        do_obj_setProgressFactor(object, 0.0f);
        break;
    case kEventProgress: {
        // The progress is the share of timer 0 that has run: 15000 of 60000 ms gives 0.25. A
        // period of 0 or a negative elapsed time counts as finished, 1.0, and an overrun is capped
        // there.
        const _ticker& timer = object->timers[0];
        const bool running = timer.period > 0 && timer.elapsed >= 0;
        const float progress = running ? float(timer.elapsed) / float(timer.period) : 1.0f;
        do_obj_setProgressFactor(object, std::min(progress, 1.0f));
        break;
    }
    default:
        break;
    }
    return true;
}

RequestAnswer reqHuSilo(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object)
        return RequestAnswer::none();
    // This answer concerns the party, so it comes before the check of this silo's own state.
    if (request == kRequestCanStrike)
        return RequestAnswer::integer(canBuyRocket(object->sParty));
    if (request != kRequestBuyRocket || object->sHandlerWord != kSiloIdle)
        return RequestAnswer::none();
    do_obj_setProgressFactor(object, 0.0f);
    // Seconds become milliseconds in 64 bits, because 3000000 s would be 3000000000 ms, more than
    // an int32_t holds. The clamp below cuts that to INT32_MAX and a negative time to 0.
    const int64_t buildMs = int64_t(typeLong(kTypeSiloRocket, kColBuildTime)) * 1000;
    do_timer_start(object, int32_t(std::clamp<int64_t>(buildMs, 0, INT32_MAX)), false, 0, false);
    do_timer_start(object, kProgressMs, true, 1, false);
    // Leaving the idle state makes the check above ignore further purchases, so a running build is
    // not restarted.
    do_obj_setHandlerWord(object, kSiloBuilding);
    return RequestAnswer::none();
}

}  // namespace zq
