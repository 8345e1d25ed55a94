// The in-effect test of an event list.
#include "behaviour/events/eventlistactive.h"

#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/events/eventservice.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

namespace {

bool lineInEffect(const _OBJECT& object, int32_t action, int32_t name)
{
    switch (action) {
    case 1:
    case 16:
        return object.sAnimState == uint16_t(name);
    case 2:
    case 4:
        // Whether an effect runs or a looped sound plays belongs to the player's picture and sound
        // (a save keeps neither, a game without sound plays none): the world does not ask them, so
        // a list is in effect by what else it does.
        return false;
    case 6: {
        const int32_t slot = emitterSlotOf(name);
        return slot >= 0 && object.lEmitterRun[slot] != 0;
    }
    case 27: {
        const int32_t slot = particleEmitterSlotOf(name);
        return slot >= 0 && object.lParticleEmitterRun[slot] != 0;
    }
    default:
        return false;
    }
}

}  // namespace

bool do_event_isListActive(const _OBJECT* object, int32_t column)
{
    if (!object || column < 0 || column > INT16_MAX)
        return false;
    const CIDbCell* list = g_itemDb.getCell(object->sGroup, int16_t(column));
    if (!list)
        return false;
    for (int32_t line = 0; line < list->getCount() / kEventLineValues; ++line) {
        const int32_t action = list->getLong(int16_t(line * kEventLineValues + 1));
        const int32_t name = uint16_t(list->getLong(int16_t(line * kEventLineValues + 2)));
        if (lineInEffect(*object, action, name))
            return true;
    }
    return false;
}

}  // namespace zq
