// Session control: logged until sessions are part of the build.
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

}  // namespace zq
