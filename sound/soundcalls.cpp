// The shell's sound calls, forwarded to the sound engine; the rare ones are also logged.
#include "sound/soundcalls.h"

#include "sound/soundnet.h"
#include "sound/voices.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

// Passes the shell's sound requests on to g_soundEngine and its voice requests to g_soundVoices,
// writing a log line before forwarding the rarer ones. Sound loading and the party-to-race look-up
// go through function pointers that may be null, and both calls cope with that. g_soundCalls also
// keeps a little state of its own: the update count and last step, the listener position and the
// time of the last unit voice. g_soundNetCalls takes volumes in percent and turns them into the
// factors the engine's faders expect.
CSoundEngineCalls g_soundCalls;
CSoundEngineNetCalls g_soundNetCalls;

void CSoundEngineCalls::play(int32_t sound)
{
    dbgLog("CSoundEngine::play %d\n", int(sound));
    g_soundEngine.play(sound);
}

void CSoundEngineCalls::update(int32_t frameMs, uint32_t)
{
    ++updates;
    lastUpdateMs = frameMs;
    g_soundEngine.update(frameMs);
}

void CSoundEngineCalls::applyVolSFX()
{
    g_soundEngine.applyVolSFX();
}

void CSoundEngineCalls::setListenerPos(int32_t x, int32_t y)
{
    // Each call makes the engine recompute the volume of its looped effects, even when the
    // position is unchanged.
    listenerX = x;
    listenerY = y;
    g_soundEngine.setListener(x, y);
}

void CSoundEngineCalls::fadeOut(int32_t stream, int32_t milliseconds)
{
    dbgLog("CSoundEngine::fadeOut %d %d\n", int(stream), int(milliseconds));
    g_soundEngine.fadeOut(stream, milliseconds);
}

bool CSoundEngineCalls::streamExists(int32_t stream) const
{
    // True for a stream that is loaded but silent; a slot holding an ordinary effect answers
    // false.
    return g_soundEngine.hasStream(stream);
}

bool CSoundEngineCalls::isStreamPlaying(int32_t stream) const
{
    return g_soundEngine.isPlaying(stream);
}

void CSoundEngineCalls::stopStream(int32_t stream)
{
    dbgLog("CSoundEngine::stopStream %d\n", int(stream));
    g_soundEngine.stopStream(stream);
}

// A stream marked as stopping fades out over the given value (ms).
void CSoundEngineCalls::setStreamStopping(int32_t stream, int32_t volume)
{
    dbgLog("CSoundEngine::setStreamStopping %d %d\n", int(stream), int(volume));
    g_soundEngine.fadeOut(stream, volume);
}

void CSoundEngineCalls::setFadeSFX(float factor)
{
    dbgLog("CSoundEngine::setFadeSFX %.1f\n", double(factor));
    g_soundEngine.setFadeSFX(factor);
}

void CSoundEngineCalls::setFadeVoice(float factor)
{
    dbgLog("CSoundEngine::setFadeVoice %.1f\n", double(factor));
    g_soundEngine.setFadeVoice(factor);
}

void CSoundEngineCalls::setFadeMusic(float factor)
{
    dbgLog("CSoundEngine::setFadeMusic %.1f\n", double(factor));
    g_soundEngine.setFadeMusic(factor);
}

void CSoundEngineCalls::loadSounds()
{
    dbgLog("loadSounds\n");
    if (soundLoader)
        soundLoader();
}

void CSoundEngineCalls::loadPartyVoiceMessages(const char* language)
{
    dbgLog("loadPartyVoiceMessages %s\n", language);
    g_soundVoices.loadPartyVoiceMessages(language);
}

void CSoundEngineCalls::loadUnitVoices(const char* language)
{
    dbgLog("loadUnitVoices %s\n", language);
    // The item count is read at the call, so the item database has to be filled before this runs.
    g_soundVoices.loadUnitVoices(int32_t(g_itemDb.items.size()), language);
}

void CSoundEngineCalls::playUnitVoice(int32_t kind, int32_t race)
{
    // The clock restarts on each request, before the range test below.
    lastUnitVoiceMs = uint32_t(GetTimeMs());
    dbgLog("playUnitVoice %d %d\n", int(kind), int(race));
    // Keeps the casts from wrapping: 65537 would otherwise arrive as 1. The callee takes the race
    // first, then the kind.
    if (kind >= INT16_MIN && kind <= INT16_MAX && race >= INT16_MIN && race <= INT16_MAX)
        g_soundVoices.playPartyVoiceMessage(int16_t(race), int16_t(kind));
}

int32_t CSoundEngineCalls::unitVoiceType(int32_t party) const
{
    return partyRace ? partyRace(party) : 0;
}

uint32_t CSoundEngineCalls::unitVoiceElapsedMs() const
{
    // Unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFFF0 to 0x00000010
    // gives 32 ms.
    return uint32_t(GetTimeMs()) - lastUnitVoiceMs;
}

void CSoundEngineNetCalls::sfx_fadeTo(int32_t volume, int32_t milliseconds)
{
    dbgLog("CSoundEngine_net::sfx_fadeTo %d %d\n", int(volume), int(milliseconds));
    // Converting to float first keeps the fraction: 50 becomes 0.5, where integer division would
    // give 0. There is no clamp here, so 150 passes on as 1.5.
    g_soundEngine.sfx_fadeTo(float(volume) / 100.0f, milliseconds);
}

void CSoundEngineNetCalls::music_fadeTo(int32_t volume, int32_t milliseconds)
{
    dbgLog("CSoundEngine_net::music_fadeTo %d %d\n", int(volume), int(milliseconds));
    g_soundEngine.music_fadeTo(float(volume) / 100.0f, milliseconds);
}

void CSoundEngineNetCalls::voice_fadeTo(int32_t volume, int32_t milliseconds)
{
    dbgLog("CSoundEngine_net::voice_fadeTo %d %d\n", int(volume), int(milliseconds));
    g_soundEngine.voice_fadeTo(float(volume) / 100.0f, milliseconds);
}

}  // namespace zq
