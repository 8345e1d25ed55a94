// The RIFF AVI reader: headers, stream formats, the frame and sound chunks and their decoding.
#include "gfx/display/avifile.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/files/files.h"
#include "platform/files/path.h"

namespace zq {

namespace {

// Reads an AVI file from memory and turns its chunks into frame and sound lists. CAviFile::open
// loads the bytes and hands them to parse, which checks the RIFF frame, reads the stream headers,
// then gathers chunks through the index or by walking the "movi" list. Both routes end in
// addChunk, which needs the stream numbers and video format already set, so the headers are parsed
// first. The lists hold offsets into m_bytes instead of copies; finish then derives the timing,
// and decodeFrame and readSound work from those lists.
constexpr uint32_t fourCC(const char (&text)[5])
{
    // The first character lands in the lowest byte, as get32 reads it from the file: "RIFF" gives
    // 0x46464952. Going through uint8_t keeps a negative char from spreading sign bits.
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kRiff = fourCC("RIFF");
constexpr uint32_t kAvi = fourCC("AVI ");
constexpr uint32_t kAvix = fourCC("AVIX");
constexpr uint32_t kList = fourCC("LIST");
constexpr uint32_t kHdrl = fourCC("hdrl");
constexpr uint32_t kStrl = fourCC("strl");
constexpr uint32_t kStrh = fourCC("strh");
constexpr uint32_t kStrf = fourCC("strf");
constexpr uint32_t kMovi = fourCC("movi");
constexpr uint32_t kRec = fourCC("rec ");
constexpr uint32_t kIdx1 = fourCC("idx1");
constexpr uint32_t kIndx = fourCC("indx");
constexpr uint32_t kOdml = fourCC("odml");
constexpr uint32_t kVids = fourCC("vids");
constexpr uint32_t kAuds = fourCC("auds");
// A second spelling of the codec id; parseStreamList folds it into kAviMjpg so that later code
// compares against one value.
constexpr uint32_t kMjpgLower = fourCC("mjpg");
// The shortest "strh" accepted. The last field read from it is the length at offset 32, so its
// reads stay inside.
constexpr size_t kStrhBytes = 48;
// Covers the fields read from a video "strf", the last being the compression at offset 16.
constexpr size_t kBitmapHeaderBytes = 40;
// Covers the fields read from a sound "strf", which end with the bits per sample at offset 14.
constexpr size_t kWaveFormatBytes = 16;
// An index entry is four 32-bit words: chunk id, flags, offset and size. The flags are not read.
constexpr size_t kIndexEntryBytes = 16;
constexpr size_t kMaxFileBytes = size_t(1) << 30;

// Little-endian read with no bounds check: the caller must have made sure that at + 4 lies within
// the buffer.
uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t get16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// A chunk id of a stream: two decimal digits, then the kind ("db", "dc", "wb").
int32_t chunkStream(uint32_t id)
{
    // Ids are read little-endian, so the first character is the low byte: "01wb" gives stream 1.
    // An id without two leading digits, such as "LIST", gives -1.
    const char a = char(id & 0xFF);
    const char b = char((id >> 8) & 0xFF);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

uint16_t chunkKind(uint32_t id)
{
    // The upper half holds the last two characters in the byte order kindOf uses: for "00dc" both
    // give 0x6364.
    return uint16_t(id >> 16);
}

constexpr uint16_t kindOf(const char (&text)[3])
{
    return uint16_t(uint8_t(text[0]) | uint8_t(text[1]) << 8);
}

// The next chunk header inside [offset, end): its id and size, its data within end.
bool nextChunk(const std::vector<uint8_t>& b, size_t offset, size_t end, uint32_t& id, uint32_t& size,
               std::string& reason)
{
    // The subtraction is unsigned, so offset must not exceed end. The calling loops ensure this by
    // testing at < end first.
    if (end - offset < 8) {
        reason = "a chunk header is cut short";
        return false;
    }
    id = get32(b, offset);
    size = get32(b, offset + 4);
    // Comparing with the space left, instead of adding size to offset, keeps a huge size from
    // wrapping round. The 8 is the header, already known to fit.
    if (size > end - offset - 8) {
        reason = "a chunk is larger than what holds it";
        return false;
    }
    return true;
}

// The offset after a chunk of `size` data bytes, with its pad byte (a missing last pad is allowed).
size_t afterChunk(size_t offset, uint32_t size, size_t end)
{
    // Chunks start on even offsets: 5 data bytes at offset 100 lead to 100 + 8 + 5 + 1 = 114.
    // Clamping to end lets the callers' loops stop when the last pad byte is absent.
    return std::min(end, offset + 8 + size + (size & 1));
}

}  // namespace

bool CAviFile::open(const char* path, std::string& reason)
{
    std::string resolved;
    if (!path || !platform::resolveInRoot(platform::currentDirectory(), path, resolved)) {
        reason = "the name leads outside the game folder";
        return false;
    }
    FILE* file = platform::openFile(resolved, "rb");
    if (!file) {
        reason = "the file cannot be opened";
        return false;
    }
    const int64_t size = platform::openFileSize(file);
    // The negative case is tested first because the cast to unsigned would turn it into a huge
    // size.
    if (size < 0 || uint64_t(size) > kMaxFileBytes) {
        std::fclose(file);
        reason = size < 0 ? "the file cannot be read" : "the file is larger than 1 GiB";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips fread and counts as read; parse then refuses it as too short.
    const bool read = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!read) {
        reason = "the file cannot be read";
        return false;
    }
    return parse(std::move(bytes), reason);
}

// Starts from a fresh object, so nothing from an earlier file survives. Top-level chunks may come
// in different orders: the loop reads the headers at once but only notes where "movi" and "idx1"
// lie, and the frames are gathered after it, when the stream numbers are known.
bool CAviFile::parse(std::vector<uint8_t> bytes, std::string& reason)
{
    *this = CAviFile{};
    m_bytes = std::move(bytes);
    const size_t fileEnd = m_bytes.size();
    if (fileEnd < 12 || get32(m_bytes, 0) != kRiff || get32(m_bytes, 8) != kAvi) {
        reason = "not a RIFF AVI file";
        return false;
    }
    const uint32_t riffSize = get32(m_bytes, 4);
    // The RIFF size counts the 4-byte form type but not the 8 bytes before it, so 4 is the least
    // possible. A file cut shorter than its stated size is refused, while bytes after the RIFF end
    // are ignored.
    if (riffSize < 4 || riffSize > fileEnd - 8) {
        reason = "the RIFF size does not fit the file";
        return false;
    }
    const size_t riffEnd = 8 + size_t(riffSize);
    // A second RIFF list after the first is an OpenDML extension.
    if (fileEnd - riffEnd >= 12 && get32(m_bytes, riffEnd) == kRiff && get32(m_bytes, riffEnd + 8) == kAvix) {
        reason = "OpenDML files are not supported";
        return false;
    }
    bool headers = false;
    // 0 means not found; it cannot be a real position because the first chunk header starts at 12.
    size_t movi = 0;
    size_t moviEnd = 0;
    size_t index = 0;
    size_t indexEnd = 0;
    for (size_t at = 12; at < riffEnd;) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!nextChunk(m_bytes, at, riffEnd, id, size, reason))
            return false;
        // A list must hold its 4-byte type before that type can be read.
        if (id == kList && size >= 4) {
            const uint32_t type = get32(m_bytes, at + 8);
            if (type == kHdrl && !headers) {
                if (!parseHeaders(at + 12, at + 8 + size, reason))
                    return false;
                headers = true;
            } else if (type == kMovi && movi == 0) {
                // Points at the "movi" type word, not at the first chunk, since index offsets may
                // count from there. The walk below adds 4 to step over it.
                movi = at + 8;
                moviEnd = at + 8 + size;
            }
        } else if (id == kIdx1 && index == 0) {
            index = at + 8;
            indexEnd = at + 8 + size;
        }
        at = afterChunk(at, size, riffEnd);
    }
    if (!headers || m_videoStream < 0) {
        reason = "no video stream";
        return false;
    }
    if (movi == 0) {
        reason = "no movi list";
        return false;
    }
    // An empty index counts as no index, so the file is walked instead.
    const bool indexed = index != 0 && indexEnd > index;
    if (indexed ? !parseIndex(index, indexEnd, movi, moviEnd, reason) : !walkMovi(movi + 4, moviEnd, reason))
        return false;
    return finish(reason);
}

bool CAviFile::parseHeaders(size_t offset, size_t end, std::string& reason)
{
    for (size_t at = offset; at < end;) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!nextChunk(m_bytes, at, end, id, size, reason))
            return false;
        if (id == kList && size >= 4) {
            const uint32_t type = get32(m_bytes, at + 8);
            if (type == kOdml) {
                reason = "OpenDML files are not supported";
                return false;
            }
            if (type == kStrl) {
                // Chunk ids have two decimal digits for the stream, so numbers above 99 could not
                // be matched.
                if (m_streams >= 100) {
                    reason = "more than 100 streams";
                    return false;
                }
                // The number goes up for streams of other types too, because chunk ids count the
                // streams in header order.
                if (!parseStreamList(at + 12, at + 8 + size, m_streams++, reason))
                    return false;
            }
        }
        at = afterChunk(at, size, end);
    }
    return true;
}

// Notes the first "strh" and "strf" before reading either, so their order in the list does not
// matter. The first video and the first sound stream are taken and must be in a supported format;
// further ones and other types are accepted without being used.
bool CAviFile::parseStreamList(size_t offset, size_t end, int32_t stream, std::string& reason)
{
    size_t strh = 0;
    uint32_t strhSize = 0;
    size_t strf = 0;
    uint32_t strfSize = 0;
    for (size_t at = offset; at < end;) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!nextChunk(m_bytes, at, end, id, size, reason))
            return false;
        if (id == kIndx) {
            reason = "OpenDML files are not supported";
            return false;
        }
        if (id == kStrh && strh == 0) {
            strh = at + 8;
            strhSize = size;
        } else if (id == kStrf && strf == 0) {
            strf = at + 8;
            strfSize = size;
        }
        at = afterChunk(at, size, end);
    }
    if (strh == 0 || strhSize < kStrhBytes) {
        reason = "a stream header is missing or cut short";
        return false;
    }
    const uint32_t type = get32(m_bytes, strh);
    if (type == kVids && m_videoStream < 0) {
        if (strf == 0 || strfSize < kBitmapHeaderBytes) {
            reason = "the video format is missing or cut short";
            return false;
        }
        m_videoStream = stream;
        // Rate divided by scale is the number of frames per second: 30000 and 1001 give about
        // 29.97.
        m_scale = get32(m_bytes, strh + 20);
        m_rate = get32(m_bytes, strh + 24);
        m_length = get32(m_bytes, strh + 32);
        const auto width = int32_t(get32(m_bytes, strf + 4));
        const auto height = int32_t(get32(m_bytes, strf + 8));
        m_video.bitCount = get16(m_bytes, strf + 14);
        m_video.compression = get32(m_bytes, strf + 16);
        m_video.topDown = height < 0;
        // INT32_MIN is ruled out before std::abs, which has no valid result for it. The limit on
        // the sides also keeps the frame size computed in addChunk within 32 bits.
        if (width < 1 || width > kAviMaxSide || height == INT32_MIN || std::abs(height) < 1 ||
            std::abs(height) > kAviMaxSide) {
            reason = "the frame size is outside 1 to 4096";
            return false;
        }
        m_video.width = width;
        m_video.height = std::abs(height);
        const bool mjpeg = m_video.compression == kAviMjpg || m_video.compression == kMjpgLower;
        const bool plain = m_video.compression == 0 && (m_video.bitCount == 24 || m_video.bitCount == 32);
        if (!mjpeg && !plain) {
            reason = "the video codec or bit count is not supported (uncompressed 24/32-bit or MJPG)";
            return false;
        }
        if (mjpeg) {
            m_video.compression = kAviMjpg;
            // JPEG rows are placed by the decoder, so the sign of the height has no meaning for
            // them.
            m_video.topDown = false;
        }
    } else if (type == kAuds && !m_hasSound) {
        if (strf == 0 || strfSize < kWaveFormatBytes) {
            reason = "the sound format is missing or cut short";
            return false;
        }
        const uint16_t tag = get16(m_bytes, strf);
        m_sound.channels = get16(m_bytes, strf + 2);
        m_sound.samplesPerSec = get32(m_bytes, strf + 4);
        m_sound.avgBytesPerSec = get32(m_bytes, strf + 8);
        m_sound.blockAlign = get16(m_bytes, strf + 12);
        m_sound.bitsPerSample = get16(m_bytes, strf + 14);
        // The derived fields must agree with the basic ones, because later code divides by
        // blockAlign and sizes buffers from avgBytesPerSec. For 16-bit stereo at 44100 the block
        // is 2 * 16 / 8 = 4 bytes and the rate 176400 bytes per second.
        const bool pcm = tag == 1 && (m_sound.channels == 1 || m_sound.channels == 2) &&
                         (m_sound.bitsPerSample == 8 || m_sound.bitsPerSample == 16) &&
                         m_sound.blockAlign == m_sound.channels * m_sound.bitsPerSample / 8 &&
                         m_sound.samplesPerSec >= 1000 && m_sound.samplesPerSec <= 192000 &&
                         m_sound.avgBytesPerSec == m_sound.samplesPerSec * m_sound.blockAlign;
        if (!pcm) {
            reason = "the sound is not 8/16-bit mono or stereo PCM";
            return false;
        }
        m_soundStream = stream;
        m_hasSound = true;
    }
    return true;
}

// Sorts one chunk into the frame or sound list by stream number and kind. Other chunks, such as
// those of a second sound stream, are passed over without an error.
bool CAviFile::addChunk(uint32_t id, size_t offset, uint32_t size, std::string& reason)
{
    const int32_t stream = chunkStream(id);
    const uint16_t kind = chunkKind(id);
    if (stream == m_videoStream && (kind == kindOf("db") || kind == kindOf("dc"))) {
        // Stored rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, rounded up to 16.
        const uint32_t sourceRow = (uint32_t(m_video.width) * (m_video.bitCount / 8u) + 3u) & ~3u;
        const uint32_t expected = sourceRow * uint32_t(m_video.height);
        // decodeFrame copies rows without checking the size again, so it relies on this test. Size
        // 0 is let through because it stands for a repeated frame.
        if (m_video.compression == 0 && size != 0 && size != expected) {
            reason = "a frame has the wrong size";
            return false;
        }
        m_frames.push_back(Span{offset, size});
    } else if (m_hasSound && stream == m_soundStream && kind == kindOf("wb")) {
        m_soundChunks.push_back(Span{offset, size});
        // The start is stored before the size is added, so the starts never decrease; readSound's
        // binary search depends on that order.
        m_soundStarts.push_back(m_soundBytes);
        m_soundBytes += size;
    } else if ((id & 0xFFFF) == (uint32_t('i') | uint32_t('x') << 8)) {
        // Ids beginning with "ix" mark the index chunks of OpenDML files.
        reason = "OpenDML files are not supported";
        return false;
    }
    return true;
}

bool CAviFile::walkMovi(size_t offset, size_t end, std::string& reason)
{
    for (size_t at = offset; at < end;) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (!nextChunk(m_bytes, at, end, id, size, reason))
            return false;
        // "rec " lists group chunks inside "movi", so the walk goes into them and keeps the file
        // order. A list of another type goes to addChunk, which passes over it.
        if (id == kList && size >= 4 && get32(m_bytes, at + 8) == kRec) {
            if (!walkMovi(at + 12, at + 8 + size, reason))
                return false;
        } else if (!addChunk(id, at + 8, size, reason)) {
            return false;
        }
        at = afterChunk(at, size, end);
    }
    return true;
}

// Makes two passes: the first settles what the offsets count from, the second checks entries
// against the chunk headers they point at and adds them. Frames are therefore ordered by the
// index, not by their place in the file.
bool CAviFile::parseIndex(size_t offset, size_t end, size_t movi, size_t moviEnd, std::string& reason)
{
    const size_t entries = (end - offset) / kIndexEntryBytes;
    // Offsets count from the "movi" type word or, in some writers, from the file's start.
    size_t base = movi;
    for (size_t e = 0; e < entries; ++e) {
        const size_t at = offset + e * kIndexEntryBytes;
        const uint32_t id = get32(m_bytes, at);
        if (id == kList || chunkStream(id) < 0)
            continue;
        const uint32_t relative = get32(m_bytes, at + 8);
        // With movi at 2048, a first chunk at 2052 is stored as 4 or as 2052. The reading under
        // which the same id is found at the target wins. If neither fits, base stays at movi and
        // the next loop refuses the entry.
        if (movi + relative + 4 <= moviEnd && get32(m_bytes, movi + relative) == id)
            base = movi;
        else if (relative >= movi + 4 && size_t(relative) + 4 <= moviEnd && get32(m_bytes, relative) == id)
            base = 0;
        // The first entry with a stream number decides for the whole index.
        break;
    }
    for (size_t e = 0; e < entries; ++e) {
        const size_t at = offset + e * kIndexEntryBytes;
        const uint32_t id = get32(m_bytes, at);
        // List entries describe "rec " groups, whose chunks have entries of their own.
        if (id == kList)
            continue;
        // Added in 64 bits so that a large stored offset cannot wrap back into range.
        const uint64_t chunk = uint64_t(base) + get32(m_bytes, at + 8);
        const uint32_t size = get32(m_bytes, at + 12);
        // The order matters: the two bounds tests come before the header is read, and they also
        // keep the last subtraction from going below zero.
        if (chunk < movi + 4 || chunk + 8 > moviEnd || get32(m_bytes, size_t(chunk)) != id ||
            get32(m_bytes, size_t(chunk) + 4) != size || size > moviEnd - size_t(chunk) - 8) {
            reason = "an index entry does not match its chunk";
            return false;
        }
        if (!addChunk(id, size_t(chunk) + 8, size, reason))
            return false;
    }
    return true;
}

// Turns the header's rate, scale and length into a frame count and a whole number of milliseconds
// per frame, and refuses values that later divisions or 32-bit times could not take.
bool CAviFile::finish(std::string& reason)
{
    if (m_rate == 0 || m_scale == 0) {
        reason = "the video's rate or scale is 0";
        return false;
    }
    if (m_length == 0 || m_frames.empty()) {
        reason = "the video has 0 frames";
        return false;
    }
    // Surplus frames are allowed; decodeFrame stops at the header's length.
    if (m_length > m_frames.size()) {
        reason = "the video holds fewer frames than its length";
        return false;
    }
    if (m_length > 0x7FFFFFFFu) {
        reason = "the video is too long";
        return false;
    }
    // 300 frames at scale 1001 and rate 30000 last 10010 ms, and 10010 / 300 gives 33 ms per
    // frame, the fraction being dropped.
    const uint64_t lengthMs = uint64_t(m_length) * m_scale * 1000u / m_rate;
    const uint64_t msPerFrame = lengthMs / m_length;
    if (msPerFrame < 1) {
        reason = "a frame lasts less than 1 ms";
        return false;
    }
    // Keeps frame count times frame time within a signed 32-bit number of milliseconds.
    if (msPerFrame > 0x7FFFFFFFu / m_length) {
        reason = "the video is too long";
        return false;
    }
    // Set after the last refusal, so a refused file has a frame count of 0 and decodeFrame answers
    // false.
    m_frameCount = int32_t(m_length);
    m_msPerFrame = int32_t(msPerFrame);
    // A sound track of 0 samples counts as none.
    if (m_hasSound && soundSamples() == 0) {
        m_hasSound = false;
        m_soundChunks.clear();
        m_soundStarts.clear();
    }
    return true;
}

int64_t CAviFile::soundSamples() const
{
    // An incomplete block at the end is not counted: 10 bytes in blocks of 4 are 2 samples.
    return m_hasSound && m_sound.blockAlign ? m_soundBytes / m_sound.blockAlign : 0;
}

int64_t CAviFile::readSound(int64_t first, uint8_t* out, int64_t samples) const
{
    const int64_t total = soundSamples();
    if (!m_hasSound || first < 0 || first >= total || samples <= 0)
        return 0;
    // After this the request lies wholly inside the track, so the count returned equals the count
    // copied.
    samples = std::min(samples, total - first);
    const int64_t block = m_sound.blockAlign;
    int64_t position = first * block;
    int64_t remaining = samples * block;
    // Finds the last chunk that starts at or before the position. With starts 0, 1000, 1000, where
    // the second chunk is empty, position 1000 gives chunk 2 and skips the empty one. The first
    // start is 0, so subtracting 1 is valid.
    auto it = std::upper_bound(m_soundStarts.begin(), m_soundStarts.end(), position);
    size_t chunk = size_t(it - m_soundStarts.begin()) - 1;
    while (remaining > 0 && chunk < m_soundChunks.size()) {
        const Span& span = m_soundChunks[chunk];
        // Nonzero at most for the first chunk read; after that the position sits at the next
        // chunk's start. This lets a sample block that spans two chunks be joined correctly.
        const int64_t inChunk = position - m_soundStarts[chunk];
        const int64_t n = std::min<int64_t>(remaining, int64_t(span.size) - inChunk);
        if (n > 0) {
            std::memcpy(out, m_bytes.data() + span.offset + size_t(inChunk), size_t(n));
            out += n;
            position += n;
            remaining -= n;
        }
        ++chunk;
    }
    return samples;
}

bool CAviFile::decodeFrame(int32_t index, std::vector<uint8_t>& out) const
{
    if (index < 0 || index >= m_frameCount || size_t(index) >= m_frames.size())
        return false;
    // An empty chunk repeats the frame before it.
    while (index > 0 && m_frames[size_t(index)].size == 0)
        --index;
    const Span& span = m_frames[size_t(index)];
    // Reached when there is no earlier picture to repeat, back to frame 0.
    if (span.size == 0)
        return false;
    const uint8_t* data = m_bytes.data() + span.offset;
    const int32_t width = m_video.width;
    const int32_t height = m_video.height;
    // Output rows are 24-bit whatever the source, so a 32-bit source needs the separate sourceRow
    // below.
    const size_t rowBytes = size_t(stride());
    if (m_video.compression == kAviMjpg)
        return decodeJpegFrame(data, span.size, width, height, int32_t(rowBytes), out);
    out.assign(rowBytes * size_t(height), 0);
    const size_t sourceRow = (size_t(width) * (m_video.bitCount / 8) + 3) & ~size_t(3);
    for (int32_t y = 0; y < height; ++y) {
        // Output row y is the picture's y-th row from the bottom.
        const int32_t sourceY = m_video.topDown ? height - 1 - y : y;
        const uint8_t* from = data + size_t(sourceY) * sourceRow;
        uint8_t* to = out.data() + size_t(y) * rowBytes;
        if (m_video.bitCount == 24) {
            std::memcpy(to, from, size_t(width) * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            // Blue, green and red are copied and the fourth byte of the source pixel is dropped.
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
    return true;
}

namespace {

// The base must stay the first member: libjpeg hands back a pointer to it, which onJpegError casts
// to the whole struct.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

void onJpegError(j_common_ptr info)
{
    // libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
    // decompress.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void onJpegMessage(j_common_ptr)
{
}

// Only plain data lives in this frame, so the jump back skips no destructor.
bool decompress(const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t stride, uint8_t* out)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.output_message = onJpegMessage;
    // setjmp answers 0 when first called; a decoding error lands here again with 1, and the
    // decoder's memory is released.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The output buffer was sized from the AVI header, so a picture with other dimensions must be
    // turned away before a row is written.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != JDIMENSION(width) ||
        info.image_height != JDIMENSION(height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asks for blue-green-red order directly, so no swap is needed afterwards. It must be set
    // between reading the header and starting the decoder.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // The picture's top row goes to the bitmap's last row.
        JSAMPROW row = out + size_t(height - 1 - int32_t(info.output_scanline)) * size_t(stride);
        // Advances output_scanline, which both ends the loop and picks the next row.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool decodeJpegFrame(const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t stride,
                     std::vector<uint8_t>& out)
{
    if (!data || size < 4 || width < 1 || height < 1 || stride < width * 3)
        return false;
    // Decoding goes into a separate buffer, so the caller's picture stays as it was if the decoder
    // fails halfway.
    std::vector<uint8_t> picture(size_t(stride) * size_t(height), 0);
    if (!decompress(data, size, width, height, stride, picture.data()))
        return false;
    out = std::move(picture);
    return true;
}

}  // namespace zq
