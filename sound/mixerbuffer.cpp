// A buffer of the mixer: its bytes, cursor, volume and pan, and its part of a mix.
#include "sound/mixerbuffer.h"

#include <algorithm>
#include <cmath>

#include "sound/soundmixer.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

namespace {

// 10^(hundredths of dB / 2000) in 16.16 fixed point.
int32_t gainOf(int32_t hundredthsDb)
{
    // 0 gives 65536, which is full level, and -2000 gives 6554, a tenth of it.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

}  // namespace

CMixerBuffer::CMixerBuffer(std::shared_ptr<CSoundMixer> mixer, const SoundFormat& format, int32_t bytes)
    : m_mixer(std::move(mixer)), m_format(format)
{
    // A format with block size 0 would otherwise divide by zero.
    const int32_t align = std::max<int32_t>(1, format.blockAlign);
    m_frames = std::max(0, bytes) / align;
    // Silence is the middle of the range for unsigned 8-bit samples and zero for signed 16-bit
    // ones.
    m_data.assign(static_cast<size_t>(m_frames * align), format.bitsPerSample == 8 ? 0x80 : 0);
    m_mixer->add(this);
}

CMixerBuffer::~CMixerBuffer()
{
    // The shared pointer keeps the mixer alive until this call, even if the device has already
    // been deleted.
    m_mixer->remove(this);
}

bool CMixerBuffer::lock(int32_t offset, int32_t bytes, uint8_t** first, int32_t* firstBytes, uint8_t** second,
                        int32_t* secondBytes)
{
    _lock device(kDeviceLock);
    if (offset < 0 || offset >= size() || bytes < 0 || bytes > size())
        return false;
    // With 1000 bytes, offset 900 and a range of 300, the first region is 100 bytes at 900 and the
    // second 200 bytes at the start.
    const int32_t head = std::min(bytes, size() - offset);
    *first = m_data.data() + offset;
    *firstBytes = head;
    *second = head < bytes ? m_data.data() : nullptr;
    *secondBytes = bytes - head;
    return true;
}

void CMixerBuffer::play(bool looping)
{
    _lock device(kDeviceLock);
    m_looping = looping;
    // The cursor is not moved, so playing after a stop resumes where it stood. An empty buffer
    // never starts, since it has no frame to read.
    m_playing = m_frames > 0;
}

void CMixerBuffer::stop()
{
    _lock device(kDeviceLock);
    m_playing = false;
}

bool CMixerBuffer::isPlaying() const
{
    _lock device(kDeviceLock);
    return m_playing;
}

bool CMixerBuffer::isLooping() const
{
    _lock device(kDeviceLock);
    return m_looping;
}

int32_t CMixerBuffer::getCurrentPosition() const
{
    _lock device(kDeviceLock);
    // The fraction between two frames is left out, so the result is always the start of a frame.
    return static_cast<int32_t>(m_frame * m_format.blockAlign);
}

void CMixerBuffer::setCurrentPosition(int32_t bytes)
{
    _lock device(kDeviceLock);
    // With 4 bytes per frame, position 10 becomes frame 2 and reads back as 8. A position at or
    // past the end goes to the start.
    const int64_t frame = std::max(0, bytes) / std::max<int32_t>(1, m_format.blockAlign);
    m_frame = frame < m_frames ? frame : 0;
    m_fraction = 0;
}

void CMixerBuffer::setVolume(int32_t volume)
{
    _lock device(kDeviceLock);
    // Volume can only lower the level, so neither gain exceeds 65536.
    m_volume = std::clamp(volume, kMinVolume, 0);
    updateGains();
}

void CMixerBuffer::setPan(int32_t pan)
{
    _lock device(kDeviceLock);
    m_pan = std::clamp(pan, -kMaxPan, kMaxPan);
    updateGains();
}

int32_t CMixerBuffer::getVolume() const
{
    _lock device(kDeviceLock);
    return m_volume;
}

int32_t CMixerBuffer::getPan() const
{
    _lock device(kDeviceLock);
    return m_pan;
}

void CMixerBuffer::updateGains()
{
    // The far channel loses |pan| hundredths of a decibel on top of the volume.
    m_gainLeft = gainOf(m_volume - std::max(0, m_pan));
    // Pan 2000 at volume 0 leaves the right gain at 65536 and lowers the left one to 6554.
    m_gainRight = gainOf(m_volume - std::max(0, -m_pan));
}

namespace {

// Sample c of frame f of PCM bytes in the format given by the template arguments.
template <int Bits, int Channels>
inline int32_t pcmSample(const uint8_t* data, int64_t frame, int channel)
{
    constexpr int kBytes = Bits / 8;
    const uint8_t* p = data + frame * (kBytes * Channels) + (Channels > 1 ? channel * kBytes : 0);
    // Centres the unsigned byte and scales it to the 16-bit range: 0 becomes -32768, 128 becomes 0
    // and 255 becomes 32512.
    if constexpr (Bits == 8)
        return (int32_t(p[0]) - 128) << 8;
    else
        return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

}  // namespace

// Resamples by linear interpolation between the cursor's frame and the next one, and adds the
// result to the sum. Format and channel count are template arguments, so the inner loop does not
// branch on them.
template <int Bits, int Channels>
void CMixerBuffer::mixFormat(int32_t* sum, int32_t frames, uint64_t step)
{
    const uint8_t* data = m_data.data();
    for (int32_t i = 0; i < frames; ++i) {
        int64_t next = m_frame + 1;
        // The frame after the last is the first one when looping, which keeps the seam smooth.
        // Otherwise the last frame is blended with itself, so nothing is read past the end.
        if (next >= m_frames)
            next = m_looping ? 0 : m_frame;
        // The upper 16 bits are enough as a blend weight. The 64-bit type keeps the product with a
        // sample difference of up to 65535 from overflowing.
        const int64_t t = m_fraction >> 16;  // 0..65535
        const int32_t l0 = pcmSample<Bits, Channels>(data, m_frame, 0);
        const int32_t l = l0 + static_cast<int32_t>(((pcmSample<Bits, Channels>(data, next, 0) - l0) * t) >> 16);
        int32_t r = l;
        if constexpr (Channels > 1) {
            const int32_t r0 = pcmSample<Bits, Channels>(data, m_frame, 1);
            r = r0 + static_cast<int32_t>(((pcmSample<Bits, Channels>(data, next, 1) - r0) * t) >> 16);
        }
        // Added, not assigned, because other buffers share the sum. A mono sample goes to both
        // sides, each with its own gain.
        sum[2 * i] += static_cast<int32_t>((int64_t(l) * m_gainLeft) >> 16);
        sum[2 * i + 1] += static_cast<int32_t>((int64_t(r) * m_gainRight) >> 16);

        // The low 32 bits stay as the fraction and the carry moves the cursor by whole frames. At
        // half the output rate the step is 2^31, so the cursor moves one frame for every two
        // output frames.
        const uint64_t advanced = uint64_t{m_fraction} + step;
        m_fraction = static_cast<uint32_t>(advanced);
        m_frame += static_cast<int64_t>(advanced >> 32);
        if (m_frame < m_frames)
            continue;
        // A sound that ends inside the block leaves the rest of the sum untouched and is rewound,
        // so the next play starts from the beginning.
        if (!m_looping) {
            m_playing = false;
            m_frame = 0;
            m_fraction = 0;
            return;
        }
        // The remainder is needed because one step can be longer than a very short buffer.
        m_frame %= m_frames;
    }
}

void CMixerBuffer::mixInto(int32_t* sum, int32_t frames, uint32_t outputRate)
{
    if (!m_playing || m_frames == 0)
        return;
    // Source frames per output frame in 32.32 fixed point: 44100 played at 22050 gives 2 * 2^32.
    const uint64_t step = (uint64_t{m_format.samplesPerSec} << 32) / outputRate;
    const bool stereo = m_format.channels > 1;
    if (m_format.bitsPerSample == 8)
        stereo ? mixFormat<8, 2>(sum, frames, step) : mixFormat<8, 1>(sum, frames, step);
    else
        stereo ? mixFormat<16, 2>(sum, frames, step) : mixFormat<16, 1>(sum, frames, step);
}

}  // namespace zq
