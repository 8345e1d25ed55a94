// The mixer of the sound device.
#include "sound/soundmixer.h"

#include <algorithm>

#include "sound/mixerbuffer.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

// The sum is kept in 32 bits so that loud buffers may pass the 16-bit range until the end: 30000 +
// 10000 is held as 40000 and written as 32767.
void CSoundMixer::mix(int16_t* out, int32_t frames)
{
    if (frames <= 0)
        return;
    _lock device(kDeviceLock);
    m_sum.assign(static_cast<size_t>(frames) * kChannels, 0);
    for (CMixerBuffer* buffer : m_buffers) {
        if (buffer->isPlaying())
            buffer->mixInto(m_sum.data(), frames, kRate);
    }
    for (size_t i = 0; i < m_sum.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(m_sum[i], -32768, 32767));
}

void CSoundMixer::add(CMixerBuffer* buffer)
{
    _lock device(kDeviceLock);
    m_buffers.push_back(buffer);
}

void CSoundMixer::remove(CMixerBuffer* buffer)
{
    _lock device(kDeviceLock);
    // Erases each entry equal to the pointer, so a buffer added twice goes at once; an unknown one
    // changes nothing.
    std::erase(m_buffers, buffer);
}

size_t CSoundMixer::bufferCount() const
{
    _lock device(kDeviceLock);
    return m_buffers.size();
}

}  // namespace zq
