// Fading the game's sounds out and resetting the level's view state.
#include "app/level/levelglobals.h"

#include "app/view/igvpanel.h"
#include "sound/soundcalls.h"

#include <initializer_list>

namespace zq {

namespace {

// Winds the game's sound down and resets the video panel. Single streams and fader factors go
// through g_soundCalls, while the timed fades of music, voices and effects go through
// g_soundNetCalls, aimed at the volumes that g_soundCalls holds.
constexpr int32_t kFadeMs = 1000;
constexpr int32_t kStoppingVolume = 100;

}  // namespace

void FadeOutGameSounds()
{
    CSoundEngineCalls& sound = g_soundCalls;
    sound.fadeOut(0, kFadeMs);
    for (int32_t stream : {1, 2}) {
        if (sound.streamExists(stream))
            sound.stopStream(stream);
    }
    // A stream 4 that exists but is not playing is left as it is.
    if (sound.streamExists(4) && sound.isStreamPlaying(4))
        sound.setStreamStopping(4, kStoppingVolume);
    sound.setFadeSFX(1.0f);
    sound.setFadeVoice(1.0f);
    sound.setFadeMusic(1.0f);
    g_soundNetCalls.music_fadeTo(sound.volumeMusic, kFadeMs);
    g_soundNetCalls.voice_fadeTo(sound.volumeVoice, kFadeMs);
    g_soundNetCalls.sfx_fadeTo(sound.volumeSFX, kFadeMs);
}

void ResetLevelGlobals()
{
    ResetIgvPanel();
}

}  // namespace zq
