#pragma once
// The reader interface through which sound buffers take their samples, and the PCM format record
// that opening a file fills.

#include <cstdint>
#include <memory>
#include <string>

namespace zq {

// The wave format record: PCM data is described by these seven values, in this order.
struct SoundFormat {
    uint16_t formatTag = 0;  // 1 = PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint32_t kMinSampleRate = 1000;
inline constexpr uint32_t kMaxSampleRate = 192000;

// Checks what the mixer can play: PCM of 8 or 16 bits, 1 or 2 channels, a rate of 1,000 to
// 192,000 Hz and the block alignment of that format. On failure `reason` says what is wrong.
bool isPlayableFormat(const SoundFormat& format, std::string& reason);

// Positions and sizes are bytes of the decoded PCM data.
class SoundFile {
public:
    virtual ~SoundFile() = default;

    // Opens a file (a Linux path), closing an open one first; fills the format and the data size.
    virtual bool open(const char* name, SoundFormat* format, int32_t* dataSize) = 0;
    // Delivers up to `count` bytes; 0 at the end of the data, after an error or when closed.
    virtual int32_t read(int32_t count, void* destination) = 0;
    // Back to the first byte of the data.
    virtual void rewind() = 0;
    // To a byte offset from the start of the data.
    virtual void seek(int32_t offset) = 0;
    virtual void close() = 0;

    // Why the last open failed.
    const std::string& failure() const { return m_failure; }

protected:
    bool fail(const char* reason)
    {
        m_failure = reason;
        return false;
    }

    std::string m_failure;
};

// The reader for a file name: Ogg Vorbis when the lower-cased name contains ".ogg", else wave.
std::unique_ptr<SoundFile> makeSoundFile(const char* name);

// Whether the lower-cased name contains the text (given in lower case).
bool nameContains(const char* name, const char* lowerText);

}  // namespace zq
