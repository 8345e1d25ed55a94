#pragma once
// One buffer of the mixer: a byte array in its own PCM format (8-bit unsigned or 16-bit signed,
// 1 or 2 channels, any rate) with a play cursor, looping, a volume in hundredths of a decibel
// and a pan. The cursor is the mixer's and counts bytes of the buffer; only mixing moves it.

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/soundfile.h"

namespace zq {

class CSoundMixer;

class CMixerBuffer {
public:
    static constexpr int32_t kMinVolume = -10000;
    static constexpr int32_t kMaxPan = 10000;

    // A silent buffer of `bytes` bytes (rounded down to whole frames) in the given format,
    // registered with the mixer until it is destroyed.
    CMixerBuffer(std::shared_ptr<CSoundMixer> mixer, const SoundFormat& format, int32_t bytes);
    ~CMixerBuffer();
    CMixerBuffer(const CMixerBuffer&) = delete;
    CMixerBuffer& operator=(const CMixerBuffer&) = delete;

    // Up to two regions for `bytes` bytes from `offset`: the second one when the range wraps
    // around the end of the buffer (null and 0 otherwise). False for an offset outside the
    // buffer or a range larger than the buffer. The regions stay valid while the buffer lives.
    bool lock(int32_t offset, int32_t bytes, uint8_t** first, int32_t* firstBytes, uint8_t** second,
              int32_t* secondBytes);
    void unlock() {}

    void play(bool looping);
    void stop();
    bool isPlaying() const;
    bool isLooping() const;

    // The play cursor in bytes; setting it rounds down to a whole frame.
    int32_t getCurrentPosition() const;
    void setCurrentPosition(int32_t bytes);

    // Hundredths of a decibel, -10000 (silence) to 0; pan -10000 (left) to 10000 (right).
    void setVolume(int32_t volume);
    void setPan(int32_t pan);
    int32_t getVolume() const;
    int32_t getPan() const;

    int32_t size() const { return static_cast<int32_t>(m_data.size()); }
    const SoundFormat& format() const { return m_format; }

    // Adds `frames` frames at `outputRate` into the stereo sum and advances the cursor; called by
    // the mixer under the device lock.
    void mixInto(int32_t* sum, int32_t frames, uint32_t outputRate);

private:
    template <int Bits, int Channels>
    void mixFormat(int32_t* sum, int32_t frames, uint64_t step);
    void updateGains();

    std::shared_ptr<CSoundMixer> m_mixer;
    SoundFormat m_format;
    std::vector<uint8_t> m_data;
    int64_t m_frames = 0;
    int64_t m_frame = 0;      // cursor, whole frames
    uint32_t m_fraction = 0;  // cursor, the part of the next frame in 1/2^32
    bool m_playing = false;
    bool m_looping = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    int32_t m_gainLeft = 65536;  // 16.16 fixed point
    int32_t m_gainRight = 65536;
};

}  // namespace zq
