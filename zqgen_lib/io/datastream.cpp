// _datastream: length-prefixed texts, named marks and the program-wide global stream.

#include "zqgen_lib/io/datastream.h"

#include "zqgen_lib/diagnostics/exception.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zq {

namespace {

void raiseError(const char* text)
{
    _exception::raise(text);
}

}  // namespace

_datastream::_datastream(int32_t capacity) : CSerialBuffer(capacity) {}

_datastream::_datastream(const void* data, int32_t length) : CSerialBuffer(data, length) {}

_datastream::_datastream(const _datastream& other) : CSerialBuffer()
{
    // An external source does not pass on its own grow step; the copy gets kCopyGrowStep instead.
    copyFrom(other, other.isExternal() ? kCopyGrowStep : other.getGrowStep());
}

_datastream& _datastream::operator=(const _datastream& other)
{
    if (this != &other)
        copyFrom(other, other.getGrowStep());
    return *this;
}

_datastream::~_datastream() = default;

// A null text is stored as length 0, just like an empty one. A text over kMaxTextLength is still
// written, cut to that length, but the stream is marked failed.
_datastream& _datastream::writeText(const char* text)
{
    if (!text) {
        writeShort(0);
        return *this;
    }
    size_t length = std::strlen(text);
    if (length > size_t(kMaxTextLength)) {
        length = size_t(kMaxTextLength);
        markFailed();
    }
    const int32_t n = int32_t(length);
    // Room for the 2 length bytes and the text is reserved together, so a refusal here leaves no
    // length without its text.
    if (!makeRoom(n + 2))
        return *this;
    writeShort(int16_t(n));
    writeBytes(text, n);
    return *this;
}

bool _datastream::readText(char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return false;
    buffer[0] = 0;
    if (getRemaining() < 2) {
        readShort();  // runs short: marks the stream and leaves the cursor at the size
        return false;
    }
    const int32_t length = readShort();
    if (length < 0 || length > getRemaining()) {
        skip(getSize() - getPosition());
        markFailed();
        return false;
    }
    // One byte is kept for the zero. With length 10 and bufferSize 8, 7 bytes are read, the zero
    // goes to buffer[7] and the other 3 are skipped, so the cursor still ends behind the whole
    // text.
    const int32_t kept = length < bufferSize ? length : bufferSize - 1;
    readBytes(buffer, kept);
    buffer[kept] = 0;
    if (kept == length)
        return true;
    skip(length - kept);
    markFailed();
    return false;
}

bool _datastream::checkMark(const char* mark)
{
    const char* expected = mark ? mark : "";
    const size_t length = std::strlen(expected);
    // Taken before readShort() moves the cursor. The later getRemaining() test counts only what
    // follows the length, which keeps memcmp inside the data. On a mismatch the cursor is not
    // moved back.
    const bool hasLength = getRemaining() >= 2;
    const int32_t stored = readShort();
    if (hasLength && stored >= 0 && size_t(stored) == length && stored <= getRemaining() &&
        std::memcmp(getCursor(), expected, length) == 0) {
        skip(stored);
        return true;
    }
    std::string message = "_datastream check: expected mark '";
    message += expected;
    message += "' not found...";
    raiseError(message.c_str());
    return false;
}

bool _datastream::matchesStart(const void* data, int32_t n) const
{
    if (n < 0 || getCapacity() < n)
        return false;
    // With n = 0 the result is true and data is not touched, so it may be null.
    return n == 0 || std::memcmp(getData(), data, size_t(n)) == 0;
}

void _datastream::setUShort(uint16_t value)
{
    rewind();
    writeUShort(value);
    // The position shows whether the write went through. Only then is the size cut to 2, which
    // drops any longer earlier content.
    if (getPosition() == 2)
        setSize(2);
}

void _datastream::setULong(uint32_t value)
{
    rewind();
    writeULong(value);
    if (getPosition() == 4)
        setSize(4);
}

void _datastream::setShort(int16_t value)
{
    rewind();
    writeShort(value);
    if (getPosition() == 2)
        setSize(2);
}

_datastream& getGlobalStream()
{
    // Built on the first call and shared by all callers, so each set call replaces what an earlier
    // one left.
    static _datastream stream(256);
    return stream;
}

void writeGlobalStreamLong(int32_t value)
{
    getGlobalStream().setULong(uint32_t(value));
}

}  // namespace zq
