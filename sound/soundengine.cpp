// The sound engine: loading, releasing, playing with fall-off and fog, looped effects, delayed
// sounds, volumes and faders.
#include "sound/soundengine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundfile.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

namespace {

// Keeps sounds in a table indexed by sound number and works out how loud each one is. load picks
// an effect or a stream buffer by category; play and playSound set a volume and start the buffer,
// while looped effects hold a set of objects and get their volume from applyVolume. update drives
// what changes with time: faders first, then delayed sounds, then the looped effects' own fades.
// Loading, releasing, updating and stopping the fades take the engine lock, but the play, listener
// and volume calls here do not take it themselves.
bool isEffectCategory(uint32_t category)
{
    return category == SBA_CAT_SFX || category == SBA_CAT_UNITVOICE || category == SBA_CAT_WARNING;
}

// The extension from the last '.' on, compared without case.
bool hasStreamExtension(const char* file)
{
    const char* dot = std::strrchr(file, '.');
    if (!dot)
        return false;
    std::string ext(dot);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".wav" || ext == ".ogg";
}

// Looped unit voices and warnings do not count, so the distance updates, pausing and stopping
// built on this test pass them by.
bool isLoopedEffect(const ISoundBuffer& buffer)
{
    return (buffer.attributes & SBA_LOOP) && buffer.category() == SBA_CAT_SFX;
}

void logLoadFailure(const char* file, const std::string& reason)
{
    dbgLog("[sound] can not load '%s': %s\n", file, reason.c_str());
}

}  // namespace

CSoundEngine::CSoundEngine()
{
    // Makes the lock table before the engine, so that it outlives the engine object of the process.
    _lock engine(kSoundEngineLock);
}

CSoundEngine::~CSoundEngine()
{
    // The lock keeps a streaming pass, which holds the same lock, from using buffers while they
    // are destroyed.
    _lock engine(kSoundEngineLock);
    m_buffers.clear();
}

// The table keeps ownership. The pointer is dead once load reuses the slot or a release empties
// it, so callers should not store it.
ISoundBuffer* CSoundEngine::getBuffer(int32_t n) const
{
    if (n < 0 || n >= static_cast<int32_t>(m_buffers.size()))
        return nullptr;
    return m_buffers[static_cast<size_t>(n)].get();
}

CSoundBufferSFX* CSoundEngine::effectAt(int32_t n) const
{
    // dynamic_cast turns a null pointer into null, so a bad number, an empty slot and a stream all
    // give the same answer.
    return dynamic_cast<CSoundBufferSFX*>(getBuffer(n));
}

ISoundBuffer* CSoundEngine::streamAt(int32_t n) const
{
    ISoundBuffer* buffer = getBuffer(n);
    return buffer && (buffer->attributes & SBA_STREAM) ? buffer : nullptr;
}

bool CSoundEngine::load(int32_t n, const char* file, uint32_t attributes, int32_t copies, int32_t minDelay,
                        int32_t startSample)
{
    _lock engine(kSoundEngineLock);
    // The upper limit is the largest int16_t, the type in which an effect receives its number.
    if (n < 0 || n > 0x7FFF)
        return false;
    // The table only grows here: loading number 10 into an empty table makes 11 slots, with 0 to 9
    // left null.
    if (static_cast<size_t>(n) >= m_buffers.size())
        m_buffers.resize(static_cast<size_t>(n) + 1);
    // The old sound goes before the remaining checks, so a call that fails below does not leave it
    // in the slot.
    m_buffers[static_cast<size_t>(n)].reset();
    if (m_flags & kNoSound)
        return false;
    const uint32_t category = attributes & SBA_CAT_MASK;
    if (category == 0)
        return false;
    if (!file)
        file = "";
    // Sound names come from the item database, scripts, mods and peers: they stay inside the
    // game folder.
    std::string path;
    const bool resolved = platform::resolveInRoot(platform::currentDirectory(), file, path);
    // An unresolved name is passed on as an empty path, which both loaders treat as outside the
    // game folder. The original name goes along for the log.
    if (isEffectCategory(category))
        return loadEffect(n, file, resolved ? path : std::string(), attributes, copies, minDelay);
    return loadStream(n, file, resolved ? path : std::string(), attributes, startSample);
}

// Builds one effect with up to `copies` copies and puts it in the slot whatever happened. The
// result is true even when no copy loaded, so it does not show that the effect can be heard.
bool CSoundEngine::loadEffect(int32_t n, const char* file, const std::string& path, uint32_t attributes,
                              int32_t copies, int32_t minDelay)
{
    auto effect = std::make_unique<CSoundBufferSFX>(static_cast<int16_t>(n), static_cast<int16_t>(minDelay));
    effect->volumes = this;
    std::string reason = path.empty() ? "outside the game folder" : "";
    for (int32_t i = 0; i < copies; ++i) {
        // One failed copy does not end the loop: with 4 copies wanted and one failing, the effect
        // keeps 3 and the shortfall is logged below.
        if (!path.empty() && effect->load(path.c_str(), attributes, 0))
            continue;
        if (!path.empty())
            reason = effect->failure();
        dbgLog("SFX: can not load '%s'...\n", file);
    }
    if (!reason.empty() && effect->copyCount() < copies)
        logLoadFailure(file, reason);
    // With no copy loaded, the attributes are set here so that releaseBuffers can still match the
    // effect by category.
    if (effect->copyCount() == 0)
        effect->attributes = attributes & ~SBA_STATE_MASK;
    m_buffers[static_cast<size_t>(n)] = std::move(effect);
    return true;
}

bool CSoundEngine::loadStream(int32_t n, const char* file, const std::string& path, uint32_t attributes,
                              int32_t startSample)
{
    const uint32_t category = attributes & SBA_CAT_MASK;
    attributes |= SBA_STREAM;
    if (category == SBA_CAT_VOICE || category == SBA_CAT_STREAM_ONCE)
        attributes |= SBA_ONCE;
    // This test and the next return before a buffer exists, so the slot stays empty. When both
    // would fail, the extension is the reason logged.
    if (!hasStreamExtension(file)) {
        logLoadFailure(file, "not a .wav or .ogg file");
        return false;
    }
    if (path.empty()) {
        logLoadFailure(file, "outside the game folder");
        return false;
    }
    auto stream = std::make_unique<CSoundBufferDS>();
    stream->volumes = this;
    const bool loaded = stream->load(path.c_str(), attributes, startSample);
    if (!loaded) {
        logLoadFailure(file, stream->failure());
        // A stream that stays in its slot keeps its category, so that releasing it finds it.
        stream->attributes = attributes & ~SBA_STATE_MASK;
    }
    // Music enters the table only when it loaded; the other streams stay in their slot.
    if (loaded || category != SBA_CAT_MUSIC)
        m_buffers[static_cast<size_t>(n)] = std::move(stream);
    return loaded;
}

// The mask is compared as a whole category, not as a set of bits: 0x30000000 releases category 3,
// not categories 1 and 2. Matching slots become null and the table keeps its length, so the other
// numbers stay valid; 0 drops the table itself.
void CSoundEngine::releaseBuffers(uint32_t categoryMask)
{
    _lock engine(kSoundEngineLock);
    if (categoryMask == 0) {
        m_buffers.clear();
        return;
    }
    for (auto& buffer : m_buffers) {
        if (buffer && buffer->category() == categoryMask)
            buffer.reset();
    }
}

void CSoundEngine::release()
{
    _lock engine(kSoundEngineLock);
    // releaseBuffers takes the engine lock again on the same thread, so the lock must allow nested
    // entry.
    releaseBuffers(0);
    m_delayed.clear();
}

void CSoundEngine::setBufferVolume(int32_t n, float factor)
{
    if (ISoundBuffer* buffer = getBuffer(n))
        buffer->baseVolume = factor;
}

// Tells only that the slot is occupied; an effect without a single loaded copy counts too.
bool CSoundEngine::isLoaded(int32_t n) const
{
    return getBuffer(n) != nullptr;
}

bool CSoundEngine::isBufferPlaying(int32_t n)
{
    ISoundBuffer* buffer = getBuffer(n);
    return buffer && buffer->isPlaying();
}

uint32_t CSoundEngine::getBufferFlags(int32_t n) const
{
    const ISoundBuffer* buffer = getBuffer(n);
    return buffer ? buffer->attributes : 0;
}

// Multiplies the set volume by the fade factor: 0.9 faded to 0.5 gives 0.45. Warnings and the two
// other stream categories have no fade factor, and an unknown category is silent.
float CSoundEngine::categoryVolume(uint32_t attributes) const
{
    switch (attributes & SBA_CAT_MASK) {
    case SBA_CAT_SFX:
    case SBA_CAT_UNITVOICE:
        return m_volSFX * m_fadeSFX;
    case SBA_CAT_MUSIC:
        return m_volMusic * m_fadeMusic;
    case SBA_CAT_VOICE:
        return m_volVoice * m_fadeVoice;
    case SBA_CAT_STREAM_ONCE:
    case SBA_CAT_STREAM_LOOP:
    case SBA_CAT_WARNING:
        return m_volWarnings;
    default:
        return 0.0f;
    }
}

// The category volume is multiplied in here, so callers pass only their own factor. Passing one
// that already contains it would apply it twice.
void CSoundEngine::setBufferVolumePan(int32_t n, float factor, float pan)
{
    if (ISoundBuffer* buffer = getBuffer(n))
        buffer->setVolumePan(factor * categoryVolume(buffer->attributes), pan);
}

// Full volume up to the near distance, then a straight line down to 0 at the far one. With 640 and
// 1280, a distance of 960 gives 1 - 320 / 640 = 0.5.
float CSoundEngine::fallOff(int32_t x, int32_t y, int32_t nearDistance, int32_t farDistance) const
{
    const float dx = static_cast<float>(x - m_listenerX);
    const float dy = static_cast<float>(y - m_listenerY);
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= static_cast<float>(nearDistance))
        return 1.0f;
    // Reached only when d is beyond the near distance, so the divisor is above 0 here; with equal
    // distances the result drops straight from 1 to 0.
    if (d <= static_cast<float>(farDistance))
        return 1.0f - (d - static_cast<float>(nearDistance)) / static_cast<float>(farDistance - nearDistance);
    return 0.0f;
}

bool CSoundEngine::play(int32_t n)
{
    ISoundBuffer* buffer = getBuffer(n);
    if (!buffer)
        return false;
    setBufferVolumePan(n, 1.0f, 0.0f);
    return buffer->play();
}

// True means that the slot holds a sound, not that anything was heard: darkness and distance both
// end in true without playing.
bool CSoundEngine::playSound(int32_t n, int32_t x, int32_t y, int16_t objectNumber)
{
    ISoundBuffer* buffer = getBuffer(n);
    if (!buffer)
        return false;
    const ISoundWorld& world = soundWorld();
    // A sound on a dark spot is dropped unless the local party sees the object that makes it.
    if (world.isDarkAt(x, y) && !world.isSeenByLocalParty(objectNumber))
        return true;
    const float factor = fallOff(x, y, kNearDistance, kFarDistance);
    if (factor > 0.0f) {
        setBufferVolumePan(n, factor, 0.0f);
        buffer->play();
    }
    return true;
}

bool CSoundEngine::playSoundLooped(int32_t n, const SoundObjectRef& object)
{
    CSoundBufferSFX* effect = effectAt(n);
    // Each object number can hold a loop once; a second request answers false and leaves the
    // volume as it is.
    if (!effect || (effect->objects() && effect->objects()->contains(object.number)))
        return false;
    // The object has to be added first: applyVolume leaves an effect with play state 0 alone and
    // sums over the objects in the set.
    effect->addObject(object);
    applyVolume(n);
    return true;
}

bool CSoundEngine::stopLoopedSound(int32_t n, const SoundObjectRef& object)
{
    CSoundBufferSFX* effect = effectAt(n);
    if (!effect)
        return false;
    const size_t before = m_delayed.size();
    // Starts still waiting are dropped as well, otherwise the loop would begin after it was
    // stopped. Both number and unique id must match, so a new object reusing the number keeps its
    // own.
    std::erase_if(m_delayed, [&](const _DELAYEDSOUND& d) {
        return d.soundNumber == n && d.objectNumber == object.number && d.uniqueId == object.uniqueId;
    });
    const bool cancelled = m_delayed.size() != before;
    return effect->removeObject(object) || cancelled;
}

// Sets a looped effect's volume from all the objects that share it. The fall-offs of the visible
// ones are added and capped at 1, so 0.75 and 0.5 give 1, not 1.25. The effect's own fade level is
// applied after the cap.
void CSoundEngine::applyVolume(int32_t n)
{
    CSoundBufferSFX* effect = effectAt(n);
    if (!effect || effect->playState() == 0)
        return;
    ISoundWorld& world = soundWorld();
    float sum = 0.0f;
    if (CSoundObjectSet* objects = effect->objects()) {
        // Runs backwards because removeAt shifts later entries down; going forwards would skip the
        // one after each removal.
        for (size_t i = objects->entries().size(); i-- > 0;) {
            if (!world.exists(objects->entries()[i]))
                objects->removeAt(i);
        }
        for (const SoundObjectRef& object : objects->entries()) {
            if (!world.isVisibleToLocalParty(object.number))
                continue;
            int32_t nearDistance = kNearDistance;
            int32_t farDistance = kFarDistance;
            int32_t x = 0;
            int32_t y = 0;
            // The defaults above are passed in by reference, so they hold unless the world
            // replaces them for this object.
            world.hearingDistances(object.number, nearDistance, farDistance);
            world.position(object.number, x, y);
            sum += std::max(0.0f, fallOff(x, y, nearDistance, farDistance));
        }
    } else {
        // An effect without an object set is heard from its own fixed position and distances.
        sum = fallOff(effect->fixedX, effect->fixedY, effect->nearDistance, effect->farDistance);
    }
    setBufferVolumePan(n, effect->fadeLevel * std::min(1.0f, sum), 0.0f);
}

void CSoundEngine::applyVolSFX()
{
    for (size_t n = 0; n < m_buffers.size(); ++n) {
        if (m_buffers[n] && isLoopedEffect(*m_buffers[n]))
            applyVolume(static_cast<int32_t>(n));
    }
}

// Looped effects follow the listener at once. Effects that are not looped are not recomputed here.
void CSoundEngine::setListener(int32_t x, int32_t y)
{
    m_listenerX = x;
    m_listenerY = y;
    applyVolSFX();
}

void CSoundEngine::addDelayedSound(const SoundObjectRef* object, int32_t delayMs, bool local, int32_t n)
{
    _DELAYEDSOUND record;
    record.soundNumber = static_cast<uint16_t>(n);
    // The record holds 16 bits, so delays are cut to 32767 ms and negative ones become 0. A zero
    // delay plays at the next update, not inside this call.
    record.remaining = static_cast<int16_t>(std::clamp(delayMs, 0, 0x7FFF));
    record.objectNumber = object ? object->number : int16_t(-1);
    record.uniqueId = object ? object->uniqueId : 0;
    record.local = local ? 1 : 0;
    m_delayed.push_back(record);
}

// Counts every waiting sound down and plays those that reach 0. With steps of 16 ms a delay of 50
// runs 34, 18, 2, -14 and plays on the fourth update.
void CSoundEngine::playDueSounds(int32_t ms)
{
    // Due records leave m_delayed before any of them plays, so nothing started below can disturb
    // the iteration over it.
    std::vector<_DELAYEDSOUND> due;
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
        // The lower bound keeps a very long frame from wrapping the 16-bit value back to a
        // positive delay.
        it->remaining = static_cast<int16_t>(std::max(-0x8000, it->remaining - ms));
        if (it->remaining > 0) {
            ++it;
            continue;
        }
        due.push_back(*it);
        it = m_delayed.erase(it);
    }
    const ISoundWorld& world = soundWorld();
    for (const _DELAYEDSOUND& d : due) {
        if (d.local) {
            play(d.soundNumber);
            continue;
        }
        // The position is read now, not when the sound was queued, so a moving object is heard
        // where it has got to.
        const SoundObjectRef object{d.objectNumber, d.uniqueId};
        int32_t x = 0;
        int32_t y = 0;
        if (!world.exists(object) || !world.position(object.number, x, y))
            continue;  // the object is gone
        if (getBufferFlags(d.soundNumber) & SBA_LOOP)
            playSoundLooped(d.soundNumber, object);
        else
            playSound(d.soundNumber, x, y, object.number);
    }
}

void CSoundEngine::update(int32_t ms)
{
    _lock engine(kSoundEngineLock);
    // The SFX fader steps the member directly. Music and voice step a copy, because their setters
    // both store the value and pass it on to the streams.
    if (m_faderSFX.step(m_volSFX, ms))
        applyVolSFX();
    float music = m_volMusic;
    if (m_faderMusic.step(music, ms))
        setVolMusic(music);
    float voice = m_volVoice;
    if (m_faderVoice.step(voice, ms))
        setVolVoice(voice);
    // Comes after the faders, so a sound starting in this frame already uses the new volumes.
    playDueSounds(ms);
    for (auto& buffer : m_buffers) {
        if (buffer && isLoopedEffect(*buffer))
            buffer->update(ms);
    }
}

// Only sets the target; update moves the volume there. The factor is relative to the game volume:
// 0.5 with a game volume of 0.8 aims at 0.4. While the game volume has its initial 0, the target
// is 0 too.
void CSoundEngine::sfx_fadeTo(float factor, int32_t ms)
{
    m_faderSFX.fadeTo(m_gameVolSFX * factor, ms);
}

void CSoundEngine::music_fadeTo(float factor, int32_t ms)
{
    m_faderMusic.fadeTo(m_gameVolMusic * factor, ms);
}

void CSoundEngine::voice_fadeTo(float factor, int32_t ms)
{
    m_faderVoice.fadeTo(m_gameVolVoice * factor, ms);
}

void CSoundEngine::updateStreamsOfCategory(uint32_t category)
{
    for (size_t n = 0; n < m_buffers.size(); ++n) {
        const ISoundBuffer* buffer = m_buffers[n].get();
        if (buffer && (buffer->attributes & SBA_STREAM) && buffer->category() == category)
            updateStreamVolume(static_cast<int32_t>(n));
    }
}

void CSoundEngine::setVolSFX(float v)
{
    m_volSFX = v;
    applyVolSFX();
}

void CSoundEngine::setVolMusic(float v)
{
    m_volMusic = v;
    updateStreamsOfCategory(SBA_CAT_MUSIC);
    updateStreamsOfCategory(SBA_CAT_STREAM_ONCE);
    updateStreamsOfCategory(SBA_CAT_STREAM_LOOP);
}

void CSoundEngine::setVolVoice(float v)
{
    m_volVoice = v;
    updateStreamsOfCategory(SBA_CAT_VOICE);
}

void CSoundEngine::setVolWarnings(float v)
{
    m_volWarnings = v;
    updateStreamsOfCategory(SBA_CAT_WARNING);
}

void CSoundEngine::setFadeSFX(float factor)
{
    m_fadeSFX = factor;
    updateStreamsOfCategory(SBA_CAT_SFX);
}

void CSoundEngine::setFadeMusic(float factor)
{
    m_fadeMusic = factor;
    updateStreamsOfCategory(SBA_CAT_MUSIC);
}

void CSoundEngine::setFadeVoice(float factor)
{
    m_fadeVoice = factor;
    updateStreamsOfCategory(SBA_CAT_VOICE);
}

// Replaces the faders with fresh ones and leaves the volumes at the values reached so far.
void CSoundEngine::stopFades()
{
    _lock engine(kSoundEngineLock);
    m_faderSFX = volFader{};
    m_faderMusic = volFader{};
    m_faderVoice = volFader{};
}

// Affects looped effects only; the others play on. Empty slots fall out through the null result of
// the cast.
void CSoundEngine::pauseSFX()
{
    for (auto& buffer : m_buffers) {
        auto* effect = dynamic_cast<CSoundBufferSFX*>(buffer.get());
        if (!effect || !isLoopedEffect(*effect) || !effect->isPlaying())
            continue;
        effect->setVolumePan(0.0f, 0.0f);
        effect->pause();
    }
}

void CSoundEngine::resumeSFX()
{
    for (auto& buffer : m_buffers) {
        auto* effect = dynamic_cast<CSoundBufferSFX*>(buffer.get());
        // Paused effects must still count as playing, or this test would skip the very ones
        // pauseSFX stopped.
        if (!effect || !isLoopedEffect(*effect) || !effect->isPlaying())
            continue;
        effect->resume();
        effect->setVolumePan(m_faderSFX.target, 0.0f);
    }
}

// A null object clears the objects of every playing looped effect; otherwise only that object
// leaves. Unlike stopLoopedSound, it does not touch starts waiting in m_delayed.
void CSoundEngine::stopSFX(const SoundObjectRef* object)
{
    // Saves the walk through the table when the world counts no loops for this object.
    if (object && soundWorld().loopedSoundCount(object->number) == 0)
        return;
    for (auto& buffer : m_buffers) {
        auto* effect = dynamic_cast<CSoundBufferSFX*>(buffer.get());
        if (!effect || !isLoopedEffect(*effect) || !effect->isPlaying())
            continue;
        if (!object)
            effect->removeAllObjects();
        else if (effect->objects() && effect->objects()->contains(object->number))
            effect->removeObject(*object);
    }
}

// Stops the voice streams; unit voices are a category of their own and keep playing.
void CSoundEngine::stopVoices()
{
    for (auto& buffer : m_buffers) {
        if (buffer && buffer->category() == SBA_CAT_VOICE && buffer->isPlaying())
            buffer->stop();
    }
}

}  // namespace zq
