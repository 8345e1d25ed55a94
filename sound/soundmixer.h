#pragma once
// The mixer: sums every playing buffer into the primary format (22,050 Hz, 16-bit, stereo) with
// linear resampling, each buffer's gain and pan, and a saturating sum.
//
// The buffers register themselves while they live; the mixer keeps no ownership of them. Every
// call takes the device lock (id 0), so an output's mixing thread and the game's buffer calls
// never interleave.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

class CMixerBuffer;

inline constexpr int32_t kDeviceLock = 0;

class CSoundMixer {
public:
    static constexpr uint32_t kRate = 22050;
    static constexpr uint16_t kChannels = 2;
    static constexpr uint16_t kBits = 16;
    static constexpr uint16_t kBlockAlign = 4;
    static constexpr uint32_t kBytesPerSecond = 88200;

    CSoundMixer() = default;
    CSoundMixer(const CSoundMixer&) = delete;
    CSoundMixer& operator=(const CSoundMixer&) = delete;

    // Mixes `frames` stereo frames into `out` (interleaved left, right), advancing every playing
    // buffer's cursor by the same time.
    void mix(int16_t* out, int32_t frames);

    void add(CMixerBuffer* buffer);
    void remove(CMixerBuffer* buffer);
    size_t bufferCount() const;

private:
    std::vector<CMixerBuffer*> m_buffers;
    std::vector<int32_t> m_sum;
};

}  // namespace zq
