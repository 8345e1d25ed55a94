// The effect and emitter switches, logged until effects and emitters run.
#include "behaviour/effects/fxswitches.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

int objectNumber(const _OBJECT* object)
{
    return object ? int(object->sObjNr) : -1;
}

}  // namespace

bool do_fx_start(_OBJECT* object, int32_t column, bool recordOnHost)
{
    dbgLog("(call) do_fx_start %d %d %d\n", objectNumber(object), int(column), recordOnHost ? 1 : 0);
    return false;
}

bool do_fx_stop(_OBJECT* object, int32_t column)
{
    dbgLog("(call) do_fx_stop %d %d\n", objectNumber(object), int(column));
    return false;
}

void do_fx_startAt(float x, float y, int32_t row, int32_t column)
{
    dbgLog("(call) do_fx_startAt %.0f %.0f %d %d\n", double(x), double(y), int(row), int(column));
}

void do_emitter_start(int32_t column, _OBJECT* object, int32_t value)
{
    dbgLog("(call) do_emitter_start %d %d %d\n", int(column), objectNumber(object), int(value));
}

bool do_emitter_stop(int32_t column, _OBJECT* object)
{
    dbgLog("(call) do_emitter_stop %d %d\n", int(column), objectNumber(object));
    return false;
}

void do_pemitter_start(int32_t column, _OBJECT* object, int32_t value)
{
    dbgLog("(call) do_pemitter_start %d %d %d\n", int(column), objectNumber(object), int(value));
}

bool do_pemitter_stop(int32_t column, _OBJECT* object)
{
    dbgLog("(call) do_pemitter_stop %d %d\n", int(column), objectNumber(object));
    return false;
}

}  // namespace zq
