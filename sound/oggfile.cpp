// The Ogg Vorbis reader over libvorbisfile, reading through four stdio callbacks.
#include "sound/oggfile.h"

#include <climits>

namespace zq {

namespace {

// Decodes an Ogg Vorbis file to 16-bit PCM through libvorbisfile, which reaches the stdio stream
// through the four callbacks. A successful open() leaves the decoder at the first frame and hands
// the stream to it, so close() ends both with one ov_clear. After that, read() pulls bytes while
// seek() and rewind() move the decoder by byte offset; without an open decoder they do nothing.
constexpr uint16_t kOggExtraSize = 18;

size_t readCallback(void* destination, size_t size, size_t count, void* stream)
{
    if (!stream)
        return static_cast<size_t>(-1);
    return std::fread(destination, size, count, static_cast<std::FILE*>(stream));
}

int seekCallback(void* stream, ogg_int64_t offset, int whence)
{
    if (!stream)
        return -1;
    return std::fseek(static_cast<std::FILE*>(stream), static_cast<long>(offset), whence);
}

int closeCallback(void* stream)
{
    if (!stream)
        return -1;
    return std::fclose(static_cast<std::FILE*>(stream));
}

long tellCallback(void* stream)
{
    if (!stream)
        return -1;
    return std::ftell(static_cast<std::FILE*>(stream));
}

constexpr ov_callbacks kCallbacks = {readCallback, seekCallback, closeCallback, tellCallback};

}  // namespace

bool OggFile::open(const char* name, SoundFormat* format, int32_t* dataSize)
{
    // Lets one object open file after file: the previous decoder and its stream go first.
    close();
    m_failure.clear();
    if (!name || !format || !dataSize)
        return fail("no file name");
    m_stream = std::fopen(name, "rb");
    if (!m_stream)
        return fail("cannot open the file");
    if (ov_open_callbacks(m_stream, &m_decoder, nullptr, 0, kCallbacks) < 0) {
        // The decoder did not take the stream: it is still ours to close.
        std::fclose(m_stream);
        m_stream = nullptr;
        return fail("not an Ogg Vorbis stream");
    }
    m_decoderOpen = true;
    m_info = ov_info(&m_decoder, 0);
    const ogg_int64_t frames = ov_pcm_total(&m_decoder, -1);
    // ov_pcm_total is negative when the length can't be told, as with an unseekable stream, and
    // the data size depends on it.
    if (!m_info || m_info->channels < 1 || m_info->rate <= 0 || frames < 0) {
        // The decoder owns the stream from here on, so the failure paths use close() and not
        // fclose.
        close();
        return fail("unreadable Ogg Vorbis stream");
    }
    // A file of chained streams plays them one after another as one sound, so they must agree.
    for (long link = 1; link < ov_streams(&m_decoder); ++link) {
        const vorbis_info* info = ov_info(&m_decoder, static_cast<int>(link));
        if (!info || info->channels != m_info->channels || info->rate != m_info->rate) {
            close();
            return fail("chained streams differ in channels or rate");
        }
    }
    const auto channels = static_cast<uint16_t>(m_info->channels);
    m_blockAlign = static_cast<uint16_t>(channels * 2);
    // Keeps the byte count within int32_t: with stereo, 4 bytes a frame, at most 536,870,911
    // frames pass.
    if (frames > INT32_MAX / m_blockAlign) {
        close();
        return fail("stream too long");
    }
    format->formatTag = kWaveFormatPcm;
    format->channels = channels;
    format->samplesPerSec = static_cast<uint32_t>(m_info->rate);
    format->bitsPerSample = 16;
    format->blockAlign = m_blockAlign;
    format->avgBytesPerSec = format->samplesPerSec * m_blockAlign;
    format->extraSize = kOggExtraSize;
    // Opening a seekable file leaves the decoder in its last stream: start over at the first frame.
    if (ov_pcm_seek(&m_decoder, 0) != 0) {
        close();
        return fail("cannot seek to the first frame");
    }
    *dataSize = static_cast<int32_t>(frames * m_blockAlign);
    return true;
}

int32_t OggFile::read(int32_t count, void* destination)
{
    if (!m_decoderOpen || count <= 0 || !destination)
        return 0;
    auto* out = static_cast<char*>(destination);
    int32_t gathered = 0;
    while (gathered < count) {
        int section = 0;
        // Asks for little-endian, 2-byte, signed samples. ov_read may return far less than
        // requested, hence the loop; 0 (the end) or a negative error ends it with a short count.
        const long got = ov_read(&m_decoder, out + gathered, count - gathered, 0, 2, 1, &section);
        if (got <= 0)
            break;
        gathered += static_cast<int32_t>(got);
    }
    return gathered;
}

void OggFile::rewind()
{
    seek(0);
}

void OggFile::seek(int32_t offset)
{
    if (!m_decoderOpen || offset < 0 || m_blockAlign == 0)
        return;
    // Bytes become whole frames, rounded down: offset 10 in a stereo stream seeks to frame 2.
    ov_pcm_seek(&m_decoder, offset / m_blockAlign);
}

void OggFile::close()
{
    if (m_decoderOpen)
        ov_clear(&m_decoder);  // closes the stream through the close callback
    m_decoderOpen = false;
    m_stream = nullptr;
    // The info belongs to the decoder just cleared, so the pointer must not outlive it.
    m_info = nullptr;
    m_blockAlign = 0;
    m_decoder = OggVorbis_File{};
}

}  // namespace zq
