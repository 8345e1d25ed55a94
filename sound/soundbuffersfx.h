#pragma once
// An effect: several copies of one sound played in turn, never twice within a minimum delay;
// it can be paused, and a looped effect keeps the set of objects for which it sounds.

#include <memory>
#include <vector>

#include "sound/soundbufferds.h"
#include "sound/soundobjectset.h"

namespace zq {

// The process clock effects compare their minimum delay with, in milliseconds.
using SoundClock = double (*)();
// Replaces the clock (tests step time by hand); null restores the game's clock.
void setSoundClock(SoundClock clock);
double soundClockMs();

class CSoundBufferSFX : public ISoundBuffer {
public:
    static constexpr int16_t kFadeTimeColumn = 193;

    CSoundBufferSFX(int16_t soundNumber, int16_t minDelay) : m_soundNumber(soundNumber), m_minDelay(minDelay) {}

    // Loads one more copy; a copy with another attribute word than the first is refused.
    bool load(const char* file, uint32_t attributes, int32_t startSample) override;
    void setVolumePan(float volume, float pan) override;
    int32_t getPosition() override { return 0; }
    bool setPosition(int32_t) override { return false; }
    bool isPlaying() override;
    bool play() override;
    void stop() override;
    void update(int32_t elapsedMs) override;
    void rewind() override {}

    void pause();
    void resume();
    bool isPaused() const { return m_pauseCount > 0; }

    // Membership of the object set of a looped effect.
    bool addObject(const SoundObjectRef& object);
    bool removeObject(const SoundObjectRef& object);
    bool removeAllObjects();

    const CSoundObjectSet* objects() const { return m_objects.get(); }
    CSoundObjectSet* objects() { return m_objects.get(); }
    int16_t copyCount() const { return static_cast<int16_t>(m_copies.size()); }
    int16_t lastCopy() const { return m_lastCopy; }
    CSoundBufferDS* copy(int16_t index) { return m_copies.at(static_cast<size_t>(index)).get(); }
    int16_t soundNumber() const { return m_soundNumber; }
    int16_t minDelay() const { return m_minDelay; }
    // Where the effect stays audible while it fades out after its last object left.
    int32_t fixedX = 0;
    int32_t fixedY = 0;
    int32_t nearDistance = 0;
    int32_t farDistance = 0;

private:
    int32_t columnFadeTime(int16_t index) const;
    void startFadeOut(int32_t time);
    void dropObject(const SoundObjectRef& object);

    std::vector<std::unique_ptr<CSoundBufferDS>> m_copies;
    int16_t m_soundNumber = 0;
    int16_t m_minDelay = 0;
    int32_t m_lastPlayTime = 0;
    bool m_playedOnce = false;
    int16_t m_nextCopy = 0;
    int16_t m_lastCopy = -1;
    int16_t m_pauseCount = 0;
    std::unique_ptr<CSoundObjectSet> m_objects;
};

}  // namespace zq
