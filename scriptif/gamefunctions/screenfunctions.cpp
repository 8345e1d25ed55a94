// The fader and timer-box script functions and the screen commands a host sends with its fades.
#include "scriptif/gamefunctions/screenfunctions.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "hud/screenfader.h"
#include "hud/timerwindow.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

// Runs the script calls that drive the screen fader and the mission timer box. ScreenFunction
// resolves a script name to a callback, and each callback first passes its signature to
// scriptCommandPrologue and acts only on a positive state. The fader callbacks that change the
// screen apply the change locally, then hand it to sendScreenCommand, which passes it on only from
// a host. Timer calls and the fading query stay on the local machine. These values travel as the
// message's kind, so host and clients must agree on them.
enum ScreenCommand : int16_t { SCREEN_BLACK = 0, SCREEN_FADE_IN = 1, SCREEN_FADE_OUT = 2, SCREEN_FADE_TO = 3 };

// The host tells its clients; the colour travels as RRGGBBAA.
void sendScreenCommand(int16_t kind, uint32_t argb, int32_t duration)
{
    // On a client or outside a session the fade stays local, so callers need no check of their
    // own.
    if (!css_isHost())
        return;
    // Rotates alpha from the top byte to the bottom: ARGB 0x80FF0000 goes out as 0xFF000080. The
    // other kinds carry no colour and send 0.
    const uint32_t rgba = kind == SCREEN_FADE_TO ? (argb << 8) | (argb >> 24) : 0;
    netmsgWrite(netmsgLayer(), NetStream::Scheduled,
                NetMsg<NETMSG_SCREENCMD>{kind, int32_t(rgba), kind == SCREEN_FADE_TO ? duration : 0});
}

bool cmdScreenBlack(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    // State 0 ends the call with true and a negative state with false; in both cases the screen is
    // untouched and no result is set.
    if (state <= 0)
        return state == 0;
    // Opaque black in ARGB; the clients get only the kind, without this colour.
    ScreenFaderSet(0xFF000000);
    sendScreenCommand(SCREEN_BLACK, 0, 0);
    call->setResult(1);
    return true;
}

bool cmdScreenFadein(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    ScreenFaderFadeIn();
    sendScreenCommand(SCREEN_FADE_IN, 0, 0);
    call->setResult(1);
    return true;
}

bool cmdScreenFadeout(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    ScreenFaderFadeOut();
    sendScreenCommand(SCREEN_FADE_OUT, 0, 0);
    call->setResult(1);
    return true;
}

// (lColor, lTix): the colour in ARGB, the duration of which the fade takes half.
bool cmdScreenFadeTo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lColor,lTix)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Going through int64_t keeps the low 32 bits of a negative script value: -16777216 becomes
    // 0xFF000000.
    const uint32_t color = uint32_t(int64_t(call->getParam(0)->getValue()));
    const int32_t duration = int32_t(call->getParam(1)->getValue());
    ScreenFaderFadeTo(color, duration);
    // Sends the full duration, the same value the local fader was given.
    sendScreenCommand(SCREEN_FADE_TO, color, duration);
    call->setResult(1);
    return true;
}

bool cmdScreenFading(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // A fade counts as running while the current colour still differs from the target, so the
    // answer is 0 once they match.
    call->setResult(g_screenFader.getColor() != g_screenFader.lTargetColor ? 1 : 0);
    return true;
}

bool cmdTimerOpen(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_timerWindow.open();
    // The timer functions answer 0 when they have run, where the fader commands answer 1.
    call->setResult(0);
    return true;
}

bool cmdTimerClose(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_timerWindow.close();
    call->setResult(0);
    return true;
}

bool cmdTimerSetText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strText)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_timerWindow.setText(scriptParamText(call->getParam(0)));
    call->setResult(0);
    return true;
}

bool cmdTimerSetBGText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strText)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_timerWindow.setBGText(scriptParamText(call->getParam(0)));
    call->setResult(0);
    return true;
}

}  // namespace

ScriptCommandCallback ScreenFunction(const char* name)
{
    // Built once, on the first call; a new script function needs its entry here to be found.
    static const ScriptFunctionEntry functions[] = {
        {"game::screenBlack", cmdScreenBlack},         {"game::screenFadein", cmdScreenFadein},
        {"game::screenFadeout", cmdScreenFadeout},     {"game::screenFadeTo", cmdScreenFadeTo},
        {"game::screenFading", cmdScreenFading},       {"missionTimer::open", cmdTimerOpen},
        {"missionTimer::close", cmdTimerClose},        {"missionTimer::setText", cmdTimerSetText},
        {"missionTimer::setBGText", cmdTimerSetBGText}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
