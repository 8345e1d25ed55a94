// Streamed sounds: the streaming pass, the stream controls and cross-fades of the music streams.
#include "sound/soundstream.h"

#include <algorithm>

#include "sound/soundengine.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

// Holds the engine lock over the whole pass, and updateBuffer takes the same lock again inside it,
// so the pass relies on a lock that its owner may take repeatedly.
void CSoundEngine::updateStreams(int32_t ms)
{
    _lock engine(kSoundEngineLock);
    for (size_t n = 0; n < bufferCount(); ++n) {
        ISoundBuffer* buffer = getBuffer(static_cast<int32_t>(n));
        if (buffer && (buffer->attributes & SBA_STREAM) && buffer->isPlaying())
            updateBuffer(static_cast<int32_t>(n), ms);
    }
}

void CSoundEngine::updateBuffer(int32_t n, int32_t ms)
{
    _lock engine(kSoundEngineLock);
    if (ISoundBuffer* buffer = streamAt(n))
        buffer->update(ms);
}

void CSoundEngine::setStreamVolume(int32_t n, float factor)
{
    // The factor scales the category volume: a factor of 0.5 in a category at 0.8 gives 0.4. The
    // pan stays in the centre.
    if (ISoundBuffer* buffer = streamAt(n))
        buffer->setVolumePan(factor * categoryVolume(buffer->attributes), 0.0f);
}

void CSoundEngine::updateStreamVolume(int32_t n)
{
    ISoundBuffer* buffer = streamAt(n);
    if (!buffer)
        return;
    // The clamped level is stored back, so a fade that overshoots to 1.02 goes on from 1.
    buffer->fadeLevel = std::clamp(buffer->fadeLevel, 0.0f, 1.0f);
    setStreamVolume(n, buffer->fadeLevel);
}

void CSoundEngine::startStream(int32_t n, float level)
{
    ISoundBuffer* buffer = streamAt(n);
    if (!buffer)
        return;
    // Dropping both fade flags cancels a fade in progress, which would otherwise keep changing the
    // level set here.
    buffer->attributes &= ~(SBA_FADEIN | SBA_FADEOUT);
    if (level != 0.0f) {
        // Only exactly 1 counts as faded in. A level of 0.5 plays from the beginning without the
        // flag, at half the category volume.
        if (level == 1.0f)
            buffer->attributes |= SBA_FADEDIN;
        buffer->fadeLevel = level;
        stopStream(n);
        buffer->rewind();
        buffer->play();
    } else {
        buffer->attributes |= SBA_FADEDOUT;
        buffer->stop();
    }
    updateStreamVolume(n);
}

void CSoundEngine::stopStream(int32_t n)
{
    if (ISoundBuffer* buffer = streamAt(n))
        buffer->stop();
}

// Replaces a running fade-out but leaves fadeLevel alone, so the fade starts from the level the
// stream has now.
void CSoundEngine::fadeIn(int32_t n, int32_t ms)
{
    ISoundBuffer* buffer = streamAt(n);
    if (!buffer)
        return;
    buffer->attributes = (buffer->attributes | SBA_FADEIN) & ~SBA_FADEOUT;
    buffer->fadeTime = ms;
    if (!buffer->isPlaying()) {
        // The volume is set before play() so that a stopped stream does not begin at an outdated
        // volume.
        updateStreamVolume(n);
        buffer->play();
    }
    updateStreamVolume(n);
}

// Only records the direction and duration; the stream goes on playing and its volume is not
// touched here.
void CSoundEngine::fadeOut(int32_t n, int32_t ms)
{
    ISoundBuffer* buffer = streamAt(n);
    if (!buffer)
        return;
    buffer->attributes = (buffer->attributes | SBA_FADEOUT) & ~SBA_FADEIN;
    buffer->fadeTime = ms;
}

bool CSoundEngine::isPlaying(int32_t n)
{
    ISoundBuffer* buffer = streamAt(n);
    return buffer && buffer->isPlaying();
}

// Mode 1 trades stream 2 for stream 1 over ten seconds. Mode 2 fades stream 1 out in 1.5 seconds
// while stream 2 starts at once from its beginning at full level. Other modes change nothing.
void crossFadeStreams(CSoundEngine& engine, int16_t mode)
{
    constexpr int32_t kSlowFadeMs = 10000;
    constexpr int32_t kQuickFadeMs = 1500;
    switch (mode) {
    case 1:
        engine.fadeIn(1, kSlowFadeMs);
        engine.fadeOut(2, kSlowFadeMs);
        return;
    case 2:
        engine.fadeOut(1, kQuickFadeMs);
        if (ISoundBuffer* second = engine.getBuffer(2))
            second->rewind();
        engine.startStream(2, 1.0f);
        return;
    default:
        return;
    }
}

}  // namespace zq
