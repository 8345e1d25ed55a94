#pragma once
// One AVI file played by time: video frames decoded when the time reaches a new frame index and
// handed out as 0xAARRGGBB pixels in top-down rows, and the sound track streamed into a one-second
// looping buffer that is refilled half by half. The buffer is a sink the application installs
// (over a buffer of the sound device); without one the video plays silently.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/display/avifile.h"

namespace zq {

// The looping sound buffer of a streamer: `bytes` bytes in the track's format, silent at first.
// Destroying it stops and releases it.
class IAviSoundSink {
public:
    virtual ~IAviSoundSink() = default;
    // The play position in bytes; false when it cannot be read.
    virtual bool playPosition(uint32_t& bytes) = 0;
    // Copies `size` bytes to `offset` (locked and unlocked around the copy); false on failure.
    virtual bool write(uint32_t offset, const uint8_t* data, uint32_t size) = 0;
    // Plays from position 0, looping; false when it cannot.
    virtual bool playLooped() = 0;
};

using AviSoundSinkFactory = std::unique_ptr<IAviSoundSink> (*)(const AviSoundFormat& format, uint32_t bytes);

// Installed by the application when a sound device exists (null: no sound buffers).
void setAviSoundSinkFactory(AviSoundSinkFactory factory);

class AVIStreamer {
public:
    AVIStreamer() = default;
    virtual ~AVIStreamer();
    AVIStreamer(const AVIStreamer&) = delete;
    AVIStreamer& operator=(const AVIStreamer&) = delete;

    // Opens the file's first video stream and its sound track; false (logged with the file and
    // the reason) when it is refused or its first frame does not decode.
    bool open(const char* path, bool loop);
    // Opens the sound track of the file read by open into a new buffer.
    bool openAudio(const char* path);
    // The frame for the time (ms), or null before 0, after the last frame and when it cannot be
    // decoded.
    const uint32_t* getFrame(int32_t timeMs);
    bool play();
    // Refills the half of the sound buffer that is not playing (forced: the next half at once).
    void feedSound(bool forced);
    void close();

    bool isOpen() const { return m_open; }
    bool hasSound() const { return m_sound; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t msPerFrame() const { return m_msPerFrame; }
    int32_t frameCount() const { return m_frameCount; }
    int32_t lastFrameIndex() const { return m_lastFrame; }
    uint32_t soundPosition() const { return m_soundPosition; }
    uint32_t soundLength() const { return m_soundLength; }
    uint32_t bufferSize() const { return m_bufferSize; }
    uint32_t halfSize() const { return m_halfSize; }
    const CAviFile& file() const { return m_file; }

private:
    // Fills `out` (samplesPerHalf samples) from the sound position on.
    void readHalf(uint8_t* out);

    bool m_open = false;
    bool m_sound = false;
    CAviFile m_file;
    int32_t m_lastFrame = -1;
    std::vector<uint32_t> m_frame;
    std::vector<uint8_t> m_bitmap;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_msPerFrame = 0;
    int32_t m_frameCount = 0;
    uint32_t m_nextHalf = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_halfSize = 0;
    uint32_t m_samplesPerHalf = 0;
    uint32_t m_soundLength = 0;
    uint32_t m_soundPosition = 0;
    bool m_loop = false;
    std::unique_ptr<IAviSoundSink> m_buffer;
};

// Converts a bottom-up 24-bit bitmap of `stride` bytes per row into 0xFF000000 | red << 16 |
// green << 8 | blue pixels in top-down rows.
void convertBitmapToArgb(const uint8_t* bitmap, int32_t width, int32_t height, int32_t stride, uint32_t* out);

}  // namespace zq
