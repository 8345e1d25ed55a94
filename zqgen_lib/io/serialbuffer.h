#pragma once
// CSerialBuffer: a growable byte buffer with one cursor, typed writers that append at the cursor
// and typed readers that take values from it.
//
// Layout rules: values are little-endian, unpadded and untagged; a reader must know the layout.
// Integers take 1, 2 or 4 bytes, bool 1 byte (0 or 1), float 4 bytes (IEEE single).
//
// A buffer either owns its bytes or wraps external bytes (a received datagram, say); external
// bytes are read-only, are never freed and must outlive the buffer. The size is the high-water
// mark of writing: the amount of valid data. Readers never read beyond the size: a reader that
// finds fewer bytes than its width gives 0 (a block reader zeroes the caller's memory), moves the
// cursor to the size and marks the buffer failed. A write that cannot be made (read-only data,
// a buffer that cannot grow) is reported through raise, writes nothing and marks it failed too.

#include <cstdint>

namespace zq {

class CSerialBuffer {
public:
    CSerialBuffer();
    // Owned and empty, capacity bytes; the capacity is also the grow step.
    explicit CSerialBuffer(int32_t capacity);
    // Wraps length external bytes, read-only: size = capacity = length, grow step 0.
    CSerialBuffer(const void* data, int32_t length);
    virtual ~CSerialBuffer();

    CSerialBuffer(const CSerialBuffer&) = delete;
    CSerialBuffer& operator=(const CSerialBuffer&) = delete;

    // Frees owned data; every field 0 (empty and owned).
    void release();
    // Fresh owned block of capacity bytes with the cursor at n (at most the capacity) and size 0;
    // a restored buffer's content is then copied to the start by the caller.
    void resize(int32_t n, int32_t capacity, int32_t growStep);
    // Cursor to the start, size 0 (read-only data: reported, reset all the same).
    void clear();

    uint8_t* getData() { return m_data; }
    const uint8_t* getData() const { return m_data; }
    uint8_t* getCursor() { return m_data + m_cursor; }
    const uint8_t* getCursor() const { return m_data + m_cursor; }
    int32_t getPosition() const { return m_cursor; }
    int32_t getRemaining() const { return m_size - m_cursor; }
    int32_t getSize() const { return m_size; }
    int32_t getCapacity() const { return m_capacity; }
    int32_t getGrowStep() const { return m_growStep; }
    bool isExternal() const { return m_external; }

    // True when a read ran short or a write was refused since the last clear, resize or release.
    bool hasFailed() const { return m_failed; }

    bool seek(int32_t offset);
    void rewind() { m_cursor = 0; }
    void seekEnd();
    // Moves the cursor by n and raises the size to it; false (nothing moved) when the cursor
    // would leave 0 … capacity.
    bool skip(int32_t n);
    bool isValid() const { return m_cursor <= m_capacity; }
    bool canTake(int32_t n) const { return int64_t(m_cursor) + n <= m_capacity; }
    // Removes n bytes at offset; the bytes behind move down, the size shrinks by n and so does a
    // cursor behind the cut (a cursor inside it goes to offset).
    bool cut(int32_t offset, int32_t n);

    // Makes room for n more bytes at the cursor, growing as a writer would. False (reported) on
    // read-only data or when the buffer cannot grow.
    bool makeRoom(int32_t n);

    CSerialBuffer& writeLong(int32_t value);
    CSerialBuffer& writeULong(uint32_t value);
    CSerialBuffer& writeShort(int16_t value);
    CSerialBuffer& writeUShort(uint16_t value);
    CSerialBuffer& writeChar(int8_t value);
    CSerialBuffer& writeUChar(uint8_t value);
    CSerialBuffer& writeBool(bool value);
    CSerialBuffer& writeFloat(float value);
    CSerialBuffer& writeBlock(const void* data, int32_t length);
    // The characters of text without length or zero; at most 32,767 characters.
    CSerialBuffer& writeRawText(const char* text);

    int32_t readLong();
    uint32_t readULong();
    int16_t readShort();
    uint16_t readUShort();
    int8_t readChar();
    uint8_t readUChar();
    bool readBool();
    float readFloat();
    // Copies length bytes into data; false (data zeroed) when fewer remain.
    bool readBlock(void* data, int32_t length);
    // Fills buffer with as many bytes as the characters it already holds, without terminating it.
    bool readRawText(char* buffer);

protected:
    bool writeBytes(const void* bytes, int32_t n);
    bool readBytes(void* bytes, int32_t n);
    // Own copy of another buffer's bytes and state (used by the data stream's copies).
    void copyFrom(const CSerialBuffer& source, int32_t growStep);
    void markFailed() { m_failed = true; }
    // Sets the size (kept within 0 … capacity).
    void setSize(int32_t size) { m_size = size < 0 ? 0 : (size > m_capacity ? m_capacity : size); }

private:
    bool grow(int32_t n);
    void freeData();

    uint8_t* m_data = nullptr;
    int32_t m_cursor = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = 0;
    int32_t m_size = 0;
    bool m_external = false;
    bool m_failed = false;
};

// The same buffer under a class name of its own (the unit event handlers build them on the stack).
class CSB : public CSerialBuffer {
public:
    explicit CSB(int32_t capacity) : CSerialBuffer(capacity) {}
    CSB(const void* data, int32_t length) : CSerialBuffer(data, length) {}
    ~CSB() override;
};

}  // namespace zq
