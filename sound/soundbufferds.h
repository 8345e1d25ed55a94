#pragma once
// A buffer of the sound device holding a whole sound (static) or a double buffer of 88,200 bytes
// refilled from its open file while it plays (streamed).

#include <memory>

#include "sound/mixerbuffer.h"
#include "sound/soundbuffer.h"
#include "sound/soundfile.h"

namespace zq {

class CSoundBufferDS : public ISoundBuffer {
public:
    static constexpr int32_t kStreamBytes = 88200;
    static constexpr int32_t kHalfBytes = 44100;
    static constexpr int32_t kMaxStaticBytes = 64 * 1024 * 1024;

    CSoundBufferDS() = default;
    ~CSoundBufferDS() override;
    CSoundBufferDS(const CSoundBufferDS&) = delete;
    CSoundBufferDS& operator=(const CSoundBufferDS&) = delete;

    bool load(const char* file, uint32_t attributes, int32_t startSample) override;
    void setVolumePan(float volume, float pan) override;
    int32_t getPosition() override;
    bool setPosition(int32_t sample) override;
    bool isPlaying() override;
    bool play() override;
    void stop() override;
    void update(int32_t elapsedMs) override;
    void rewind() override;

    // The stored volume (hundredths of a decibel) and pan (-10000..10000).
    float volume() const { return m_volume; }
    float pan() const { return m_pan; }
    int32_t endMarker() const { return m_endMarker; }
    bool hasDeviceBuffer() const { return m_buffer != nullptr; }
    bool hasOpenFile() const { return m_file != nullptr; }

private:
    void resetStream();
    void advanceFade(int32_t elapsedMs);
    bool passedEndMarker(int32_t position) const;
    // Fills one half of the double buffer from the file, or with silence; toggles the next half.
    void refill(int32_t half, bool silence);
    int32_t readInto(uint8_t* out, int32_t offset);
    uint8_t silenceByte() const;

    std::unique_ptr<CMixerBuffer> m_buffer;
    std::unique_ptr<SoundFile> m_file;
    int16_t m_nextHalf = 0;
    int32_t m_endMarker = -1;
    int32_t m_lastPosition = 0;
    float m_volume = 0.0f;
    float m_pan = 0.0f;
};

}  // namespace zq
