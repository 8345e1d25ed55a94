#pragma once
// CChunkFile: the chunked container of the game's structured data files.
//
// File layout (32-bit little-endian integers; offsets are absolute, 0 means "none"):
//   0     4   magic "CCHK"
//   4     60  header of the first top-level chunk (when there is any)
//   …         further headers and data, in the order they were appended
// Chunk header (60 bytes):
//   0  own offset     4  first child     8  next sibling    12 previous sibling
//   16 parent         20 data size       24 data offset (the writer puts own offset + 60)
//   28 name: 32 bytes, zero-terminated, at most 31 characters, compared without ASCII case
// Every new chunk (header, then its data) is appended at the end of the file, so data can be
// appended only to the chunk that ends the file.
//
// Open modes: 1 read, 2 read and write in place, 3 create (written to a temporary file in the same
// folder that replaces the path on close), 4 read the whole file into memory.
//
// Operations report failure by their result and keep a message in getError(); nothing is thrown.
// Offsets, sizes and links read from a file are checked against the file before they are used, and
// link chains are followed at most as many steps as the file can hold chunks.

#include "platform/files/files.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace zq {

// What a walk over a whole chunk file finds (CChunkFile::checkLayout).
enum class ChunkLayout {
    kWhole,    // every chunk and its data lie inside the file
    kCut,      // something lies or points past the end: the file was cut short
    kDamaged,  // a link leads to no header of its own, a size is negative, or the chunks loop
};

struct CChunkHeader {
    static constexpr int32_t kSize = 60;
    static constexpr int32_t kNameSize = 32;

    int32_t ownOffset = 0;
    int32_t firstChild = 0;
    int32_t next = 0;
    int32_t prev = 0;
    int32_t parent = 0;
    int32_t dataSize = 0;
    int32_t dataOffset = 0;
    char name[kNameSize] = {};

    void encode(uint8_t* out) const;
    static CChunkHeader decode(const uint8_t* in);
};

class CChunkFile {
public:
    static constexpr char kMagic[] = "CCHK";
    static constexpr int32_t kMagicSize = 4;
    static constexpr int32_t kHeaderSize = CChunkHeader::kSize;
    static constexpr int32_t kMaxNameLength = CChunkHeader::kNameSize - 1;
    static constexpr int32_t kErrorSize = 256;
    static constexpr size_t kMaxPathLength = 1023;

    static constexpr int16_t kModeClosed = -1;
    static constexpr int16_t kModeRead = 1;
    static constexpr int16_t kModeUpdate = 2;
    static constexpr int16_t kModeCreate = 3;
    static constexpr int16_t kModeMemory = 4;

    CChunkFile();
    virtual ~CChunkFile();
    CChunkFile(const CChunkFile&) = delete;
    CChunkFile& operator=(const CChunkFile&) = delete;

    bool open(const char* path, int16_t mode);
    // Mode 4 over bytes already in memory (a fuzzer's input, a save built in memory); the name
    // stands for the path in messages. False when the magic is missing.
    bool openImage(std::vector<uint8_t> image, const char* name);
    // Closes; a created file (mode 3) then replaces its path. False when that failed.
    bool close();
    // Closes a created file without replacing its path: the temporary file goes.
    void discard() { discardCreated(); }
    bool isOpen() const { return m_mode != kModeClosed; }
    int16_t getMode() const { return m_mode; }
    const char* getPath() const { return m_path.c_str(); }

    void setError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* getError() const { return m_error; }

    // Navigation.
    bool gotoChunkAtPos(int32_t offset);
    bool gotoChunk(const CChunkHeader& header);
    bool gotoSubChunk();
    bool gotoParentChunk();
    bool gotoNextChunk();
    bool gotoPrevChunk();
    bool gotoFirstChunk();
    bool gotoLastChunk();
    int32_t getChunkPos();
    bool isChunkValid() const { return m_valid; }
    const CChunkHeader& getHeader() const { return m_header; }
    void copyHeader(CChunkHeader& out) const { out = m_header; }
    void copyHeader(uint8_t* out) const { m_header.encode(out); }

    // Search; a failed search leaves the current chunk as it was.
    bool findNextChunk(const char* name);
    bool findChunk(const char* name);
    // From the first top-level chunk, one name per level. Stops at the first null name.
    bool findChunkPath(std::initializer_list<const char*> names);
    template <typename... Names>
    bool findChunkPath(const char* first, Names... rest)
    {
        return findChunkPath({first, rest...});
    }
    int16_t countChunks();
    int16_t countSubChunks();
    // Walks every chunk reachable from the first top-level one: each header and its data must lie
    // inside the file, each header must hold its own offset and its parent's, and no chunk may be
    // reached twice. Anything but kWhole leaves a message in getError() saying where. A file with
    // the magic alone is whole. The current chunk stays as it was.
    ChunkLayout checkLayout();

    // Data of the current chunk.
    int32_t getChunkDataSize();
    bool readChunkData(int32_t n, void* buffer);
    bool seekChunkData(int32_t offset);
    // n > 0: n bytes (bufferSize at least n). n = 0: up to and including a zero or the end of the
    // data, kept zero-terminated in bufferSize bytes (false when cut).
    bool readChunkString(int32_t n, char* buffer, int32_t bufferSize);
    bool writeChunkData(const void* buffer, int32_t n);

    bool readChunkLong(int32_t& value);
    bool readChunkULong(uint32_t& value);
    bool readChunkShort(int16_t& value);
    bool readChunkUShort(uint16_t& value);
    bool readChunkChar(int8_t& value);
    bool readChunkUChar(uint8_t& value);
    bool readChunkFloat(float& value);
    bool writeChunkLong(int32_t value);
    bool writeChunkULong(uint32_t value);
    bool writeChunkShort(int16_t value);
    bool writeChunkUShort(uint16_t value);
    bool writeChunkChar(int8_t value);
    bool writeChunkUChar(uint8_t value);
    bool writeChunkFloat(float value);
    // n bytes of the text (zero-padded past its end), or the text with its zero when n is 0.
    bool writeChunkText(const char* text, int32_t n);

    // Building.
    bool addChunk();
    bool addSubChunk();
    bool setChunkName(const char* name);
    bool addNamedChunk(const char* name);
    bool addNamedSubChunk(const char* name);
    bool writeChunkHeader();
    // Rebuilds the file without a chunk (the given one or the current one) and its sub-chunks,
    // then reopens it in mode 2 at the first chunk.
    bool deleteChunk(const CChunkHeader* header = nullptr);
    // Copies source to target without the chunks whose own offsets are listed (with their
    // sub-chunks). The target is replaced only when the whole copy succeeded.
    bool copyWithout(const char* source, const char* target, const std::vector<int32_t>& offsets);

    // Tests make writes fail: while a hook is installed each raw write asks it first, and a false
    // answer fails the write as a full disk would. Null removes it.
    using WriteFaultHook = bool (*)(const char* path, int64_t offset, int32_t bytes);
    static void setWriteFaultHook(WriteFaultHook hook);

protected:
    // Low-level access to the file or the memory image.
    bool readRaw(void* data, int32_t n);
    bool writeRaw(const void* data, int32_t n);
    bool seekRaw(int64_t position);
    int64_t tellRaw();
    bool skipRaw(int32_t n);
    int64_t rawLength();
    void savePosition();
    bool restorePosition();

private:
    bool hasFile() const { return m_file != nullptr; }
    bool requireOpen(const char* operation);
    bool readHeaderAt(int64_t offset);
    bool writeHeader(const CChunkHeader& header);
    bool gotoLink(int32_t offset, const char* operation);
    // Follows one link (prev or next) until it is 0; false on a damaged or looping chain.
    bool gotoEndOfChain(int32_t CChunkHeader::*link, const char* operation);
    // Most chunks the open file can hold: bounds every walk along links.
    int64_t maxChunks();
    // Siblings from the current chunk to the last one; -1 when the chain is damaged.
    int32_t countToLast();
    bool nameIs(const char* name) const;
    // One value of the current chunk's data in the byte order of the file.
    template <typename T>
    bool readChunkLE(T& value);
    template <typename T>
    bool writeChunkLE(T value);
    void discardCreated();

    CChunkHeader m_header;
    bool m_valid = false;
    bool m_inData = false;
    int16_t m_mode = kModeClosed;
    std::vector<uint8_t> m_image;
    int64_t m_imagePos = 0;
    char m_error[kErrorSize] = {};
    std::string m_path;
    int32_t m_savedPos = -1;
    FILE* m_file = nullptr;
    platform::ReplacingFile m_created;
    bool m_lastWasWrite = false;
};

// Opens a chunk file whole into memory (mode 4) for a reader that refuses damaged files: false
// with the problem in words when the file is missing, is no chunk file (then "not a <kind>") or
// its layout is cut short or damaged.
bool openWholeChunkFile(CChunkFile& file, const char* path, const char* kind, std::string& problem);

}  // namespace zq
