#pragma once
// The buffer interface the sound engine keeps in its numbered table, the attribute word of every
// buffer, and the conversion of volume factors to hundredths of a decibel.

#include <cstdint>
#include <string>

namespace zq {

// Attribute word (lSBAttribs) bits.
inline constexpr uint32_t SBA_LOOP = 0x00000001;
inline constexpr uint32_t SBA_STATIC = 0x00000002;
inline constexpr uint32_t SBA_STREAM = 0x00000004;
inline constexpr uint32_t SBA_FADEIN = 0x00000008;
inline constexpr uint32_t SBA_FADEOUT = 0x00000010;
inline constexpr uint32_t SBA_FADEDIN = 0x00000020;
inline constexpr uint32_t SBA_FADEDOUT = 0x00000040;
inline constexpr uint32_t SBA_ONCE = 0x00000100;
inline constexpr uint32_t SBA_HARDWARE = 0x00000200;
inline constexpr uint32_t SBA_NOPAN = 0x00000400;
inline constexpr uint32_t SBA_SFX_FADEIN = 0x00001000;
inline constexpr uint32_t SBA_SFX_FADEOUT = 0x00002000;
inline constexpr uint32_t SBA_STATE_MASK = 0x0F000000;
inline constexpr uint32_t SBA_STATE_PLAYING = 0x01000000;
inline constexpr uint32_t SBA_STATE_STOPPED = 0x02000000;
inline constexpr uint32_t SBA_CAT_MASK = 0x70000000;
inline constexpr uint32_t SBA_CAT_SFX = 0x10000000;
inline constexpr uint32_t SBA_CAT_MUSIC = 0x20000000;
inline constexpr uint32_t SBA_CAT_VOICE = 0x30000000;
inline constexpr uint32_t SBA_CAT_STREAM_ONCE = 0x40000000;
inline constexpr uint32_t SBA_CAT_STREAM_LOOP = 0x50000000;
inline constexpr uint32_t SBA_CAT_UNITVOICE = 0x60000000;
inline constexpr uint32_t SBA_CAT_WARNING = 0x70000000;

// A volume factor as an attenuation in hundredths of a decibel: -16000 for 0 or less, 0 for 1 or
// more, else -2000 × log10(1 / f) truncated toward zero (single precision); then never below
// -10000, the quietest the device plays.
int32_t volumeToHundredthsDb(float factor);

// The category volume of a buffer, as the engine computes it from its volumes and faders.
class ISoundVolumes {
public:
    virtual ~ISoundVolumes() = default;
    virtual float categoryVolume(uint32_t attributes) const = 0;
};

class ISoundBuffer {
public:
    virtual ~ISoundBuffer() = default;

    // Opens and reads the file (a Linux path) and makes the device buffer; the start sample is
    // used by streamed buffers. On failure, failure() says why.
    virtual bool load(const char* file, uint32_t attributes, int32_t startSample) = 0;
    // A linear volume factor 0..1 and a pan -1 (left) .. 1 (right).
    virtual void setVolumePan(float volume, float pan) = 0;
    virtual int32_t getPosition() = 0;
    virtual bool setPosition(int32_t sample) = 0;
    virtual bool isPlaying() = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual void update(int32_t elapsedMs) = 0;
    virtual void rewind() = 0;

    uint32_t playState() const { return attributes & SBA_STATE_MASK; }
    void setPlayState(uint32_t state) { attributes = (attributes & ~SBA_STATE_MASK) | state; }
    uint32_t category() const { return attributes & SBA_CAT_MASK; }
    const std::string& failure() const { return m_failure; }

    uint32_t attributes = 0;
    // Static: half the bytes of the PCM data; streamed: the device buffer's 88,200 bytes.
    int32_t length = 0;
    int32_t fadeTime = 0;  // ms for a full swing of the fade level
    float fadeLevel = 0.0f;
    float baseVolume = 1.0f;
    // Where streamed buffers take their category volume during fades; none gives 1.
    const ISoundVolumes* volumes = nullptr;

protected:
    bool fail(std::string reason)
    {
        m_failure = std::move(reason);
        return false;
    }
    float categoryVolume() const { return volumes ? volumes->categoryVolume(attributes) : 1.0f; }

    std::string m_failure;
};

}  // namespace zq
