// Session control and outgoing packages: logged until sessions are part of the build.
#include "commands/sessioncontrol.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

LocalPlayer g_localPlayer;

namespace {

bool g_quitOnEmpty = false;

}  // namespace

bool css_isSessionActive()
{
    return false;
}

void css_setSessionStarted()
{
    dbgLog("(call) css_setSessionStarted\n");
}

void css_set_quitOnEmptyPackageBuffer()
{
    g_quitOnEmpty = true;
    dbgLog("(call) css_set_quitOnEmptyPackageBuffer\n");
}

bool css_isQuitOnEmptyArmed()
{
    return g_quitOnEmpty;
}

void css_quitIfIdle()
{
    g_quitOnEmpty = false;
}

void netmsgBegin(int16_t code)
{
    dbgLog("(call) netmsgBegin %d\n", int(code));
}

void netmsgFlush()
{
    dbgLog("(call) netmsgFlush\n");
}

void netmsgBeginImm(int16_t code)
{
    dbgLog("(call) netmsgBeginImm %d\n", int(code));
}

void netmsgPutShortImm(int16_t value)
{
    dbgLog("(call) netmsgPutShortImm %d\n", int(value));
}

void netmsgFlushImm()
{
    dbgLog("(call) netmsgFlushImm\n");
}

void netmsgProcessQueue(int32_t)
{
}

}  // namespace zq
