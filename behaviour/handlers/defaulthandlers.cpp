// The default Process and Draw handlers by object class, and the end of a destroyed building.
#include "behaviour/handlers/defaulthandlers.h"

#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/objectfade.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/units/objectupdate.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/shotlaunch.h"
#include "behaviour/weapons/shotupdate.h"
#include "commands/gameshell.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/objectsteering.h"
#include "objects/processing/objectentry.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/time/gametime.h"

namespace zq {

namespace {

// A type with this column is tested for visibility against the wider of the two draw paths below:
// DrawDefault passes kLargeObjectMargin for it and draws it with do_obj_drawLarge.
constexpr int16_t kColLargeObject = 96;
constexpr int16_t kColDrawExtra = 107;
constexpr int32_t kLargeObjectMargin = 768;
// While this bit is set, the building and unit drawing handlers skip the effects step; the body is
// still drawn.
constexpr uint32_t kAttr3NotBuilt = 1u << 22;
constexpr int16_t kStateShotInFlight = 22;
constexpr int16_t kStateDestroyedBuilding = 110;

}  // namespace

void ProcessDefault(_OBJECT* object)
{
    do_obj_tickBuilding(object);
}

void ProcessDefaultClass2(_OBJECT* object)
{
    if (!object)
        return;
    // The correction comes before the shot's tick, so that the tick of this turn already works
    // from the corrected position.
    if (objectsOnClient())
        applyPositionCorrection(*object);
    // Passing true here and false in DrawDefaultClass2 keeps processing and drawing apart; the
    // shot's own tick runs only once this call returns true.
    if (do_shot_tickLaunchDelay(object, true))
        do_shot_tick(object);
}

void ProcessDefaultClass3(_OBJECT* object)
{
    do_obj_tick(object);
    do_obj_tickBehaviour(object);
}

void ProcessDefaultClass6(_OBJECT* object)
{
    if (object && objectsOnClient())
        applyPositionCorrection(*object);
    do_obj_tickEffect(object);
}

void DrawDefault(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer())
        return;
    // Before the on-screen test: a line to a building in view is drawn by one side only.
    do_obj_drawLinkLines(object);
    // Buildings have no fade step, so the value is set to fully shown on each call, even when the
    // on-screen test then ends the drawing.
    object->fFade = 1.0f;
    const bool large = typeHas(object->sGroup, kColLargeObject);
    if (!do_obj_isOnScreen(object, large ? kLargeObjectMargin : kOnScreenMargin))
        return;
    objectDrawSteps().layer(object);
    // Only types with column 96 get a body here; other building types that need their parts drawn
    // use DrawSmallBuilding. The effects step below runs for both kinds.
    if (large) {
        do_obj_drawLarge(object);
        if (typeHas(object->sGroup, kColDrawExtra))
            do_obj_drawExtra(object);
    }
    if (!(object->lObjAttribs3 & kAttr3NotBuilt))
        objectDrawSteps().effects(object, object->sDriveDirection);
}

void DrawSmallBuilding(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer())
        return;
    object->fFade = 1.0f;
    if (!do_obj_isOnScreen(object, kOnScreenMargin))
        return;
    objectDrawSteps().layer(object);
    do_obj_draw(object);
    if (!(object->lObjAttribs3 & kAttr3NotBuilt))
        objectDrawSteps().effects(object, object->sDriveDirection);
}

void DrawDefaultClass2(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer() || object->sState == kStateShotInFlight)
        return;
    // The order matters: the launch delay is asked about only for a shot on screen.
    if (!do_obj_isOnScreen(object, kOnScreenMargin) || !do_shot_tickLaunchDelay(object, false))
        return;
    objectDrawSteps().layer(object);
    do_obj_fadeByFog(object);
    if (object->fFade > 0.0f)
        do_obj_draw(object);
}

void DrawDefaultClass3(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer())
        return;
    do_obj_drawLinkLines(object);
    if (!do_obj_isOnScreen(object, kOnScreenMargin))
        return;
    // Effects come before the fade test, so a unit whose fFade ends at 0 still gets its effects
    // although its body is skipped.
    if (!(object->lObjAttribs3 & kAttr3NotBuilt))
        objectDrawSteps().effects(object, object->sDriveDirection);
    objectDrawSteps().layer(object);
    do_obj_fadeBySight(object);
    if (object->fFade <= 0.0f)
        return;
    do_obj_draw(object);
    // Column 96 adds to the normal body here, whereas DrawDefault draws the large form alone.
    if (typeHas(object->sGroup, kColLargeObject))
        do_obj_drawLarge(object);
}

void DrawDefaultClass6(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer() || !do_obj_isOnScreen(object, kOnScreenMargin))
        return;
    objectDrawSteps().layer(object);
    do_obj_fadeByExploration(object);
    if (object->fFade > 0.0f)
        do_obj_draw(object);
}

void destroyYourself(_OBJECT* object)
{
    if (!object)
        return;
    object->lCounter = 0;
    const int32_t objectClass = getTypeClass(object->sGroup);
    // For a unit of class 3, for example, only lCounter has changed by now; its state and
    // bDestroyed stay as they were.
    if (objectClass != 4 && objectClass != 5)
        return;
    object->mainAnim.lTime = 0;
    object->sState = kStateDestroyedBuilding;
    // The state is already 110 when the message is written, while bDestroyed is set afterwards.
    writeHostObjectMessage(*object, NetMsg<NETMSG_DESTROYYOURSELF>{});
    object->bDestroyed = 1;
}

}  // namespace zq
