// The intro video's looping sound buffer on the sound device's mixer.
#include "app/menu/introsound.h"

#include <cstring>
#include <memory>

#include "gfx/display/avistreamer.h"
#include "sound/directsound.h"
#include "sound/mixerbuffer.h"
#include "sound/soundmixer.h"
#include "sound/soundnet.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

namespace {

// Lets the video streamer play the intro's sound from a looping mixer buffer.
// InstallIntroSoundSink registers makeSink as the factory; that builds a buffer in the video's PCM
// format and wraps it in a sink that owns it, or returns null when no sound can play. The sink's
// methods take kDeviceLock before they touch the buffer, and the destructor stops playback under
// that lock before the buffer itself is freed.
class CIntroSoundSink : public IAviSoundSink {
public:
    explicit CIntroSoundSink(std::unique_ptr<CMixerBuffer> buffer) : m_buffer(std::move(buffer)) {}
    ~CIntroSoundSink() override
    {
        _lock device(kDeviceLock);
        m_buffer->stop();
    }

    bool playPosition(uint32_t& bytes) override
    {
        _lock device(kDeviceLock);
        bytes = uint32_t(m_buffer->getCurrentPosition());
        return true;
    }
    bool write(uint32_t offset, const uint8_t* data, uint32_t size) override
    {
        _lock device(kDeviceLock);
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        int32_t firstBytes = 0;
        int32_t secondBytes = 0;
        // The locked range can come back in two pieces. For a write of 300 bytes with 200 in the
        // first piece, the remaining 100 are copied from data + 200.
        if (!m_buffer->lock(int32_t(offset), int32_t(size), &first, &firstBytes, &second, &secondBytes))
            return false;
        std::memcpy(first, data, size_t(firstBytes));
        if (second)
            std::memcpy(second, data + firstBytes, size_t(secondBytes));
        m_buffer->unlock();
        return true;
    }
    bool playLooped() override
    {
        _lock device(kDeviceLock);
        m_buffer->setCurrentPosition(0);
        m_buffer->play(true);
        return m_buffer->isPlaying();
    }

private:
    std::unique_ptr<CMixerBuffer> m_buffer;
};

std::unique_ptr<IAviSoundSink> makeSink(const AviSoundFormat& format, uint32_t bytes)
{
    // The flags and the headless state are tested first, so the device is not even asked for when
    // sound is off.
    if ((g_soundEngine.getFlags() & CSoundEngine::kNoSound) || isSoundHeadless())
        return nullptr;
    CDirectSound* device = getDirectSound();
    if (!device || !device->mixer())
        return nullptr;
    SoundFormat wave;
    wave.formatTag = kWaveFormatPcm;
    wave.channels = format.channels;
    wave.samplesPerSec = format.samplesPerSec;
    wave.avgBytesPerSec = format.avgBytesPerSec;
    wave.blockAlign = format.blockAlign;
    wave.bitsPerSample = format.bitsPerSample;
    auto buffer = std::make_unique<CMixerBuffer>(device->mixer(), wave, int32_t(bytes));
    return std::make_unique<CIntroSoundSink>(std::move(buffer));
}

}  // namespace

void InstallIntroSoundSink()
{
    setAviSoundSinkFactory(makeSink);
}

}  // namespace zq
