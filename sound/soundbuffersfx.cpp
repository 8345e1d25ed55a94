// Effects: copies, minimum delay, pausing and the objects of looped effects.
#include "sound/soundbuffersfx.h"

#include <algorithm>

#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

namespace {

// Plays an effect through interchangeable copies, taking the next one at each accepted start. A
// looped effect is driven by its object set: the first object starts it, the last to leave begins
// a fade-out, and update() stops it once the level reaches 0. The sound world's count of looped
// sounds per object is raised and lowered along with the set.
SoundClock g_clock = nullptr;

}  // namespace

void setSoundClock(SoundClock clock)
{
    g_clock = clock;
}

double soundClockMs()
{
    return g_clock ? g_clock() : getTimeMsFloat();
}

bool CSoundBufferSFX::load(const char* file, uint32_t attribs, int32_t startSample)
{
    m_failure.clear();
    // The play state bits are left out of the comparison, so a copy can be added after the effect
    // has played.
    if (!m_copies.empty() && (attribs & ~SBA_STATE_MASK) != (attributes & ~SBA_STATE_MASK))
        return fail("a copy with other attributes than the first");
    auto copy = std::make_unique<CSoundBufferDS>();
    if (!copy->load(file, attribs, startSample))
        return fail(copy->failure());
    m_copies.push_back(std::move(copy));
    attributes = (attribs & ~SBA_STATE_MASK) | playState();
    return true;
}

void CSoundBufferSFX::setVolumePan(float volume, float pan)
{
    // While paused, the copies keep the volume and pan they had.
    if (m_pauseCount > 0)
        return;
    for (auto& copy : m_copies)
        copy->setVolumePan(volume * baseVolume, pan);
}

bool CSoundBufferSFX::isPlaying()
{
    // Answers true only for a looped effect with a single copy; others report false even while a
    // copy sounds.
    if (m_copies.size() != 1 || !(attributes & SBA_LOOP))
        return false;
    return m_copies.front()->isPlaying();
}

bool CSoundBufferSFX::play()
{
    if (m_copies.empty())
        return false;
    if ((attributes & SBA_LOOP) && isPlaying())
        return false;
    const double now = soundClockMs();
    // With a delay of 100 and a last start at 1000.7, stored as 1000, starts are refused until
    // 1100. The m_playedOnce test keeps the first start from being refused when the clock is still
    // near 0.
    if (m_playedOnce && now < static_cast<double>(m_lastPlayTime) + m_minDelay)
        return false;
    m_lastPlayTime = static_cast<int32_t>(now);
    m_playedOnce = true;
    m_copies[static_cast<size_t>(m_nextCopy)]->play();
    m_lastCopy = m_nextCopy;
    // Three copies play in the order 0, 1, 2, 0, so a new start need not cut off the one before.
    m_nextCopy = static_cast<int16_t>((m_nextCopy + 1) % copyCount());
    setPlayState(SBA_STATE_PLAYING);
    return true;
}

void CSoundBufferSFX::stop()
{
    for (auto& copy : m_copies)
        copy->stop();
    setPlayState(SBA_STATE_STOPPED);
    // The turn starts over, but the last play time stays, so the minimum delay still applies after
    // a stop.
    m_nextCopy = 0;
    m_lastCopy = -1;
}

void CSoundBufferSFX::update(int32_t elapsedMs)
{
    if (!(attributes & SBA_LOOP))
        return;
    const float step = fadeTime > 0 ? static_cast<float>(elapsedMs) / static_cast<float>(fadeTime) : 1.0f;
    if (attributes & SBA_SFX_FADEOUT) {
        // Only the level changes here; the copies' volume is set through setVolumePan().
        fadeLevel = std::clamp(fadeLevel - step, 0.0f, 1.0f);
        if (fadeLevel <= 0.0f) {
            attributes &= ~SBA_SFX_FADEOUT;
            stop();
        }
    }
    if (attributes & SBA_SFX_FADEIN) {
        fadeLevel = std::clamp(fadeLevel + step, 0.0f, 1.0f);
        if (fadeLevel >= 1.0f)
            attributes &= ~SBA_SFX_FADEIN;
    }
}

void CSoundBufferSFX::pause()
{
    // Pauses nest: two calls need two resumes, and a surplus resume() is ignored.
    ++m_pauseCount;
}

void CSoundBufferSFX::resume()
{
    if (m_pauseCount > 0)
        --m_pauseCount;
}

int32_t CSoundBufferSFX::columnFadeTime(int16_t index) const
{
    // Index 0 holds the fade-in time, index 1 the fade-out time.
    return g_itemDb.getLong(m_soundNumber, kFadeTimeColumn, index);
}

void CSoundBufferSFX::startFadeOut(int32_t time)
{
    // The two fade bits exclude each other here, and the fade goes on from the current level.
    attributes = (attributes | SBA_SFX_FADEOUT) & ~SBA_SFX_FADEIN;
    fadeTime = time;
}

void CSoundBufferSFX::dropObject(const SoundObjectRef& object)
{
    soundWorld().changeLoopedSoundCount(object.number, -1);
}

bool CSoundBufferSFX::addObject(const SoundObjectRef& object)
{
    if (!m_objects)
        m_objects = std::make_unique<CSoundObjectSet>();
    // An object already present returns before the count is raised, so it is counted once.
    if (m_objects->contains(object.number))
        return true;
    m_objects->add(object);
    const int32_t fadeInTime = columnFadeTime(0);
    // An effect still fading out turns round and rises from its current level instead of starting
    // again.
    if (attributes & SBA_SFX_FADEOUT) {
        attributes = (attributes & ~SBA_SFX_FADEOUT) | SBA_SFX_FADEIN;
        fadeTime = fadeInTime;
    }
    if (play()) {
        attributes |= SBA_SFX_FADEIN;
        fadeTime = fadeInTime;
    }
    soundWorld().changeLoopedSoundCount(object.number, 1);
    return true;
}

bool CSoundBufferSFX::removeObject(const SoundObjectRef& object)
{
    if (!m_objects || !m_objects->remove(object))
        return false;
    if (m_objects->empty()) {
        // An empty set is not kept: objects() is null until the next addObject().
        m_objects.reset();
        ISoundWorld& world = soundWorld();
        // Distances and position are taken from the last object, since the fading sound has no
        // object left to follow.
        world.hearingDistances(object.number, nearDistance, farDistance);
        world.position(object.number, fixedX, fixedY);
        startFadeOut(columnFadeTime(1));
    }
    dropObject(object);
    return true;
}

bool CSoundBufferSFX::removeAllObjects()
{
    if (!m_objects) {
        // Without objects the effect stops at once; otherwise it fades out.
        stop();
        return true;
    }
    for (const SoundObjectRef& object : m_objects->entries()) {
        // Objects that no longer exist in the world are skipped, so their number's count is not
        // lowered.
        if (soundWorld().exists(object))
            dropObject(object);
    }
    m_objects.reset();
    startFadeOut(columnFadeTime(1));
    return true;
}

}  // namespace zq
