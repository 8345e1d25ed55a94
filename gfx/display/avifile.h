#pragma once
// RIFF AVI files read into memory: the first video stream (uncompressed 24/32-bit, bottom-up or
// top-down, or "MJPG") and the first sound stream (PCM, 8/16-bit, mono or stereo), found through
// "hdrl"/"strl"/"strh"/"strf" and the "movi" list ("##db"/"##dc" frames, "##wb" sound) by "idx1"
// or, without one, by walking "movi". Every chunk size is checked against its parent and the
// file; OpenDML files, other codecs and formats are refused with a reason.
//
// Frames come out as device-independent bitmaps: 24-bit blue-green-red pixels in bottom-up rows
// padded to a multiple of 4 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct AviVideoFormat {
    int32_t width = 0;
    int32_t height = 0;       // always positive; topDown says how the rows are stored
    bool topDown = false;
    uint16_t bitCount = 0;    // 24 or 32 for uncompressed frames
    uint32_t compression = 0; // 0 (uncompressed) or "MJPG"
};

struct AviSoundFormat {
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

inline constexpr uint32_t kAviMjpg = 0x47504A4Du;  // "MJPG"
inline constexpr int32_t kAviMaxSide = 4096;

class CAviFile {
public:
    // Parses the file's bytes; false with the reason when it is refused.
    bool parse(std::vector<uint8_t> bytes, std::string& reason);
    // Reads and parses a game path (resolved inside the game folder).
    bool open(const char* path, std::string& reason);

    const AviVideoFormat& video() const { return m_video; }
    int32_t frameCount() const { return m_frameCount; }
    int32_t msPerFrame() const { return m_msPerFrame; }
    bool hasSound() const { return m_hasSound; }
    const AviSoundFormat& sound() const { return m_sound; }
    // The sound track's length in samples (blocks of blockAlign bytes).
    int64_t soundSamples() const;

    // The frame as a bottom-up 24-bit bitmap of stride() bytes per row; false when it cannot be
    // decoded (the output is then left as it was).
    bool decodeFrame(int32_t index, std::vector<uint8_t>& out) const;
    int32_t stride() const { return (m_video.width * 3 + 3) & ~3; }
    // Copies up to `samples` samples from sample `first` on; answers how many it copied.
    int64_t readSound(int64_t first, uint8_t* out, int64_t samples) const;

private:
    struct Span {
        size_t offset = 0;
        uint32_t size = 0;
    };
    bool parseHeaders(size_t offset, size_t end, std::string& reason);
    bool parseStreamList(size_t offset, size_t end, int32_t stream, std::string& reason);
    bool parseIndex(size_t offset, size_t end, size_t movi, size_t moviEnd, std::string& reason);
    bool walkMovi(size_t offset, size_t end, std::string& reason);
    bool addChunk(uint32_t id, size_t offset, uint32_t size, std::string& reason);
    bool finish(std::string& reason);

    std::vector<uint8_t> m_bytes;
    AviVideoFormat m_video;
    AviSoundFormat m_sound;
    int32_t m_videoStream = -1;
    int32_t m_soundStream = -1;
    int32_t m_streams = 0;
    bool m_hasSound = false;
    uint32_t m_rate = 0;
    uint32_t m_scale = 0;
    uint32_t m_length = 0;
    int32_t m_frameCount = 0;
    int32_t m_msPerFrame = 0;
    std::vector<Span> m_frames;
    std::vector<Span> m_soundChunks;
    std::vector<int64_t> m_soundStarts;  // byte position of each sound chunk in the track
    int64_t m_soundBytes = 0;
};

// Decodes a JPEG picture (standard Huffman tables when it has none) of exactly width × height
// into a bottom-up 24-bit bitmap with rows of `stride` bytes; false when it cannot.
bool decodeJpegFrame(const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t stride,
                     std::vector<uint8_t>& out);

}  // namespace zq
