#pragma once
// The sound engine: a table of sound buffers addressed by sound number, seven categories whose
// volumes are set and faded together, the listener's position with a distance fall-off and the
// fog-of-war rule, looped effects bound to objects, delayed sounds and releasing by category.
//
// Sound numbers are the item database's rows for effects; voices use 2500 and up and 3000 and up;
// scripts and the shell use small numbers for music streams. Calls with a negative number, one
// beyond the table or an empty slot do nothing and answer false.
//
// Locks: the engine lock (id 1) is held by load, the releases, update and the streaming pass; the
// buffers take the device lock (id 0) inside, always after id 1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/soundbuffer.h"
#include "sound/soundworld.h"
#include "sound/volfader.h"

namespace zq {

class CSoundBufferSFX;

inline constexpr int32_t kSoundEngineLock = 1;

struct _DELAYEDSOUND {
    uint16_t soundNumber = 0;
    int16_t remaining = 0;  // ms
    int16_t objectNumber = -1;
    int32_t uniqueId = 0;
    uint8_t local = 0;  // non-zero: played without position
};

class CSoundEngine : public ISoundVolumes {
public:
    static constexpr uint32_t kNoSound = 0x1;  // flags: sound is switched off
    static constexpr float kDefaultVolume = 0.9f;
    static constexpr int32_t kNearDistance = 640;
    static constexpr int32_t kFarDistance = 1280;

    CSoundEngine();
    ~CSoundEngine() override;
    CSoundEngine(const CSoundEngine&) = delete;
    CSoundEngine& operator=(const CSoundEngine&) = delete;

    // Mirrored to peers by the network engine; local-only calls use the plain operations.
    virtual void sfx_fadeTo(float factor, int32_t ms);
    virtual void music_fadeTo(float factor, int32_t ms);
    virtual void voice_fadeTo(float factor, int32_t ms);
    virtual bool playSoundLooped(int32_t n, const SoundObjectRef& object);
    // False only for an invalid number or an empty slot.
    virtual bool playSound(int32_t n, int32_t x, int32_t y, int16_t objectNumber);
    virtual bool stopLoopedSound(int32_t n, const SoundObjectRef& object);

    // Loads a game path (resolved inside the game folder) into slot n by the category of the
    // attribute word: effects (1, 6, 7) with `copies` copies, streams (2 to 5) from ".wav" or
    // ".ogg" files. Failures are logged with the file and the reason.
    bool load(int32_t n, const char* file, uint32_t attributes, int32_t copies, int32_t minDelay,
              int32_t startSample);
    // Deletes the buffers of one category (0x10000000 to 0x70000000); 0 deletes all.
    virtual void releaseBuffers(uint32_t categoryMask);
    void release();
    void setBufferVolume(int32_t n, float factor);
    bool isLoaded(int32_t n) const;
    bool isBufferPlaying(int32_t n);
    uint32_t getBufferFlags(int32_t n) const;
    ISoundBuffer* getBuffer(int32_t n) const;
    size_t bufferCount() const { return m_buffers.size(); }

    bool play(int32_t n);
    void addDelayedSound(const SoundObjectRef* object, int32_t delayMs, bool local, int32_t n);
    const std::vector<_DELAYEDSOUND>& delayedSounds() const { return m_delayed; }
    void stopSFX(const SoundObjectRef* object);
    void stopVoices();
    void pauseSFX();
    void resumeSFX();

    void setVolSFX(float v);
    void setVolMusic(float v);
    void setVolVoice(float v);
    void setVolWarnings(float v);
    float getVolSFX() const { return m_volSFX; }
    float getVolMusic() const { return m_volMusic; }
    float getVolVoice() const { return m_volVoice; }
    float getVolWarnings() const { return m_volWarnings; }
    void setFadeSFX(float factor);
    void setFadeMusic(float factor);
    void setFadeVoice(float factor);
    // The volume fades stop where they are.
    void stopFades();
    // The game volumes the scripts set; the faders scale their targets by them.
    void setGameVolSFX(float v) { m_gameVolSFX = v; }
    void setGameVolMusic(float v) { m_gameVolMusic = v; }
    void setGameVolVoice(float v) { m_gameVolVoice = v; }
    float getGameVolSFX() const { return m_gameVolSFX; }
    float getGameVolMusic() const { return m_gameVolMusic; }
    float getGameVolVoice() const { return m_gameVolVoice; }

    void setListener(int32_t x, int32_t y);
    int32_t listenerX() const { return m_listenerX; }
    int32_t listenerY() const { return m_listenerY; }
    void applyVolSFX();
    void applyVolume(int32_t n);
    void setBufferVolumePan(int32_t n, float factor, float pan);
    float categoryVolume(uint32_t attributes) const override;

    // Once per frame on the main thread: faders, delayed sounds, effect fades.
    void update(int32_t ms);

    void disable() { m_flags |= kNoSound; }
    void clearFlags(uint32_t mask) { m_flags &= ~mask; }
    uint32_t getFlags() const { return m_flags; }

    // Streams (the streaming thread calls updateStreams; the rest runs on the main thread).
    void updateStreams(int32_t ms);
    void updateBuffer(int32_t n, int32_t ms);
    void startStream(int32_t n, float level);
    void stopStream(int32_t n);
    void fadeIn(int32_t n, int32_t ms);
    void fadeOut(int32_t n, int32_t ms);
    bool isPlaying(int32_t n);
    // Whether slot n holds a streamed sound.
    bool hasStream(int32_t n) const { return streamAt(n) != nullptr; }
    void updateStreamVolume(int32_t n);
    void setStreamVolume(int32_t n, float factor);

protected:
    ISoundBuffer* streamAt(int32_t n) const;
    CSoundBufferSFX* effectAt(int32_t n) const;

private:
    bool loadEffect(int32_t n, const char* file, const std::string& path, uint32_t attributes, int32_t copies,
                    int32_t minDelay);
    bool loadStream(int32_t n, const char* file, const std::string& path, uint32_t attributes,
                    int32_t startSample);
    float fallOff(int32_t x, int32_t y, int32_t nearDistance, int32_t farDistance) const;
    void updateStreamsOfCategory(uint32_t category);
    void playDueSounds(int32_t ms);

    int32_t m_listenerX = 0;
    int32_t m_listenerY = 0;
    uint32_t m_flags = 0;
    std::vector<std::unique_ptr<ISoundBuffer>> m_buffers;
    std::vector<_DELAYEDSOUND> m_delayed;
    volFader m_faderSFX;
    volFader m_faderMusic;
    volFader m_faderVoice;
    float m_volSFX = kDefaultVolume;
    float m_volMusic = kDefaultVolume;
    float m_volVoice = kDefaultVolume;
    float m_volWarnings = kDefaultVolume;
    float m_fadeSFX = 1.0f;
    float m_fadeMusic = 1.0f;
    float m_fadeVoice = 1.0f;
    float m_gameVolSFX = 0.0f;
    float m_gameVolMusic = 0.0f;
    float m_gameVolVoice = 0.0f;
};

// Cross-fades between the music streams 1 and 2: mode 1 fades 1 in and 2 out over 10,000 ms;
// mode 2 fades 1 out over 1,500 ms and restarts 2 at full level; other modes do nothing.
void crossFadeStreams(CSoundEngine& engine, int16_t mode);

}  // namespace zq
