// The sound script functions over the network-mirrored sound engine: volumes, faders, buffer and
// stream loading (a host tells its clients which stream to load) and the sound device.
#include "scriptif/mediafunctions/soundfunctions.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "sound/directsound.h"
#include "sound/soundnet.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

constexpr const char* kVolumeHelp = "(float fVol)";
constexpr const char* kFadeHelp = "(float fVol, int iMs)";
constexpr int32_t kDefaultCopies = 1;
constexpr int32_t kDefaultMinDelayMs = 50;
// snd::setEvent: group, event, then at least one attribute word with a buffer and a delay.
constexpr int32_t kSetEventMinArgs = 6;

float floatArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getFloatValue();
}

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// A setter of one volume: the argument's float value; answers 1.
template <void (*Set)(float)>
bool cmdSetVolume(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(kVolumeHelp, {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Set(floatArg(call, 0));
    call->setResult(1);
    return true;
}

// A getter of one volume (a float row).
template <float (*Get)()>
bool cmdGetVolume(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setFloatResult(Get());
    return true;
}

// A fader: fades to the value (times the game's base volume) over the milliseconds; the host or a
// joined machine tells its peers.
template <void (*Fade)(float, int32_t)>
bool cmdFadeTo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(kFadeHelp, {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    Fade(floatArg(call, 0), intArg(call, 1));
    call->setResult(1);
    return true;
}

void setGameVolSFX(float v) { g_soundEngine.setGameVolSFX(v); }
void setGameVolMusic(float v) { g_soundEngine.setGameVolMusic(v); }
void setGameVolVoice(float v) { g_soundEngine.setGameVolVoice(v); }
float getGameVolSFX() { return g_soundEngine.getGameVolSFX(); }
float getGameVolMusic() { return g_soundEngine.getGameVolMusic(); }
float getGameVolVoice() { return g_soundEngine.getGameVolVoice(); }
void setVolSFX(float v) { g_soundEngine.setVolSFX(v); }
void setVolVoice(float v) { g_soundEngine.setVolVoice(v); }
void setVolMusic(float v) { g_soundEngine.setVolMusic(v); }
void setVolWarnings(float v) { g_soundEngine.setVolWarnings(v); }
float getVolSFX() { return g_soundEngine.getVolSFX(); }
float getVolVoice() { return g_soundEngine.getVolVoice(); }
float getVolMusic() { return g_soundEngine.getVolMusic(); }
float getVolWarnings() { return g_soundEngine.getVolWarnings(); }
void sfxFadeTo(float v, int32_t ms) { g_soundEngine.sfx_fadeTo(v, ms); }
void musicFadeTo(float v, int32_t ms) { g_soundEngine.music_fadeTo(v, ms); }
void voiceFadeTo(float v, int32_t ms) { g_soundEngine.voice_fadeTo(v, ms); }

bool cmdRelease(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    releaseDirectSound();
    call->setResult(1);
    return true;
}

// (sBufferNr, pszFileName, lSBAttribs [, fVolume [, sCopies [, sMinimumDelay]]]): the load's own
// answer is not used; the volume is set when given.
bool cmdLoad(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sBufferNr, pszFileName, lSBAttribs, [fVolume = 1.0, [sCopies=1 [,sMinimumDelay = 50]])",
        {"*,string,*", "*,string,*,*", "*,string,*,*,*", "*,string,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t count = call->getParamCount();
    const int32_t buffer = int16_t(intArg(call, 0));
    const int32_t copies = count > 4 ? int32_t(int16_t(intArg(call, 4))) : kDefaultCopies;
    const int32_t minDelay = count > 5 ? int32_t(int16_t(intArg(call, 5))) : kDefaultMinDelayMs;
    g_soundEngine.load(buffer, scriptParamText(call->getParam(1)), uint32_t(intArg(call, 2)), copies, minDelay, 0);
    if (count > 3)
        g_soundEngine.setBufferVolume(buffer, floatArg(call, 3));
    call->setResult(1);
    return true;
}

// (sBufferNr, pszFileName, lSBAttribs [, lStartingSample]): the load's answer; a host records the
// stream for its clients (NETMSG_SNDLOADSTREAM, the name's length plus 15 bytes).
bool cmdLoadStream(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBufferNr, pszFileName, lSBAttribs [,lStartingSample = 0])",
                                            {"value,string,value", "value,string,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t buffer = int16_t(intArg(call, 0));
    const char* name = scriptParamText(call->getParam(1));
    const int32_t attributes = intArg(call, 2);
    const int32_t startSample = call->getParamCount() > 3 ? intArg(call, 3) : 0;
    const bool loaded = g_soundEngine.load(buffer, name, uint32_t(attributes), kDefaultCopies, kDefaultMinDelayMs,
                                           startSample);
    if (css_isHost())
        netmsgWrite(netmsgLayer(), NetStream::Scheduled,
                    NetMsg<NETMSG_SNDLOADSTREAM>{uint16_t(buffer), attributes, startSample, NetVarText{name}});
    call->setResult(loaded ? 1 : 0);
    return true;
}

// (sGroup, sEvent, lSndBufferAttribs, sSndBuffer, sDelay [...], -1): reads its arguments in that
// layout and sets nothing; fewer than six arguments fail the call.
bool cmdSetEvent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, sEvent, lSndBufferAttribs, sSndBuffer, sDelay [sSndBuffer, "
                                            "sDelay, ...], [, lSndBufferAttribs, sSndBuffer, sDelay [sSndBuffer, "
                                            "sDelay, ...]] , -1",
                                            {}, script, call, op);
    if (state < 0)
        return false;
    if (op == SCRIPT_OP_CHECK && call->getParamCount() < kSetEventMinArgs) {
        call->setError("invalid number of parameters...");
        return false;
    }
    if (state == 0)
        return true;
    // Groups of an attribute word and buffer/delay pairs up to a -1.
    const int32_t count = call->getParamCount();
    int32_t at = 2;
    while (at < count && intArg(call, at) != -1) {
        ++at;  // the attribute word
        while (at + 1 < count && intArg(call, at) != -1)
            at += 2;  // a buffer and its delay
    }
    call->setResult(1);
    return true;
}

constexpr ScriptFunctionEntry kCommands[] = {
    {"game::setVolSFX", cmdSetVolume<setGameVolSFX>},
    {"game::setVolMusic", cmdSetVolume<setGameVolMusic>},
    {"game::setVolVoice", cmdSetVolume<setGameVolVoice>},
    {"game::getVolSFX", cmdGetVolume<getGameVolSFX>},
    {"game::getVolMusic", cmdGetVolume<getGameVolMusic>},
    {"game::getVolVoice", cmdGetVolume<getGameVolVoice>},
    {"sound::setVolSFX", cmdSetVolume<setVolSFX>},
    {"sound::setVolVoice", cmdSetVolume<setVolVoice>},
    {"sound::setVolMusic", cmdSetVolume<setVolMusic>},
    {"sound::setVolWarnings", cmdSetVolume<setVolWarnings>},
    {"sound::getVolSFX", cmdGetVolume<getVolSFX>},
    {"sound::getVolVoice", cmdGetVolume<getVolVoice>},
    {"sound::getVolMusic", cmdGetVolume<getVolMusic>},
    {"sound::getVolWarnings", cmdGetVolume<getVolWarnings>},
    {"sound::release", cmdRelease},
    {"soundfader::sfx_fadeTo", cmdFadeTo<sfxFadeTo>},
    {"soundfader::music_fadeTo", cmdFadeTo<musicFadeTo>},
    {"soundfader::voice_fadeTo", cmdFadeTo<voiceFadeTo>},
    {"snd::load", cmdLoad},
    {"snd::loadstream", cmdLoadStream},
    {"snd::setEvent", cmdSetEvent},
};

}  // namespace

ScriptCommandCallback SoundFunction(const char* name)
{
    return findScriptFunction(kCommands, name);
}

}  // namespace zq
