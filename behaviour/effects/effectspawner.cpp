// The effect layer's entry point, logged until the effect objects exist.
#include "behaviour/effects/effectspawner.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

_OBJECT* g_otaoParent = nullptr;
uint32_t g_otaoTag = 0;
bool g_otaoBroadcast = true;

}  // namespace

bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    dbgLog("(call) addOtao 0x%04X %d %d %d\n", unsigned(code), int(x), int(y), int(param));
    return true;
}

}  // namespace zq

namespace zq {

void setOtaoParent(_OBJECT* parent)
{
    g_otaoParent = parent;
}

_OBJECT* otaoParent()
{
    return g_otaoParent;
}

void setOtaoTag(uint32_t tag)
{
    g_otaoTag = tag;
}

uint32_t otaoTag()
{
    return g_otaoTag;
}

void setOtaoBroadcast(bool on)
{
    g_otaoBroadcast = on;
}

bool otaoBroadcast()
{
    return g_otaoBroadcast;
}

void do_obj_showLaserImpact(int32_t value, _OBJECT* object, int32_t jitter)
{
    if (!object)
        return;
    dbgLog("(call) showLaserImpact %d %d %d %d\n", int(value), int(object->fSubX), int(object->fSubY), int(jitter));
}

}  // namespace zq
