#pragma once
// The sound engine's playing, fading, listener and voice calls that the shell makes, with the
// names of the sound engine's own operations, forwarded to the engine; the rare ones are also
// logged and the per-frame ones counted. Voices load and play through g_soundVoices.

#include <cstdint>

namespace zq {

class CSoundEngineCalls {
public:
    virtual ~CSoundEngineCalls() = default;

    void play(int32_t sound);
    void update(int32_t frameMs, uint32_t nowMs);
    void applyVolSFX();
    void setListenerPos(int32_t x, int32_t y);
    // Streamed sounds: fade out, stop, mark as stopping with a volume.
    void fadeOut(int32_t stream, int32_t milliseconds);
    bool streamExists(int32_t stream) const;
    bool isStreamPlaying(int32_t stream) const;
    void stopStream(int32_t stream);
    void setStreamStopping(int32_t stream, int32_t volume);
    void setFadeSFX(float factor);
    void setFadeVoice(float factor);
    void setFadeMusic(float factor);
    // Loads the item database's sounds through the installed loader (the one entry point of the
    // first menu frame and of reloads); without a loader it only logs.
    void loadSounds();
    void loadPartyVoiceMessages(const char* language);
    void loadUnitVoices(const char* language);
    // Plays the voice message `kind` (0 … 19) of the race, as the voice listener passes them on.
    void playUnitVoice(int32_t kind, int32_t race);
    // The race of the party a voice message names (through the installed look-up; 0 without).
    int32_t unitVoiceType(int32_t party) const;
    // Milliseconds since a unit voice last played.
    uint32_t unitVoiceElapsedMs() const;

    bool unitVoicesMuted = false;
    // The configured volumes, 0 … 100.
    int32_t volumeSFX = 100;
    int32_t volumeVoice = 100;
    int32_t volumeMusic = 100;
    int32_t updates = 0;
    int32_t lastUpdateMs = 0;
    int32_t listenerX = 0;
    int32_t listenerY = 0;
    uint32_t lastUnitVoiceMs = 0;
    // Installed by the application: it knows the item database and where its sounds lie.
    void (*soundLoader)() = nullptr;
    // Installed by the game: the race of a party (1 … 3; 0 for none).
    int32_t (*partyRace)(int32_t party) = nullptr;
};

// The faders that also tell the peers in a network game.
class CSoundEngineNetCalls {
public:
    virtual ~CSoundEngineNetCalls() = default;
    void sfx_fadeTo(int32_t volume, int32_t milliseconds);
    void music_fadeTo(int32_t volume, int32_t milliseconds);
    void voice_fadeTo(int32_t volume, int32_t milliseconds);
};

extern CSoundEngineCalls g_soundCalls;
extern CSoundEngineNetCalls g_soundNetCalls;

}  // namespace zq
