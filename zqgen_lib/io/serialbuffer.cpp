// CSerialBuffer: the buffer and its cursor, and the typed writers and readers.

#include "zqgen_lib/io/serialbuffer.h"

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

#include <bit>
#include <cstring>
#include <limits>

namespace zq {

namespace {

// Moves typed values in and out of a byte block through one shared cursor. Writers turn values
// into little-endian bytes and end in writeBytes, which asks makeRoom for ownership and space;
// readers mirror them through readBytes, which checks against m_size. Since both sides use the
// same cursor, reading back what was just written needs a rewind or seek first. Capacity bounds
// writing and seeking, while size bounds reading. A short read sets m_failed, which stays set
// until clear, release or resize, so a caller can read a whole record and test once.
constexpr const char* kReadOnly = "csb is readonly...";
constexpr const char* kClearReadOnly = "CSerialBuffer::clear: csb is readonly...";
constexpr const char* kCannotGrow = "CSerialBuffer::write: csb cannot grow...";

void raiseError(const char* text)
{
    _exception::raise(text);
}

}  // namespace

CSerialBuffer::CSerialBuffer() = default;

CSerialBuffer::CSerialBuffer(int32_t capacity)
{
    // Without a capacity the grow step stays 0 too, so such a buffer refuses every write of one
    // byte or more.
    if (capacity <= 0)
        return;
    m_data = new uint8_t[size_t(capacity)]();
    m_capacity = capacity;
    m_growStep = capacity;
}

CSerialBuffer::CSerialBuffer(const void* data, int32_t length)
{
    // Null or empty input leaves an owned, empty buffer, not an external one.
    if (!data || length <= 0)
        return;
    // External bytes are only ever read; writers refuse read-only data before touching them.
    m_data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_capacity = length;
    m_size = length;
    m_external = true;
}

CSerialBuffer::~CSerialBuffer()
{
    freeData();
}

CSB::~CSB() = default;

void CSerialBuffer::freeData()
{
    if (!m_external)
        delete[] m_data;
    m_data = nullptr;
}

void CSerialBuffer::release()
{
    freeData();
    m_cursor = 0;
    m_capacity = 0;
    m_growStep = 0;
    m_size = 0;
    m_external = false;
    m_failed = false;
}

void CSerialBuffer::resize(int32_t n, int32_t capacity, int32_t growStep)
{
    // Releasing first also drops the external flag; otherwise the new block would count as foreign
    // and never be freed.
    release();
    if (capacity > 0) {
        m_data = new uint8_t[size_t(capacity)]();
        m_capacity = capacity;
    }
    m_growStep = growStep > 0 ? growStep : 0;
    // The cursor may now stand beyond size 0: after resize(10, 100, 50) reads fail, and a 4-byte
    // write makes the size 14.
    m_cursor = n < 0 ? 0 : (n > m_capacity ? m_capacity : n);
}

void CSerialBuffer::clear()
{
    m_cursor = 0;
    m_size = 0;
    m_failed = false;
    // Reported last, so the reset is complete even if raise does not return.
    if (m_external)
        raiseError(kClearReadOnly);
}

bool CSerialBuffer::seek(int32_t offset)
{
    // The limit is the capacity, not the size. A write after a seek past the size makes the bytes
    // in between part of the valid data.
    if (offset < 0 || offset > m_capacity)
        return false;
    m_cursor = offset;
    return true;
}

void CSerialBuffer::seekEnd()
{
    if (m_size >= 0 && m_size <= m_capacity)
        m_cursor = m_size;
}

bool CSerialBuffer::skip(int32_t n)
{
    const int64_t target = int64_t(m_cursor) + n;
    if (target < 0 || target > m_capacity)
        return false;
    m_cursor = int32_t(target);
    // Skipping forward past the size counts the skipped bytes as written, which lets a caller
    // reserve a field and fill it later.
    if (m_cursor > m_size)
        m_size = m_cursor;
    return true;
}

bool CSerialBuffer::cut(int32_t offset, int32_t n)
{
    if (m_external) {
        raiseError(kReadOnly);
        return false;
    }
    if (offset < 0 || n <= 0 || int64_t(offset) + n > m_size)
        return false;
    // The two ranges can overlap, hence memmove.
    std::memmove(m_data + offset, m_data + offset + n, size_t(m_size - offset - n));
    m_size -= n;
    // With offset 4 and n 3, a cursor at 9 goes to 6, one at 5 goes to 4, and one at 4 or below
    // stays.
    if (m_cursor >= offset + n)
        m_cursor -= n;
    else if (m_cursor > offset)
        m_cursor = offset;
    return true;
}

bool CSerialBuffer::grow(int32_t n)
{
    if (m_growStep <= 0)
        return false;
    // Whole steps, with at least one byte more than n: with step 64, n = 100 adds 2 steps, or 128
    // bytes.
    const int64_t steps = int64_t(n) / m_growStep + 1;
    const int64_t capacity = int64_t(m_capacity) + int64_t(m_growStep) * steps;
    if (capacity > std::numeric_limits<int32_t>::max())
        return false;
    uint8_t* data = new uint8_t[size_t(capacity)]();
    if (m_capacity > 0)
        std::memcpy(data, m_data, size_t(m_capacity));
    // From here on, pointers taken earlier from getData or getCursor are stale.
    delete[] m_data;
    m_data = data;
    m_capacity = int32_t(capacity);
    return true;
}

bool CSerialBuffer::makeRoom(int32_t n)
{
    if (m_external) {
        m_failed = true;
        raiseError(kReadOnly);
        return false;
    }
    if (n < 0)
        return false;
    if (int64_t(m_cursor) + n <= m_capacity)
        return true;
    // Capacity 16, cursor 14 and n 4 lack 2 bytes, yet grow is asked for all 4. The missing count
    // matters only if it exceeds n.
    const int64_t missing = int64_t(m_cursor) + n - m_capacity;
    if (missing <= std::numeric_limits<int32_t>::max() && grow(n > missing ? n : int32_t(missing)))
        return true;
    m_failed = true;
    raiseError(kCannotGrow);
    return false;
}

bool CSerialBuffer::writeBytes(const void* bytes, int32_t n)
{
    // The source must not lie inside this buffer, because growing frees the old block before the
    // copy.
    if (n < 0 || !makeRoom(n))
        return false;
    if (n > 0)
        std::memcpy(m_data + m_cursor, bytes, size_t(n));
    m_cursor += n;
    if (m_cursor > m_size)
        m_size = m_cursor;
    return true;
}

bool CSerialBuffer::readBytes(void* bytes, int32_t n)
{
    if (n < 0)
        return false;
    if (int64_t(m_cursor) + n > m_size) {
        if (n > 0)
            std::memset(bytes, 0, size_t(n));
        // Only ever moves forward: a cursor already beyond the size stays where it is.
        if (m_cursor < m_size)
            m_cursor = m_size;
        m_failed = true;
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, m_data + m_cursor, size_t(n));
    m_cursor += n;
    return true;
}

void CSerialBuffer::copyFrom(const CSerialBuffer& source, int32_t growStep)
{
    // The source must be another buffer, since this one's bytes and fields are gone after the
    // release. The copy is owned and writable even when the source wraps external bytes, and it
    // starts without the source's failed mark.
    release();
    if (source.m_capacity > 0) {
        m_data = new uint8_t[size_t(source.m_capacity)];
        std::memcpy(m_data, source.m_data, size_t(source.m_capacity));
    }
    m_capacity = source.m_capacity;
    m_size = source.m_size;
    m_cursor = source.m_cursor;
    m_growStep = growStep;
}

// ---- writers ------------------------------------------------------------------------------------

CSerialBuffer& CSerialBuffer::writeULong(uint32_t value)
{
    uint8_t b[4];
    putLE32(b, value);
    writeBytes(b, 4);
    return *this;
}

CSerialBuffer& CSerialBuffer::writeLong(int32_t value)
{
    return writeULong(uint32_t(value));
}

CSerialBuffer& CSerialBuffer::writeUShort(uint16_t value)
{
    uint8_t b[2];
    putLE16(b, value);
    writeBytes(b, 2);
    return *this;
}

CSerialBuffer& CSerialBuffer::writeShort(int16_t value)
{
    return writeUShort(uint16_t(value));
}

CSerialBuffer& CSerialBuffer::writeUChar(uint8_t value)
{
    writeBytes(&value, 1);
    return *this;
}

CSerialBuffer& CSerialBuffer::writeChar(int8_t value)
{
    return writeUChar(uint8_t(value));
}

CSerialBuffer& CSerialBuffer::writeBool(bool value)
{
    return writeUChar(value ? 1 : 0);
}

CSerialBuffer& CSerialBuffer::writeFloat(float value)
{
    return writeULong(std::bit_cast<uint32_t>(value));
}

CSerialBuffer& CSerialBuffer::writeBlock(const void* data, int32_t length)
{
    // Null data or a length of 0 or less is skipped without marking the buffer failed.
    if (data && length > 0)
        writeBytes(data, length);
    return *this;
}

CSerialBuffer& CSerialBuffer::writeRawText(const char* text)
{
    if (!text)
        return *this;
    const size_t length = std::strlen(text);
    // Text over the limit is dropped whole and only marked, not raised.
    if (length > size_t(std::numeric_limits<int16_t>::max())) {
        m_failed = true;
        return *this;
    }
    writeBytes(text, int32_t(length));
    return *this;
}

// ---- readers ------------------------------------------------------------------------------------

uint32_t CSerialBuffer::readULong()
{
    uint8_t b[4];
    // The result needs no check: a short read fills b with zeros, so the value is 0.
    readBytes(b, 4);
    return getLE32(b);
}

int32_t CSerialBuffer::readLong()
{
    return int32_t(readULong());
}

uint16_t CSerialBuffer::readUShort()
{
    uint8_t b[2];
    readBytes(b, 2);
    return getLE16(b);
}

int16_t CSerialBuffer::readShort()
{
    return int16_t(readUShort());
}

uint8_t CSerialBuffer::readUChar()
{
    uint8_t b = 0;
    readBytes(&b, 1);
    return b;
}

int8_t CSerialBuffer::readChar()
{
    return int8_t(readUChar());
}

bool CSerialBuffer::readBool()
{
    return readUChar() != 0;
}

float CSerialBuffer::readFloat()
{
    return std::bit_cast<float>(readULong());
}

bool CSerialBuffer::readBlock(void* data, int32_t length)
{
    // Zero bytes succeed even with null data; a negative length, or null with a positive one,
    // fails without marking the buffer.
    if (!data || length <= 0)
        return length == 0;
    return readBytes(data, length);
}

bool CSerialBuffer::readRawText(char* buffer)
{
    if (!buffer)
        return false;
    // The buffer must already hold zero-terminated text, whose length is the count to read: "xxxx"
    // takes 4 bytes and keeps its terminator. A short read turns it into an empty string.
    const size_t length = std::strlen(buffer);
    if (length > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    return readBytes(buffer, int32_t(length));
}

}  // namespace zq
