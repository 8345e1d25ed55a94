#pragma once
// _datastream: a serial buffer with stream operators, length-prefixed texts and named marks.
//
// Byte layout: the serial buffer's (little-endian, unpadded, untagged) plus texts:
//   offset 0, 2 bytes: length L, signed 16-bit (0 for a missing text)
//   offset 2, L bytes: the characters, without a terminating zero
// A mark is a text written at a point of a layout; checkMark() requires the same characters there,
// so a reader notices a layout mismatch early.

#include "zqgen_lib/io/serialbuffer.h"

#include <cstddef>
#include <cstdint>

namespace zq {

class _datastream : public CSerialBuffer {
public:
    // A (pointer, length) block for the stream operators.
    struct block {
        const void* data;
        int32_t length;
    };
    struct blockOut {
        void* data;
        int32_t length;
    };

    // Owned and empty; the capacity is also the grow step.
    explicit _datastream(int32_t capacity);
    // Read-only stream over external bytes.
    _datastream(const void* data, int32_t length);
    // Owned copy: capacity bytes, size and cursor as the source; the source's grow step, or 128
    // when the source wraps external bytes.
    _datastream(const _datastream& other);
    // Owned copy that takes the source's grow step as it is.
    _datastream& operator=(const _datastream& other);
    ~_datastream() override;

    // Longest text the 16-bit length can carry; longer texts are cut (and the stream marked failed).
    static constexpr int32_t kMaxTextLength = 32767;
    static constexpr int32_t kCopyGrowStep = 128;

    _datastream& writeText(const char* text);
    // Reads a text into buffer (bufferSize bytes, zero-terminated). A stored length that is
    // negative or longer than what remains reads nothing: the text is empty, the cursor goes to the
    // size and false is returned. A text longer than the buffer is cut to fit (the cursor still
    // moves past all of it) and gives false.
    bool readText(char* buffer, int32_t bufferSize);
    template <size_t N>
    bool readText(char (&buffer)[N])
    {
        return readText(buffer, int32_t(N));
    }
    // Reads the length and, when the next bytes are the mark, moves past them: true. Otherwise
    // reports "_datastream check: expected mark '%s' not found..." and leaves the cursor right
    // after the length word.
    bool checkMark(const char* mark);
    // True when the first n bytes of the data are the given bytes (false when the capacity is
    // below n).
    bool matchesStart(const void* data, int32_t n) const;

    // Rewind, write one value and make the stream carry exactly that value.
    void setUShort(uint16_t value);
    void setULong(uint32_t value);
    void setShort(int16_t value);

    _datastream& operator<<(int32_t v) { writeLong(v); return *this; }
    _datastream& operator<<(uint32_t v) { writeULong(v); return *this; }
    _datastream& operator<<(int16_t v) { writeShort(v); return *this; }
    _datastream& operator<<(uint16_t v) { writeUShort(v); return *this; }
    _datastream& operator<<(int8_t v) { writeChar(v); return *this; }
    _datastream& operator<<(uint8_t v) { writeUChar(v); return *this; }
    _datastream& operator<<(char v) { writeChar(int8_t(v)); return *this; }
    _datastream& operator<<(bool v) { writeBool(v); return *this; }
    _datastream& operator<<(float v) { writeFloat(v); return *this; }
    _datastream& operator<<(const block& b) { writeBlock(b.data, b.length); return *this; }

    _datastream& operator>>(int32_t& v) { v = readLong(); return *this; }
    _datastream& operator>>(uint32_t& v) { v = readULong(); return *this; }
    _datastream& operator>>(int16_t& v) { v = readShort(); return *this; }
    _datastream& operator>>(uint16_t& v) { v = readUShort(); return *this; }
    _datastream& operator>>(int8_t& v) { v = readChar(); return *this; }
    _datastream& operator>>(uint8_t& v) { v = readUChar(); return *this; }
    _datastream& operator>>(char& v) { v = char(readChar()); return *this; }
    _datastream& operator>>(bool& v) { v = readBool(); return *this; }
    _datastream& operator>>(float& v) { v = readFloat(); return *this; }
    _datastream& operator>>(const blockOut& b) { readBlock(b.data, b.length); return *this; }
};

// The application's process-wide stream (main thread only).
_datastream& getGlobalStream();
// Makes the process-wide stream carry the single 32-bit value.
void writeGlobalStreamLong(int32_t value);

}  // namespace zq
