// TGA chunk records: the raw compressed sprite, the 4444-marked TGA and the plain TGA.
#include "gfx/sprites/tgachunk.h"

#include <algorithm>
#include <cstring>

#include "gfx/sprites/chunkdata.h"
#include "gfx/sprites/puregfxstream.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Turns sprites into chunk records and back. On reading, the first four bytes choose the path: the
// raw marker leads to decodeRaw, the 4444 marker is stripped before the TGA decoder runs, and
// anything else goes to that decoder as it is. On writing, a record is built completely in memory
// before it goes to the current chunk. A raw record holds the marker, a TGA header, the stream
// length and the stream, at the offsets defined here.
constexpr size_t kRawHeaderAt = 4;
constexpr size_t kRawLengthAt = kRawHeaderAt + kTgaHeaderSize;
constexpr size_t kRawStreamAt = kRawLengthAt + 4;

bool isKnown16BitLayout(const PUREGFX* sprite)
{
    return (sprite->usFlags & (PGA_FORMAT0555 | PGA_FORMAT1555 | PGA_FORMAT4444)) != 0;
}

// Returns false so that a caller can clear the sprite, log the reason and leave in one statement.
bool recordFailed(PUREGFX* sprite, const char* what, const char* reason)
{
    pureGfx_clearPixels(sprite);
    logError("TGA record '%s': %s", what, reason);
    return false;
}

// Reads the whole data of the current chunk.
bool readChunk(CChunkFile& file, int32_t size, std::vector<uint8_t>& out)
{
    // The size is checked against the data present before the buffer grows, so a damaged size
    // cannot cause a huge allocation.
    if (size < 0 || size > presentChunkDataSize(file))
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || (file.seekChunkData(0) && file.readChunkData(size, out.data()));
}

bool decodeRaw(const uint8_t* data, size_t size, PUREGFX* sprite, const char* what)
{
    pureGfx_clearPixels(sprite);
    // This also keeps size - kRawStreamAt below from wrapping around.
    if (size < kRawStreamAt)
        return recordFailed(sprite, what, "raw record cut short");
    const uint8_t* header = data + kRawHeaderAt;
    const int16_t width = static_cast<int16_t>(getLE16(header + 12));
    const int16_t height = static_cast<int16_t>(getLE16(header + 14));
    // Widths and heights above 32767 turn negative in int16_t and are refused here: 40000 reads as
    // -25536.
    if (header[16] != 16 || width < 0 || height < 0)
        return recordFailed(sprite, what, "raw record header is not a 16-bit sprite");
    const uint32_t length = getLE32(data + kRawLengthAt);
    if (length > size - kRawStreamAt)
        return recordFailed(sprite, what, "stream length past the record");
    const uint8_t* stream = data + kRawStreamAt;
    // The runs must add up to the header's width and height before the sprite receives pixels or
    // size, because code that walks the stream relies on the two matching.
    if (!pureGfxStream_isValid(stream, static_cast<int32_t>(length), width, height))
        return recordFailed(sprite, what, "broken pixel stream");
    uint8_t* pixels = pureGfx_allocPixels(static_cast<int32_t>(length));
    std::memcpy(pixels, stream, length);
    pureGfx_setPixels(sprite, pixels, static_cast<int32_t>(length));
    sprite->sBpp = 2;
    sprite->sWidth = sprite->sFullWidth = width;
    sprite->sHeight = height;
    sprite->sOffX = static_cast<int16_t>(getLE16(header + 8));
    sprite->sOffY = static_cast<int16_t>(getLE16(header + 10));
    // The record carries no layout flag, so the pixels are marked 0555; in loadTGAs this makes
    // prepareFrame convert the frame to the display format.
    sprite->usFlags = PGA_COMPRESSED | PGA_FORMAT16BIT | PGA_FORMAT0555;
    return true;
}

}  // namespace

bool CTGAUtilityChunkFile::decodeRecord(const uint8_t* data, size_t size, PUREGFX* sprite, const char* what)
{
    if (size >= 4 && getLE32(data) == kTgaRawMarker)
        return decodeRaw(data, size, sprite, what);
    const bool marked = size >= 4 && getLE32(data) == kTga4444Marker;
    if (marked) {
        data += 4;
        size -= 4;
    }
    if (!decode(sprite, data, size, 0, what))
        return false;
    // Must follow decode, whose flags it corrects: the bits 0x02AF are cleared and 0x0050 is set,
    // so 0x02FF would end as 0x0050.
    if (marked)
        sprite->usFlags = static_cast<uint16_t>((sprite->usFlags & 0xFD50) | 0x0050);
    return true;
}

// Loads the whole chunk to copy its first kTgaHeaderSize bytes, which the caller's buffer must
// hold, then goes back to the start of the data for the next read.
bool CTGAUtilityChunkFile::readHeader(CChunkFile& file, uint8_t* header)
{
    std::vector<uint8_t> data;
    if (!readChunk(file, file.getChunkDataSize(), data) || data.size() < static_cast<size_t>(kTgaHeaderSize))
        return false;
    std::memcpy(header, data.data(), kTgaHeaderSize);
    return file.seekChunkData(0);
}

bool CTGAUtilityChunkFile::read(CChunkFile& file, PUREGFX* sprite, int32_t dataSize)
{
    std::vector<uint8_t> data;
    if (!readChunk(file, dataSize, data))
        return recordFailed(sprite, file.getHeader().name, "chunk data cannot be read");
    return decodeRecord(data.data(), data.size(), sprite, file.getHeader().name);
}

// Unlike read, this does not compare the marker but takes the chunk for a raw record.
bool CTGAUtilityChunkFile::readRaw(CChunkFile& file, PUREGFX* sprite)
{
    std::vector<uint8_t> data;
    if (!readChunk(file, file.getChunkDataSize(), data))
        return recordFailed(sprite, file.getHeader().name, "chunk data cannot be read");
    return decodeRaw(data.data(), data.size(), sprite, file.getHeader().name);
}

bool CTGAUtilityChunkFile::encodeRaw(const PUREGFX* sprite, std::vector<uint8_t>& out)
{
    if (sprite->sBpp == 2 && (!(sprite->usFlags & PGA_COMPRESSED) || !isKnown16BitLayout(sprite))) {
        errorBox("CTGAUtilityChunkFile::save: wrong format: expecting format 0555 | 1555 | 4444 & compressed with 16 bit...");
        return false;
    }
    out.assign(kRawStreamAt, 0);
    putLE32(out.data(), kTgaRawMarker);
    pureGfx_makeTGAHeader(sprite, out.data() + kRawHeaderAt);
    // A negative lSize counts as an empty stream.
    const int32_t length = std::max(sprite->lSize, 0);
    putLE32(out.data() + kRawLengthAt, static_cast<uint32_t>(length));
    out.insert(out.end(), sprite->pData, sprite->pData + length);
    return true;
}

bool CTGAUtilityChunkFile::encodeUncompressed(const PUREGFX* sprite, std::vector<uint8_t>& out)
{
    if (sprite->sBpp == 2 && ((sprite->usFlags & PGA_COMPRESSED) || !isKnown16BitLayout(sprite))) {
        errorBox("CTGAUtilityChunkFile::save: wrong format: expecting format 0555 | 1555 | 4444 & uncompressed with 16 bit...");
        return false;
    }
    out.clear();
    // The TGA data does not say that its pixels are 4444, so the marker in front tells
    // decodeRecord to restore the flags.
    if (sprite->usFlags & PGA_FORMAT4444) {
        out.resize(4);
        putLE32(out.data(), kTga4444Marker);
    }
    // pureGfx_encodeTGA overwrites its output from the start, so a separate buffer keeps the
    // marker intact.
    std::vector<uint8_t> tga;
    if (!pureGfx_encodeTGA(sprite, tga))
        return false;
    out.insert(out.end(), tga.begin(), tga.end());
    return true;
}

// Nothing is written to the chunk when encoding fails.
bool CTGAUtilityChunkFile::save(CChunkFile& file, const PUREGFX* sprite)
{
    std::vector<uint8_t> record;
    return encodeRaw(sprite, record) && file.writeChunkData(record.data(), static_cast<int32_t>(record.size()));
}

bool CTGAUtilityChunkFile::saveUncompressed(CChunkFile& file, const PUREGFX* sprite)
{
    std::vector<uint8_t> record;
    return encodeUncompressed(sprite, record) && file.writeChunkData(record.data(), static_cast<int32_t>(record.size()));
}

bool pureGfx_encodeTGA(const PUREGFX* sprite, std::vector<uint8_t>& out)
{
    // The pixel data is made first, so a failure leaves out unchanged.
    std::vector<uint8_t> data;
    if (!pureGfx_createTGAData(sprite, data))
        return false;
    out.resize(kTgaHeaderSize);
    pureGfx_makeTGAHeader(sprite, out.data());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

}  // namespace zq
