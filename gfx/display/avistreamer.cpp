// An AVI file played by time: frames by index and the sound track refilled half by half.
#include "gfx/display/avistreamer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Plays an AVI file by time, turning a time into a decoded ARGB picture and feeding the sound
// track to a looping buffer in two halves. AVIStreamer::open loads the file, sets up the sound and
// decodes frame 0 as a test. After play has filled the first half and started the buffer,
// feedSound is to be called repeatedly, and it refills a half while the other one plays. The sink
// factory is shared by all streamers and must be set before open for sound to be heard.
AviSoundSinkFactory g_sinkFactory = nullptr;

}  // namespace

void setAviSoundSinkFactory(AviSoundSinkFactory factory)
{
    g_sinkFactory = factory;
}

void convertBitmapToArgb(const uint8_t* bitmap, int32_t width, int32_t height, int32_t stride, uint32_t* out)
{
    for (int32_t y = 0; y < height; ++y) {
        // The bitmap is bottom-up and the output top-down, so output row 0 reads the last stored
        // row. Alpha is set to opaque.
        const uint8_t* from = bitmap + size_t(height - 1 - y) * size_t(stride);
        uint32_t* to = out + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x, from += 3)
            to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | uint32_t(from[0]);
    }
}

AVIStreamer::~AVIStreamer()
{
    close();
}

bool AVIStreamer::open(const char* path, bool loop)
{
    if (!path)
        return false;
    close();
    // Set after close, which clears it.
    m_loop = loop;
    std::string reason;
    if (!m_file.open(path, reason)) {
        dbgLog("[E] video '%s' refused: %s\n", path, reason.c_str());
        close();
        return false;
    }
    m_frameCount = m_file.frameCount();
    m_msPerFrame = m_file.msPerFrame();
    // No real index is -1, so getFrame(0) below must decode instead of returning the cached
    // picture.
    m_lastFrame = -1;
    // openAudio and getFrame both refuse to work until this is set.
    m_open = true;
    // A video whose sound cannot be set up still opens and plays silently.
    m_sound = openAudio(path);
    if (getFrame(0))
        return true;
    dbgLog("[E] video '%s' refused: its first frame does not decode\n", path);
    close();
    return false;
}

bool AVIStreamer::openAudio(const char* path)
{
    if (m_sound || !path || !m_open || !m_file.hasSound())
        return false;
    const AviSoundFormat& format = m_file.sound();
    // Half a second in whole samples: 176400 bytes per second in blocks of 4 give 22050 samples,
    // so a half is 88200 bytes and the buffer 176400.
    m_samplesPerHalf = format.avgBytesPerSec / 2 / format.blockAlign;
    m_halfSize = m_samplesPerHalf * format.blockAlign;
    m_bufferSize = 2 * m_halfSize;
    m_soundLength = uint32_t(std::min<int64_t>(m_file.soundSamples(), 0x7FFFFFFF));
    if (m_samplesPerHalf == 0 || m_soundLength == 0)
        return false;
    if (g_sinkFactory) {
        m_buffer = g_sinkFactory(format, m_bufferSize);
        if (!m_buffer)
            return false;
    }
    return true;
}

const uint32_t* AVIStreamer::getFrame(int32_t timeMs)
{
    if (!m_open || timeMs < 0 || m_msPerFrame <= 0)
        return nullptr;
    // At 40 ms per frame, 95 ms gives frame 2.
    const int32_t index = timeMs / m_msPerFrame;
    if (index >= m_frameCount)
        return nullptr;
    // Repeated calls within one frame return the same picture. The pointer refers to m_frame,
    // whose contents change when another frame is decoded and which close releases.
    if (index == m_lastFrame)
        return m_frame.data();
    if (!m_file.decodeFrame(index, m_bitmap))
        return nullptr;
    m_width = m_file.video().width;
    m_height = m_file.video().height;
    m_frame.resize(size_t(m_width) * size_t(m_height));
    convertBitmapToArgb(m_bitmap.data(), m_width, m_height, m_file.stride(), m_frame.data());
    // Recorded after success, so a frame that failed is tried again on the next call.
    m_lastFrame = index;
    return m_frame.data();
}

bool AVIStreamer::play()
{
    if (!m_sound || !m_buffer)
        return false;
    m_soundPosition = 0;
    m_nextHalf = 0;
    feedSound(true);
    return m_buffer->playLooped();
}

void AVIStreamer::readHalf(uint8_t* out)
{
    const AviSoundFormat& format = m_file.sound();
    const int64_t got = m_file.readSound(m_soundPosition, out, m_samplesPerHalf);
    int64_t filled = std::max<int64_t>(0, got);
    // A short looping track is read from its start again until the half is full.
    while (m_loop && filled < m_samplesPerHalf) {
        const int64_t more = m_file.readSound(0, out + filled * format.blockAlign, m_samplesPerHalf - filled);
        if (more <= 0)
            break;
        filled += more;
    }
    // 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit PCM is signed and rests at 0.
    const uint8_t silence = format.bitsPerSample == 8 ? 0x80 : 0;
    std::memset(out + filled * format.blockAlign, silence, size_t(m_samplesPerHalf - filled) * format.blockAlign);
}

void AVIStreamer::feedSound(bool forced)
{
    if (!m_sound || !m_buffer)
        return;
    uint32_t position = 0;
    if (!m_buffer->playPosition(position))
        return;
    if (!forced) {
        // A half is left alone while it is being played. With halves of 88200 bytes, position
        // 30000 lets the second half be written and position 100000 the first.
        if (m_nextHalf == 1 && position > m_halfSize)
            return;
        if (m_nextHalf == 0 && position < m_halfSize)
            return;
    }
    const uint32_t offset = m_nextHalf == 1 ? m_halfSize : 0;
    m_nextHalf = 1 - m_nextHalf;
    std::vector<uint8_t> half(m_halfSize);
    readHalf(half.data());
    if (!m_buffer->write(offset, half.data(), m_halfSize))
        return;
    m_soundPosition += m_samplesPerHalf;
    if (m_loop)
        m_soundPosition %= m_soundLength;
}

// May be called repeatedly or before a file was opened; the counters are reset either way.
void AVIStreamer::close()
{
    if (m_open) {
        m_buffer.reset();
        m_sound = false;
        m_frame.clear();
        m_frame.shrink_to_fit();
        m_bitmap.clear();
        m_file = CAviFile{};
        m_open = false;
    }
    m_lastFrame = 0;
    m_width = m_height = m_msPerFrame = m_frameCount = 0;
    m_nextHalf = m_bufferSize = m_halfSize = m_samplesPerHalf = 0;
    m_soundPosition = m_soundLength = 0;
    m_loop = false;
}

}  // namespace zq
