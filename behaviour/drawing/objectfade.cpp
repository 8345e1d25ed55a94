// Fade steps of the drawing handlers.
#include "behaviour/drawing/objectfade.h"

#include "behaviour/party/party.h"
#include "commands/session/localparty.h"
#include "map/fog/fowmap.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>

namespace zq {

namespace {

// Moves an object's fade value between 0 and 1 by the game time of each frame, according to what
// the local party can see. The entries choose a test and a time span and end in stepFade, or set
// the value outright: to 1 when there is no fog map, or to the launcher's value. A second step in
// the same frame would fade twice as fast.
constexpr float kHeightScale = 1.176f;

CFOWMap* localFowMap()
{
    return partyFowMap(getLocalParty());
}

// Moves the fade value toward shown (or hidden) by the frame's step over `spanMs`.
void stepFade(_OBJECT& object, bool shown, float spanMs)
{
    // An elapsed 30 ms moves the value by 0.12 over a span of 250 ms and by 0.02 over 1500 ms.
    const float delta = float(getGameTimeElapsed()) / spanMs;
    object.fFade = std::clamp(object.fFade + (shown ? delta : -delta), 0.0f, 1.0f);
}

float liftedY(const _OBJECT& object, float y)
{
    return y - object.fHeight / kHeightScale;
}

void fadeByFogAt(_OBJECT& object, float x, float y)
{
    CFOWMap* fog = localFowMap();
    if (!fog) {
        object.fFade = 1.0f;
        return;
    }
    stepFade(object, !fog->isDarkAt(int32_t(x), int32_t(y)), kFogFadeMs);
}

}  // namespace

void do_obj_fadeBySight(_OBJECT* object)
{
    if (!object)
        return;
    if (!localFowMap() || g_itemDb.getLong(object->sGroup, kColAlwaysShown, 0) != 0) {
        object->fFade = 1.0f;
        return;
    }
    const int16_t party = getLocalParty();
    // Without a local party, or with a number beyond the array, the object counts as unseen and
    // fades out.
    const bool seen = party != kNoLocalParty && party < int16_t(sizeof object->partyVisibility) &&
                      object->partyVisibility[party] != 0;
    stepFade(*object, seen, kSightFadeMs);
}

void do_obj_fadeByFog(_OBJECT* object)
{
    if (object)
        fadeByFogAt(*object, objectMapX(*object), liftedY(*object, objectMapY(*object) / 2.0f));
}

void do_obj_fadeByExploration(_OBJECT* object)
{
    if (!object)
        return;
    CFOWMap* fog = localFowMap();
    if (!fog) {
        object->fFade = 1.0f;
        return;
    }
    const float y = liftedY(*object, objectMapY(*object) / 2.0f);
    stepFade(*object, !fog->isUnexploredAround(int32_t(objectMapX(*object)), int32_t(y)), kFogFadeMs);
}

void do_obj_fadeLikeLauncher(_OBJECT* object)
{
    if (!object)
        return;
    // A launcher that is gone or cannot be resolved falls through to the fog test at the emitter's
    // own place.
    if (const _OBJECT* launcher = object->parentRef.isLiveActive() ? getRefObject(object->parentRef) : nullptr) {
        object->fFade = launcher->fFade;
        return;
    }
    fadeByFogAt(*object, objectMapX(*object), liftedY(*object, objectMapY(*object)));
}

}  // namespace zq
