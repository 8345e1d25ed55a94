// Static and streamed buffers of the sound device.
#include "sound/soundbufferds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "sound/directsound.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

// Plays sounds through a mixer buffer, either loaded whole or streamed through a ring of two
// halves. load() opens the file and makes the buffer, play() starts it, and for streams update()
// must then be called regularly to run fades, notice the end and refill the half that is not being
// played. Work on the mixer buffer that must not interleave with mixing is done under kDeviceLock.
// In headless mode there is no mixer buffer, and attributes, volume and fades are still kept.
int32_t volumeToHundredthsDb(float factor)
{
    int32_t value = 0;
    if (!(factor > 0.0f))  // NaN too
        value = -16000;
    else if (factor >= 1.0f)
        value = 0;
    else
        value = static_cast<int32_t>(-2000.0f * std::log10(1.0f / factor));
    // Factor 0.5 gives -602 and passes unchanged; the -16000 of a zero factor is raised to the
    // minimum.
    return std::max(value, CMixerBuffer::kMinVolume);
}

CSoundBufferDS::~CSoundBufferDS()
{
    // Mixing takes the same lock, so the buffer can't be stopped and freed in the middle of a mix.
    _lock device(kDeviceLock);
    if (m_buffer)
        m_buffer->stop();
    m_buffer.reset();
    m_file.reset();
}

void CSoundBufferDS::resetStream()
{
    length = kStreamBytes;
    m_nextHalf = 0;
    // -1 means the end of the data has not been met; otherwise this is a byte offset in the ring.
    m_endMarker = -1;
    m_lastPosition = 0;
}

bool CSoundBufferDS::load(const char* file, uint32_t attribs, int32_t startSample)
{
    m_failure.clear();
    const bool streamed = (attribs & SBA_STREAM) != 0;
    // Succeeds without touching the file or a device; play() later returns false because there is
    // no buffer.
    if (isSoundHeadless()) {
        attributes = attribs & ~SBA_STATE_MASK;
        if (streamed)
            resetStream();
        setVolumePan(1.0f, 0.0f);
        return true;
    }
    CDirectSound* device = getDirectSound();
    if (!device)
        return fail("no sound device");
    std::unique_ptr<SoundFile> reader = makeSoundFile(file);
    SoundFormat format;
    int32_t dataSize = 0;
    if (!reader->open(file, &format, &dataSize))
        return fail(reader->failure());
    std::string reason;
    if (!isPlayableFormat(format, reason))
        return fail(reason);
    if (nameContains(file, ".wav") && format.channels != 1)
        return fail("a wave file must be mono");
    std::vector<uint8_t> data;
    if (streamed) {
        // The start sample may come from a peer: only offsets inside the 32-bit range are used.
        const int64_t offset = int64_t{startSample} * 2;
        // Two bytes a sample: start sample 22050 seeks to byte 44100. Zero, negative or too large
        // offsets leave the reader at the start.
        if (offset > 0 && offset <= INT32_MAX)
            reader->seek(static_cast<int32_t>(offset));
    } else {
        if (dataSize > kMaxStaticBytes)
            return fail("more than 64 MiB of sound data");
        data.resize(static_cast<size_t>(dataSize));
        const int32_t got = reader->read(dataSize, data.data());
        // After a short read only the bytes obtained are copied, while length and the buffer size
        // still follow the announced size.
        if (got < dataSize)
            data.resize(static_cast<size_t>(std::max(0, got)));
        length = dataSize / 2;
        reader.reset();
    }
    m_buffer = std::make_unique<CMixerBuffer>(device->mixer(), format, streamed ? kStreamBytes : dataSize);
    if (!streamed && !data.empty()) {
        _lock lock(kDeviceLock);
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        int32_t firstBytes = 0;
        int32_t secondBytes = 0;
        // The range starts at 0 and fits the buffer, so it does not wrap and the first part holds
        // it all.
        if (m_buffer->lock(0, static_cast<int32_t>(data.size()), &first, &firstBytes, &second, &secondBytes))
            std::memcpy(first, data.data(), static_cast<size_t>(firstBytes));
        m_buffer->unlock();
    }
    // Null for a static sound, whose reader was released above; a stream keeps its file open for
    // refills.
    m_file = std::move(reader);
    attributes = attribs & ~SBA_STATE_MASK;
    if (streamed)
        resetStream();
    // Must follow the attribute assignment, since it reads the static and no-pan bits.
    setVolumePan(1.0f, 0.0f);
    return true;
}

void CSoundBufferDS::setVolumePan(float volume, float pan)
{
    // Stored even when there is no buffer to set, because play() applies both values again.
    m_volume = static_cast<float>(volumeToHundredthsDb(volume));
    m_pan = pan * 10000.0f;
    // A static buffer was made without volume and pan control.
    if (!m_buffer || (attributes & SBA_STATIC))
        return;
    _lock device(kDeviceLock);
    m_buffer->setVolume(static_cast<int32_t>(m_volume));
    if (!(attributes & SBA_NOPAN))
        m_buffer->setPan(static_cast<int32_t>(m_pan));
}

int32_t CSoundBufferDS::getPosition()
{
    if (!m_buffer)
        return 0;
    return m_buffer->getCurrentPosition();
}

bool CSoundBufferDS::setPosition(int32_t sample)
{
    // The upper bound keeps the conversion from samples to bytes from overflowing.
    if (m_buffer && sample >= 0 && sample <= INT32_MAX / 2)
        m_buffer->setCurrentPosition(sample * 2);
    return true;
}

bool CSoundBufferDS::isPlaying()
{
    if (playState() != SBA_STATE_PLAYING)
        return false;
    const bool playing = m_buffer && m_buffer->isPlaying();
    // A sound that ran out by itself is noticed here: until this query, playState() still says
    // playing.
    setPlayState(playing ? SBA_STATE_PLAYING : SBA_STATE_STOPPED);
    return playing;
}

bool CSoundBufferDS::play()
{
    _lock device(kDeviceLock);
    if (!m_buffer)
        return false;
    if (m_buffer->isPlaying())
        m_buffer->stop();
    m_buffer->setCurrentPosition(0);
    if (attributes & SBA_STREAM) {
        // The second half may hold old sound, so it is silenced until the first update() fills it.
        // The first half continues from the file's current position, which preserves the start
        // sample given to load(); going back to the beginning takes a rewind().
        refill(1, true);
        refill(0, false);
        m_nextHalf = 1;
        m_lastPosition = 0;
    }
    // A stream loops at buffer level even if its sound plays once, since the two halves form a
    // ring.
    m_buffer->play((attributes & (SBA_LOOP | SBA_STREAM)) != 0);
    if (!(attributes & SBA_STATIC))
        m_buffer->setVolume(static_cast<int32_t>(m_volume));
    if (!(attributes & (SBA_STATIC | SBA_NOPAN)))
        m_buffer->setPan(static_cast<int32_t>(m_pan));
    setPlayState(SBA_STATE_PLAYING);
    return true;
}

void CSoundBufferDS::stop()
{
    _lock device(kDeviceLock);
    if (m_buffer) {
        m_buffer->stop();
        m_buffer->setCurrentPosition(0);
    }
    setPlayState(SBA_STATE_STOPPED);
}

void CSoundBufferDS::rewind()
{
    _lock device(kDeviceLock);
    if ((attributes & SBA_STREAM) && m_file)
        m_file->rewind();
}

void CSoundBufferDS::advanceFade(int32_t elapsedMs)
{
    // 100 ms of a 2000 ms fade moves the level by 0.05; a fade time of 0 or less completes in one
    // call.
    const float step = fadeTime > 0 ? static_cast<float>(elapsedMs) / static_cast<float>(fadeTime) : 1.0f;
    if (attributes & SBA_FADEOUT) {
        fadeLevel = std::clamp(fadeLevel - step, 0.0f, 1.0f);
        setVolumePan(categoryVolume() * fadeLevel, 0.0f);
        if (fadeLevel <= 0.0f) {
            attributes = (attributes & ~SBA_FADEOUT) | SBA_FADEDOUT;
            stop();
        }
    }
    if (attributes & SBA_FADEIN) {
        fadeLevel = std::clamp(fadeLevel + step, 0.0f, 1.0f);
        setVolumePan(categoryVolume() * fadeLevel, 0.0f);
        if (fadeLevel >= 1.0f)
            attributes = (attributes & ~SBA_FADEIN) | SBA_FADEDIN;
    }
}

// Tells whether the play cursor crossed the end marker since the last update. With the cursor gone
// from 80000 round to 1000, a marker at 85000 or 500 was passed, one at 50000 was not.
bool CSoundBufferDS::passedEndMarker(int32_t position) const
{
    if (m_endMarker < 0)
        return false;
    const int32_t last = m_lastPosition;
    if (position > last)
        return last <= m_endMarker && m_endMarker <= position;
    return m_endMarker <= position || m_endMarker >= last;  // the cursor wrapped
}

void CSoundBufferDS::update(int32_t elapsedMs)
{
    if (!(attributes & SBA_STREAM))
        return;
    // Runs before the buffer check so that fades also progress in headless mode.
    advanceFade(elapsedMs);
    if (!m_buffer)
        return;
    _lock device(kDeviceLock);
    const int32_t position = m_buffer->getCurrentPosition();
    if (passedEndMarker(position))
        stop();
    m_lastPosition = position;
    // Refills the half the cursor is not in, once per pass: at position 50000 with half 0 due,
    // half 0 is filled and half 1 becomes due, which waits until the cursor is below 44100 again.
    if (m_nextHalf == 1 && position < kHalfBytes)
        refill(1, false);
    else if (m_nextHalf == 0 && position >= kHalfBytes)
        refill(0, false);
}

uint8_t CSoundBufferDS::silenceByte() const
{
    // 8-bit PCM is unsigned with its middle at 0x80; 16-bit PCM is signed, so silence is zero.
    return m_buffer && m_buffer->format().bitsPerSample == 8 ? 0x80 : 0x00;
}

// Fills up to one half and returns the bytes written, treating a short read as the end of the
// data. A looping file of 10000 bytes is rewound four times to fill 44100 bytes.
int32_t CSoundBufferDS::readInto(uint8_t* out, int32_t offset)
{
    int32_t filled = 0;
    bool rewound = false;
    while (filled < kHalfBytes) {
        const int32_t got = m_file ? m_file->read(kHalfBytes - filled, out + filled) : 0;
        if (got > 0) {
            filled += got;
            rewound = false;
            if (filled == kHalfBytes)
                break;
        }
        // The end of the data.
        if (attributes & SBA_ONCE) {
            m_file.reset();
            // Set once, so later empty refills don't move it: data ending 10000 bytes into the
            // second half puts the marker at 54100.
            if (m_endMarker == -1)
                m_endMarker = offset + filled;
            break;
        }
        // A file that yields nothing right after a rewind would loop here for ever: the rest of
        // the half stays silent.
        if (rewound || !m_file)
            break;
        m_file->rewind();
        rewound = true;
    }
    return filled;
}

void CSoundBufferDS::refill(int32_t half, bool silence)
{
    const int32_t offset = half * kHalfBytes;
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    int32_t firstBytes = 0;
    int32_t secondBytes = 0;
    // On failure the due half stays unchanged, so a later update() tries again.
    if (!m_buffer->lock(offset, kHalfBytes, &first, &firstBytes, &second, &secondBytes))
        return;
    const int32_t filled = silence ? 0 : readInto(first, offset);
    // Pads what the file did not fill, so sound from the previous pass is not heard again.
    std::memset(first + filled, silenceByte(), static_cast<size_t>(kHalfBytes - filled));
    m_buffer->unlock();
    m_nextHalf = static_cast<int16_t>(half ^ 1);
}

}  // namespace zq
