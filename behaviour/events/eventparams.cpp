// The parameter sources of the item database, read for the current event object.
#include "behaviour/events/eventparams.h"

#include "behaviour/events/eventservice.h"
#include "behaviour/handlers/objectrequests.h"

namespace zq {

namespace {

constexpr int16_t kParamLongValue = 2000;

// The parameter word an id names: 1000/1010/1020 the first, 1001/1011/1021 the second,
// 1002/1012/1022 the third tint word; -1 for other ids.
int32_t tintWordOf(int16_t parameterId)
{
    if (parameterId < 1000 || parameterId > 1022)
        return -1;
    const int32_t offset = parameterId - 1000;
    const int32_t word = offset % 10;
    return word <= 2 ? word : -1;
}

}  // namespace

int32_t do_param_getLong(int16_t parameterId)
{
    _OBJECT* object = eventService().currentObject();
    if (!object)
        return 0;
    if (const int32_t word = tintWordOf(parameterId); word >= 0)
        return int32_t(object->lTint[word]);
    if (parameterId == kParamLongValue)
        return object->lLongValue;
    return do_obj_request(object, nullptr, kReqParameter, parameterId).asInteger();
}

float do_param_getFloat(int16_t parameterId)
{
    _OBJECT* object = eventService().currentObject();
    return object ? do_obj_request(object, nullptr, kReqParameter, parameterId).asFloat() : 0.0f;
}

uint32_t do_param_getObjectCounter()
{
    const _OBJECT* object = eventService().currentObject();
    return object ? object->wRandom : 0u;
}

}  // namespace zq
