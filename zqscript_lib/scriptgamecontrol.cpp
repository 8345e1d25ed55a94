/*
 * Holds one installed sink and forwards each payload to it; a request without a sink is dropped.
 */
#include "zqscript_lib/scriptgamecontrol.h"

namespace zq {

namespace {
ScriptGameControlSink g_sink = nullptr;
}

void setScriptGameControlSink(ScriptGameControlSink sink)
{
    g_sink = sink;
}

void scriptGameControl(const std::vector<uint8_t>& payload, bool sendNow)
{
    if (g_sink)
        g_sink(payload, sendNow);
}

}  // namespace zq
