#pragma once
// _file: a stdio file with the library's binary value encoding.
//
// Binary encodings (little-endian):
//   integers and floats  their 1, 2 or 4 bytes;
//   text, binary mode    16-bit count N = length + 1, then the characters and the zero (N bytes);
//   text, text mode      the characters alone;
//   serial buffer        32-bit count N = the buffer's cursor offset, then its first N bytes.
// Files opened with a mode ending in 't' are in text mode; reading them turns "\r\n" into "\n".
// Paths are game paths ('\' separators, any case).
//
// Readers never trust a count from the file: it is checked against what the file still holds and
// against the caller's buffer. Writers tell whether everything was written.

#include <cstdint>
#include <cstdio>
#include <memory>

namespace zq {

class CSerialBuffer;

class _file {
public:
    // Magic of compiled script files, checked with its terminating zero.
    static constexpr char kMagic[] = "zqzqccp";
    static constexpr int32_t kMagicLength = int32_t(sizeof kMagic);
    // Longest text the 16-bit count can carry (the count includes the zero).
    static constexpr int32_t kMaxTextLength = 65534;

    _file();
    virtual ~_file();
    _file(const _file&) = delete;
    _file& operator=(const _file&) = delete;

    // Closes any open file and opens name with the stdio mode ("rb", "wb", "at" …).
    bool open(const char* mode, const char* name);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    bool isTextMode() const { return m_textMode != 0; }

    bool readBlock(void* data, int32_t n);
    bool writeBlock(const void* data, int32_t n);

    bool readLong(int32_t& value);
    bool readULong(uint32_t& value);
    bool readShort(int16_t& value);
    bool readUShort(uint16_t& value);
    bool readChar(int8_t& value);
    bool readUChar(uint8_t& value);
    bool readFloat(float& value);
    bool writeLong(int32_t value);
    bool writeULong(uint32_t value);
    bool writeShort(int16_t value);
    bool writeUShort(uint16_t value);
    bool writeChar(int8_t value);
    bool writeUChar(uint8_t value);
    bool writeFloat(float value);

    // Each sets the error flag and answers false when the file does not hold the expected value.
    bool checkMagic();
    bool checkShort(int16_t value);
    bool checkLong(int32_t value);

    // Binary mode: the counted text with its zero; text mode: the characters. A text longer than
    // kMaxTextLength is written cut and gives false.
    bool writeText(const char* text);
    // The characters, and in binary mode the terminating zero (no count).
    bool writeRaw(const char* text);
    // Reads a counted text into buffer (bufferSize bytes, always zero-terminated). A text longer
    // than the buffer is cut (the file still moves past all of it) and gives false.
    bool readText(char* buffer, int32_t bufferSize);
    template <size_t N>
    bool readText(char (&buffer)[N])
    {
        return readText(buffer, int32_t(N));
    }
    // Replaces text with a new block holding the counted text read (null on failure).
    bool readTextAlloc(std::unique_ptr<char[]>& text);

    bool writeSerialBuffer(const CSerialBuffer& buffer);
    // Appends the stored bytes at the buffer's cursor; nothing is appended when the file holds
    // fewer bytes than its count.
    bool readSerialBuffer(CSerialBuffer& buffer);

    bool print(const char* text);
    // One line of at most n - 1 characters (with its line feed); its length, 0 at the end.
    int32_t readLine(int32_t n, char* buffer);
    // Reads n bytes, or the rest of the file from its start when n is 0, into a block the file
    // keeps until the next readAll or close. The block is always zero-terminated; getReadAllSize()
    // gives the bytes read. Null without a handle.
    char* readAll(int32_t n);
    int32_t getReadAllSize() const { return m_bufferSize; }

    bool seekFromStart(int32_t offset);
    bool seekFromCurrent(int32_t offset);
    bool seekFromEnd(int32_t offset);
    int32_t tell();
    bool isEof();
    bool hasError();
    void clearError();
    bool flush();

private:
    bool readValue(uint8_t* bytes, int32_t n);
    bool writeValue(const uint8_t* bytes, int32_t n);
    // One value in the byte order of the game's files.
    template <typename T>
    bool readLE(T& value);
    template <typename T>
    bool writeLE(T value);
    // Bytes between the position and the end of a binary file; -1 when unknown (text mode).
    int64_t remaining();

    FILE* m_handle = nullptr;
    int16_t m_error = 0;
    int16_t m_textMode = 0;
    std::unique_ptr<char[]> m_buffer;
    int32_t m_bufferSize = 0;
};

// The application's log file (process-wide).
_file& getLogFile();
void flushLogFile();
bool isLogFileOpen();

}  // namespace zq
