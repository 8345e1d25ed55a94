// _file: opening stdio files, the binary encodings of integers, floats and texts, lines, seeks and
// the log file.

#include "zqgen_lib/io/file.h"

#include "platform/files/files.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/io/serialbuffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace zq {

namespace {

// Wraps one stdio handle and moves values between memory and the file as little-endian bytes.
// Numbers go through readLE or writeLE and end in readBlock or writeBlock, where the handle and
// length checks sit; counted texts and serial buffers are built on the same calls. The mode given
// to open() decides whether written texts carry a count and a zero, and whether remaining() can
// judge a stored count. A failed magic or value check sets m_error, which stays until clearError()
// or the next successful open().
bool modeIsText(const char* mode)
{
    const size_t n = std::strlen(mode);
    return n > 0 && mode[n - 1] == 't';
}

}  // namespace

_file::_file() = default;

_file::~_file()
{
    close();
}

bool _file::open(const char* mode, const char* name)
{
    // Closing comes before the argument checks, so even a failed open leaves the previous file
    // closed and its readAll block freed.
    close();
    if (!mode || !name)
        return false;
    m_handle = platform::openFile(name, mode);
    if (!m_handle)
        return false;
    m_textMode = modeIsText(mode) ? 1 : 0;
    m_error = 0;
    return true;
}

void _file::close()
{
    if (m_handle) {
        fflush(m_handle);
        fclose(m_handle);
        m_handle = nullptr;
    }
    // Pointers handed out by readAll die here, so callers must copy what they need before closing.
    m_buffer.reset();
    m_bufferSize = 0;
    m_textMode = 0;
}

bool _file::flush()
{
    return m_handle && fflush(m_handle) == 0;
}

bool _file::readBlock(void* data, int32_t n)
{
    // A negative n has to stop here: cast to size_t it would become a huge length. With n = 0 and
    // a valid pointer the read succeeds without moving.
    if (!m_handle || !data || n < 0)
        return false;
    return fread(data, 1, size_t(n), m_handle) == size_t(n);
}

bool _file::writeBlock(const void* data, int32_t n)
{
    // Null data is accepted when n is 0, so an empty block counts as written.
    if (!m_handle || n < 0 || (!data && n > 0))
        return false;
    return fwrite(data, 1, size_t(n), m_handle) == size_t(n);
}

bool _file::readValue(uint8_t* bytes, int32_t n)
{
    // Zeroing first gives a defined value on a short or refused read: if only the byte 05 of a
    // 4-byte integer arrives, the caller gets 5 together with false.
    std::memset(bytes, 0, size_t(n));
    return readBlock(bytes, n);
}

bool _file::writeValue(const uint8_t* bytes, int32_t n)
{
    return writeBlock(bytes, n);
}

// ---- values -------------------------------------------------------------------------------------

template <typename T>
bool _file::readLE(T& value)
{
    uint8_t bytes[sizeof(T)];
    const bool ok = readValue(bytes, int32_t(sizeof(T)));
    value = fromLE<T>(bytes);
    return ok;
}

template <typename T>
bool _file::writeLE(T value)
{
    uint8_t bytes[sizeof(T)];
    toLE(bytes, value);
    return writeValue(bytes, int32_t(sizeof(T)));
}

bool _file::readULong(uint32_t& value)
{
    return readLE(value);
}

bool _file::readLong(int32_t& value)
{
    return readLE(value);
}

bool _file::readUShort(uint16_t& value)
{
    return readLE(value);
}

bool _file::readShort(int16_t& value)
{
    return readLE(value);
}

bool _file::readUChar(uint8_t& value)
{
    return readLE(value);
}

bool _file::readChar(int8_t& value)
{
    return readLE(value);
}

bool _file::readFloat(float& value)
{
    return readLE(value);
}

bool _file::writeULong(uint32_t value)
{
    return writeLE(value);
}

bool _file::writeLong(int32_t value)
{
    return writeLE(value);
}

bool _file::writeUShort(uint16_t value)
{
    return writeLE(value);
}

bool _file::writeShort(int16_t value)
{
    return writeLE(value);
}

bool _file::writeUChar(uint8_t value)
{
    return writeLE(value);
}

bool _file::writeChar(int8_t value)
{
    return writeLE(value);
}

bool _file::writeFloat(float value)
{
    return writeLE(value);
}

// ---- checks -------------------------------------------------------------------------------------

bool _file::checkMagic()
{
    // Reads 8 bytes, the seven characters and the zero. The position has moved past whatever was
    // read even when the check fails, and the same holds for checkShort and checkLong.
    char stored[kMagicLength] = {};
    if (readBlock(stored, kMagicLength) && std::memcmp(stored, kMagic, size_t(kMagicLength)) == 0)
        return true;
    m_error = 1;
    return false;
}

bool _file::checkShort(int16_t value)
{
    int16_t stored = 0;
    if (readShort(stored) && stored == value)
        return true;
    m_error = 1;
    return false;
}

bool _file::checkLong(int32_t value)
{
    int32_t stored = 0;
    if (readLong(stored) && stored == value)
        return true;
    m_error = 1;
    return false;
}

// ---- texts --------------------------------------------------------------------------------------

bool _file::writeText(const char* text)
{
    if (!m_handle)
        return false;
    const char* t = text ? text : "";
    size_t length = std::strlen(t);
    if (m_textMode)
        return writeBlock(t, int32_t(length));
    const bool fits = length <= size_t(kMaxTextLength);
    if (!fits)
        length = size_t(kMaxTextLength);
    // The count includes the zero: "abc" is stored as 04 00 61 62 63 00. A text of 70,000
    // characters is cut to 65,534, so the count becomes 65,535, the largest 16-bit value; the cut
    // record is still complete and readable, but the result is false.
    const bool ok = writeUShort(uint16_t(length + 1)) && writeBlock(t, int32_t(length)) && writeUChar(0);
    return ok && fits;
}

bool _file::writeRaw(const char* text)
{
    if (!m_handle)
        return false;
    const char* t = text ? text : "";
    // "abc" gives 4 bytes in binary mode and 3 in text mode. No count is stored, so a reader must
    // find the end by itself.
    const int32_t n = int32_t(std::strlen(t)) + (m_textMode ? 0 : 1);
    return writeBlock(t, n);
}

bool _file::readText(char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return false;
    buffer[0] = 0;
    uint16_t count = 0;
    if (!readUShort(count))
        return false;
    // A count of 0 holds not even a terminating zero; it reads as an empty text and succeeds.
    // Returning here also keeps kept - 1 below from becoming -1.
    if (count == 0)
        return true;
    // With count 12 and bufferSize 8, kept is 8: eight bytes are read, the last is overwritten by
    // the zero, seven characters remain, and the seek below skips the other 4.
    const int32_t kept = count <= bufferSize ? count : bufferSize;
    const bool read = readBlock(buffer, kept);
    buffer[kept - 1] = 0;
    if (!read) {
        buffer[0] = 0;
        return false;
    }
    if (kept == count)
        return true;
    // Too long for the caller: cut, and move past the rest so the next value is read in place.
    seekFromCurrent(count - kept);
    return false;
}

bool _file::readTextAlloc(std::unique_ptr<char[]>& text)
{
    text.reset();
    uint16_t count = 0;
    if (!readUShort(count))
        return false;
    const int64_t left = remaining();
    // Checked before allocating. In text mode remaining() gives -1, the test is skipped, and the
    // block read below has to catch a count that is too large.
    if (left >= 0 && count > left)
        return false;
    auto block = std::make_unique<char[]>(size_t(count) + 1);
    if (!readBlock(block.get(), count))
        return false;
    // The last counted byte is forced to zero whatever the file held. For count 0 the one-byte
    // block becomes an empty text, so success never leaves text null.
    block[count > 0 ? count - 1 : 0] = 0;
    text = std::move(block);
    return true;
}

// ---- serial buffers ---------------------------------------------------------------------------------

bool _file::writeSerialBuffer(const CSerialBuffer& buffer)
{
    // The cursor, not the size, sets how much is stored: bytes after it are left out, so a buffer
    // rewound to its start is written as a bare count of 0.
    const int32_t n = buffer.getPosition();
    return writeLong(n) && writeBlock(buffer.getData(), n);
}

bool _file::readSerialBuffer(CSerialBuffer& buffer)
{
    int32_t count = 0;
    if (!readLong(count) || count < 0)
        return false;
    const int64_t left = remaining();
    if (left >= 0 && count > left)
        return false;
    // Read in pieces, so a damaged count in a text-mode file cannot ask for a huge block.
    std::vector<uint8_t> bytes;
    constexpr int32_t kPiece = 65536;
    while (int32_t(bytes.size()) < count) {
        // A count of 150,000 is read as 65,536, 65,536 and 18,928 bytes. Memory grows only as data
        // really arrives, and the target buffer stays untouched until all pieces are in.
        const int32_t piece = std::min(kPiece, count - int32_t(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + size_t(piece));
        if (!readBlock(bytes.data() + at, piece))
            return false;
    }
    if (count == 0)
        return true;
    const int32_t before = buffer.getPosition();
    buffer.writeBlock(bytes.data(), count);
    // writeBlock's outcome is judged by the cursor, which must have advanced by exactly count.
    return buffer.getPosition() == before + count;
}

// ---- plain text ----------------------------------------------------------------------------------

bool _file::print(const char* text)
{
    if (!m_handle || !text)
        return false;
    return fputs(text, m_handle) >= 0;
}

int32_t _file::readLine(int32_t n, char* buffer)
{
    if (!m_handle || !buffer || n <= 1)
        return 0;
    if (!fgets(buffer, n, m_handle)) {
        buffer[0] = 0;
        return 0;
    }
    return int32_t(std::strlen(buffer));
}

char* _file::readAll(int32_t n)
{
    m_buffer.reset();
    m_bufferSize = 0;
    if (!m_handle || n < 0)
        return nullptr;
    // A positive n reads from the current position, while 0 rewinds first. The block is one byte
    // larger and zero-filled, so it stays terminated even when fewer than n bytes arrive.
    if (n > 0) {
        m_buffer = std::make_unique<char[]>(size_t(n) + 1);
        m_bufferSize = int32_t(fread(m_buffer.get(), 1, size_t(n), m_handle));
        return m_buffer.get();
    }
    if (fseek(m_handle, 0, SEEK_SET) != 0)
        return nullptr;
    std::vector<char> data;
    char piece[65536];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, m_handle)) > 0) {
        // Keeps the total within int32_t for m_bufferSize, with room for the terminating zero. On
        // this exit m_buffer is still null and the size still 0.
        if (data.size() + got > size_t(INT32_MAX - 1))
            return nullptr;
        data.insert(data.end(), piece, piece + got);
    }
    m_buffer = std::make_unique<char[]>(data.size() + 1);
    if (!data.empty())
        std::memcpy(m_buffer.get(), data.data(), data.size());
    m_bufferSize = int32_t(data.size());
    return m_buffer.get();
}

// ---- position and state --------------------------------------------------------------------------

bool _file::seekFromStart(int32_t offset)
{
    return m_handle && fseek(m_handle, offset, SEEK_SET) == 0;
}

bool _file::seekFromCurrent(int32_t offset)
{
    return m_handle && fseek(m_handle, offset, SEEK_CUR) == 0;
}

bool _file::seekFromEnd(int32_t offset)
{
    return m_handle && fseek(m_handle, offset, SEEK_END) == 0;
}

int32_t _file::tell()
{
    if (!m_handle)
        return 0;
    const long pos = ftell(m_handle);
    return pos < 0 ? 0 : int32_t(pos);
}

bool _file::isEof()
{
    // feof turns true only after a read has run into the end, so a loop must test its read results
    // rather than ask here first. A closed file counts as ended.
    return !m_handle || feof(m_handle) != 0;
}

bool _file::hasError()
{
    return !m_handle || ferror(m_handle) != 0 || m_error != 0;
}

void _file::clearError()
{
    // clearerr drops the end-of-file mark along with stdio's error mark, so isEof() answers false
    // again afterwards.
    if (m_handle)
        clearerr(m_handle);
    m_error = 0;
}

int64_t _file::remaining()
{
    // Callers treat -1 as "unknown" and skip their check, so it must stay distinct from 0, which
    // means nothing is left.
    if (!m_handle || m_textMode)
        return -1;
    const int64_t size = platform::openFileSize(m_handle);
    const int64_t pos = ftello(m_handle);
    if (size < 0 || pos < 0)
        return -1;
    return size > pos ? size - pos : 0;
}

// ---- the log file ----------------------------------------------------------------------------------

_file& getLogFile()
{
    // Built on first use and closed until some caller opens it; flushLogFile() does nothing before
    // that.
    static _file log;
    return log;
}

void flushLogFile()
{
    if (getLogFile().isOpen())
        getLogFile().flush();
}

bool isLogFileOpen()
{
    return getLogFile().isOpen();
}

}  // namespace zq
