// The RIFF wave reader.
#include "sound/wavefile.h"

#include <cstring>

#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Serves PCM bytes from a RIFF WAVE file by finding where the data chunk lies and keeping reads
// inside that window. Opening closes any earlier file, walks the chunks, fills the caller's format
// and size only on success and ends at the first data byte. Reading and seeking keep m_position in
// step with the stream's own position, so neither may be moved alone. Without an open file, reads
// deliver 0 bytes.
constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kRiffHeader = 12;

// Leaves the stream at its start, where walkChunks reads the RIFF header. A failure gives -1,
// which walkChunks refuses as too small.
long fileSizeOf(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    return std::fseek(file, 0, SEEK_SET) == 0 ? size : -1;
}

bool readExact(std::FILE* file, void* destination, size_t count)
{
    return std::fread(destination, 1, count, file) == count;
}

}  // namespace

bool CWaveFile::open(const char* name, SoundFormat* format, int32_t* dataSize)
{
    close();
    m_failure.clear();
    if (!name || !format || !dataSize)
        return fail("no file name");
    m_file = std::fopen(name, "rb");
    if (!m_file)
        return fail("cannot open the file");
    SoundFormat found;
    if (!walkChunks(fileSizeOf(m_file), found)) {
        close();
        return false;
    }
    *format = found;
    *dataSize = m_dataSize;
    rewind();
    return true;
}

bool CWaveFile::walkChunks(long fileSize, SoundFormat& format)
{
    uint8_t riff[kRiffHeader];
    if (fileSize < static_cast<long>(kRiffHeader) || !readExact(m_file, riff, sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    // The stored size leaves out the 8 bytes of its own header: 36 means the form ends at byte 44.
    // The 64-bit sum cannot wrap for sizes near 4 GB.
    const uint64_t riffEnd = uint64_t{kChunkHeader} + getLE32(riff + 4);
    if (riffEnd > static_cast<uint64_t>(fileSize))
        return fail("RIFF chunk size past the end of the file");
    bool haveFormat = false;
    bool haveData = false;
    uint64_t offset = kRiffHeader;
    while (offset + kChunkHeader <= riffEnd && !(haveFormat && haveData)) {
        uint8_t header[kChunkHeader];
        if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 || !readExact(m_file, header, sizeof header))
            return fail("cannot read a chunk header");
        const uint32_t size = getLE32(header + 4);
        const uint64_t body = offset + kChunkHeader;
        if (body + size > riffEnd)
            return fail("chunk size past the end of the file");
        // The first chunk of each kind counts, in either order; a repeated one is skipped like an
        // unknown chunk.
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            if (!readFormat(size, format))
                return false;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
            if (size > static_cast<uint32_t>(INT32_MAX))
                return fail("data chunk too large");
            m_dataOffset = static_cast<long>(body);
            m_dataSize = static_cast<int32_t>(size);
            haveData = true;
        }
        // The pad byte is not part of the stored size: a chunk at 12 with 5 bytes has its body at
        // 20 and the next header at 26.
        offset = body + size + (size & 1);
    }
    if (!haveFormat)
        return fail("no \"fmt \" chunk");
    if (!haveData)
        return fail("no \"data\" chunk");
    return true;
}

bool CWaveFile::readFormat(uint32_t size, SoundFormat& format)
{
    if (size < 16)
        return fail("\"fmt \" chunk too short");
    // The 16-byte form has no extra size field, so that is reported as 0; bytes past the 18th are
    // passed over by the chunk walk.
    uint8_t raw[18] = {};
    if (!readExact(m_file, raw, size >= 18 ? 18 : 16))
        return fail("cannot read the \"fmt \" chunk");
    format.formatTag = getLE16(raw);
    format.channels = getLE16(raw + 2);
    format.samplesPerSec = getLE32(raw + 4);
    format.avgBytesPerSec = getLE32(raw + 8);
    format.blockAlign = getLE16(raw + 12);
    format.bitsPerSample = getLE16(raw + 14);
    format.extraSize = size >= 18 ? getLE16(raw + 16) : 0;
    if (format.formatTag != kWaveFormatPcm)
        return fail("not PCM");
    return true;
}

int32_t CWaveFile::read(int32_t count, void* destination)
{
    if (!m_file || count <= 0 || !destination)
        return 0;
    // Stops at the end of the data chunk, so later chunks are never delivered as sound: at
    // position 90 of 100, a request for 32 bytes gives 10.
    const int32_t wanted = count < m_dataSize - m_position ? count : m_dataSize - m_position;
    if (wanted <= 0)
        return 0;
    const auto got = static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(wanted), m_file));
    m_position += got;
    return got;
}

void CWaveFile::rewind()
{
    seek(0);
}

void CWaveFile::seek(int32_t offset)
{
    if (!m_file || offset < 0)
        return;
    m_position = offset < m_dataSize ? offset : m_dataSize;
    std::fseek(m_file, m_dataOffset + m_position, SEEK_SET);
}

void CWaveFile::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_dataOffset = 0;
    m_dataSize = 0;
    m_position = 0;
}

}  // namespace zq
