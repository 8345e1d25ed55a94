// CChunkFile: opening and closing chunk files, chunk headers, moving between chunks, the whole-file
// check, typed chunk data, adding, copying and deleting chunks.

#include "zqgen_lib/io/chunkfile.h"

#include "platform/files/path.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/text/texthelpers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

namespace zq {

namespace {

// Shared by all CChunkFile objects. writeRaw asks it before writing, and a false answer makes that
// write fail; null turns it off.
CChunkFile::WriteFaultHook g_writeFaultHook = nullptr;

// Memory mode also opens for plain reading, since open() loads the file into m_image and closes
// it. kModeCreate gets null here because open() handles it through m_created before asking for a
// mode string.
const char* fileModeOf(int16_t mode)
{
    switch (mode) {
    case CChunkFile::kModeRead:
    case CChunkFile::kModeMemory:
        return "rb";
    case CChunkFile::kModeUpdate:
        return "r+b";
    default:
        return nullptr;
    }
}

}  // namespace

// ---- header codec -----------------------------------------------------------------------------------

void CChunkHeader::encode(uint8_t* out) const
{
    // Seven little-endian 32-bit fields fill bytes 0 to 27 and the name starts at 28. decode()
    // reads the same positions, so the two have to change together.
    putLE32(out + 0, uint32_t(ownOffset));
    putLE32(out + 4, uint32_t(firstChild));
    putLE32(out + 8, uint32_t(next));
    putLE32(out + 12, uint32_t(prev));
    putLE32(out + 16, uint32_t(parent));
    putLE32(out + 20, uint32_t(dataSize));
    putLE32(out + 24, uint32_t(dataOffset));
    std::memcpy(out + 28, name, size_t(kNameSize));
}

CChunkHeader CChunkHeader::decode(const uint8_t* in)
{
    CChunkHeader h;
    h.ownOffset = int32_t(getLE32(in + 0));
    h.firstChild = int32_t(getLE32(in + 4));
    h.next = int32_t(getLE32(in + 8));
    h.prev = int32_t(getLE32(in + 12));
    h.parent = int32_t(getLE32(in + 16));
    h.dataSize = int32_t(getLE32(in + 20));
    h.dataOffset = int32_t(getLE32(in + 24));
    std::memcpy(h.name, in + 28, size_t(kNameSize));
    // A damaged file can fill the whole name field; the forced terminator lets the name be used as
    // a C string.
    h.name[kNameSize - 1] = 0;
    return h;
}

// ---- opening and closing ----------------------------------------------------------------------------

CChunkFile::CChunkFile() = default;

CChunkFile::~CChunkFile()
{
    // For a file opened with kModeCreate this commits it, so a creation that should be dropped has
    // to go through discardCreated() before the object is destroyed.
    close();
}

void CChunkFile::setError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Longer messages are cut to the size of m_error and stay terminated.
    vsnprintf(m_error, sizeof m_error, format, args);
    va_end(args);
}

bool CChunkFile::open(const char* path, int16_t mode)
{
    // Whatever was open is closed before the arguments are checked, so a call with a bad mode
    // still ends the previous file.
    close();
    if (!path || mode < kModeRead || mode > kModeMemory)
        return false;
    std::string name = path;
    if (name.size() > kMaxPathLength)
        name.resize(kMaxPathLength);

    if (mode == kModeCreate) {
        m_file = m_created.create(name);
        if (!m_file)
            return false;
        m_mode = mode;
        m_path = name;
        // Marks the new stream as already writing, so the first writeRaw skips the reposition. No
        // chunk is current yet, and addChunk() relies on that to start the first list.
        m_lastWasWrite = true;
        if (!writeRaw(kMagic, kMagicSize)) {
            discardCreated();
            return false;
        }
        return true;
    }

    m_file = platform::openFile(name, fileModeOf(mode));
    if (!m_file)
        return false;
    m_path = name;
    char magic[kMagicSize] = {};
    // m_mode is still kModeClosed during this check, so the close() on failure takes the plain
    // fclose branch. close() leaves m_error alone, which keeps the message available to the
    // caller.
    if (fread(magic, 1, size_t(kMagicSize), m_file) != size_t(kMagicSize) ||
        std::memcmp(magic, kMagic, size_t(kMagicSize)) != 0) {
        setError("CChunkFile::open: file: '%s': header invalid, closing file...", name.c_str());
        close();
        return false;
    }
    if (mode == kModeMemory) {
        const int64_t length = platform::openFileSize(m_file);
        bool read = length >= kMagicSize && uint64_t(length) <= m_image.max_size();
        if (read) {
            m_image.resize(size_t(length));
            // The magic has already been consumed from the stream and found equal to kMagic, so it
            // is put back from the constant and reading continues behind it. Image positions
            // therefore equal file offsets.
            std::memcpy(m_image.data(), kMagic, size_t(kMagicSize));
            const size_t rest = size_t(length - kMagicSize);
            read = fread(m_image.data() + kMagicSize, 1, rest, m_file) == rest;
        }
        fclose(m_file);
        m_file = nullptr;
        if (!read) {
            close();
            return false;
        }
        m_imagePos = kMagicSize;
    }
    m_mode = mode;
    // The result is ignored on purpose of the format: a file holding nothing but the magic opens
    // successfully with no current chunk.
    readHeaderAt(kMagicSize);
    return true;
}

bool CChunkFile::openImage(std::vector<uint8_t> image, const char* name)
{
    close();
    m_path = name ? name : "";
    if (image.size() < size_t(kMagicSize) || std::memcmp(image.data(), kMagic, size_t(kMagicSize)) != 0) {
        setError("CChunkFile::open: file: '%s': header invalid, closing file...", m_path.c_str());
        return false;
    }
    // The caller's bytes are moved in only after the magic matched; from here the image behaves
    // like a file opened with kModeMemory.
    m_image = std::move(image);
    m_imagePos = kMagicSize;
    m_mode = kModeMemory;
    readHeaderAt(kMagicSize);
    return true;
}

void CChunkFile::setWriteFaultHook(WriteFaultHook hook)
{
    g_writeFaultHook = hook;
}

bool CChunkFile::close()
{
    bool ok = true;
    // A created file is finished through m_created, any other through fclose. Either can report
    // failure, so the return value matters after writing.
    if (m_file && m_mode == kModeCreate) {
        ok = m_created.commit();
        if (!ok)
            setError("CChunkFile::close; file: '%s': cannot be written...", m_path.c_str());
    } else if (m_file) {
        ok = fclose(m_file) == 0;
    }
    m_file = nullptr;
    m_image.clear();
    m_image.shrink_to_fit();
    m_imagePos = 0;
    // The object is back in its closed state and can be opened again. m_path and m_error keep
    // their values, so the last message can still be read.
    m_valid = false;
    m_inData = false;
    m_mode = kModeClosed;
    m_savedPos = -1;
    m_lastWasWrite = false;
    return ok;
}

void CChunkFile::discardCreated()
{
    m_created.discard();
    // With m_file null, the close() below neither commits nor calls fclose; it just resets the
    // remaining state.
    m_file = nullptr;
    close();
}

// ---- raw access -------------------------------------------------------------------------------------

bool CChunkFile::readRaw(void* data, int32_t n)
{
    if (n < 0)
        return false;
    if (m_mode == kModeMemory) {
        // The sum is formed in 64 bits, so a large n cannot wrap around the size test. A refused
        // read leaves m_imagePos where it was.
        if (m_imagePos < 0 || m_imagePos + n > int64_t(m_image.size()))
            return false;
        if (n > 0)
            std::memcpy(data, m_image.data() + m_imagePos, size_t(n));
        m_imagePos += n;
        return true;
    }
    if (!m_file)
        return false;
    if (m_lastWasWrite) {
        // Between a write and a read the stream must be repositioned.
        fseeko(m_file, ftello(m_file), SEEK_SET);
        m_lastWasWrite = false;
    }
    return fread(data, 1, size_t(n), m_file) == size_t(n);
}

bool CChunkFile::writeRaw(const void* data, int32_t n)
{
    if (!m_file || n < 0)
        return false;
    // A stream open for update has to be repositioned when it changes from reading to writing;
    // seeking to the current place does that without moving.
    if (!m_lastWasWrite) {
        fseeko(m_file, ftello(m_file), SEEK_SET);
        m_lastWasWrite = true;
    }
    // The hook sees the path, the file position and the byte count before anything is written.
    if (g_writeFaultHook && !g_writeFaultHook(m_path.c_str(), int64_t(ftello(m_file)), n))
        return false;
    return fwrite(data, 1, size_t(n), m_file) == size_t(n);
}

bool CChunkFile::seekRaw(int64_t position)
{
    if (position < 0)
        return false;
    if (m_mode == kModeMemory) {
        // The position just past the last byte is allowed, so a reader may stand at the end. A
        // real file also accepts seeks beyond it, where a later read fails.
        if (position > int64_t(m_image.size()))
            return false;
        m_imagePos = position;
        return true;
    }
    return m_file && fseeko(m_file, off_t(position), SEEK_SET) == 0;
}

int64_t CChunkFile::tellRaw()
{
    if (m_mode == kModeMemory)
        return m_imagePos;
    return m_file ? int64_t(ftello(m_file)) : -1;
}

bool CChunkFile::skipRaw(int32_t n)
{
    const int64_t pos = tellRaw();
    // n may be negative to step back; seekRaw refuses a result below 0.
    return pos >= 0 && seekRaw(pos + n);
}

int64_t CChunkFile::rawLength()
{
    if (m_mode == kModeMemory)
        return int64_t(m_image.size());
    if (!m_file)
        return -1;
    // Bytes still in the stream's buffer would be missing from the size, and addChunk and
    // writeChunkData use this length to find the end of the file.
    fflush(m_file);
    const int64_t size = platform::openFileSize(m_file);
    if (size >= 0)
        return size;
    // Fallback when the size query fails: measure by seeking to the end, then return to the old
    // position.
    const off_t pos = ftello(m_file);
    if (fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(m_file);
    fseeko(m_file, pos, SEEK_SET);
    return end;
}

void CChunkFile::savePosition()
{
    const int64_t pos = tellRaw();
    // A position beyond the int32 range is kept as -1, which makes the matching restorePosition()
    // return false.
    m_savedPos = (pos < 0 || pos > std::numeric_limits<int32_t>::max()) ? -1 : int32_t(pos);
}

bool CChunkFile::restorePosition()
{
    if (m_savedPos < 0)
        return false;
    const bool ok = seekRaw(m_savedPos);
    // A saved position is good for one restore; a second call without a new savePosition() fails.
    m_savedPos = -1;
    return ok;
}

int64_t CChunkFile::maxChunks()
{
    const int64_t length = rawLength();
    // Each header takes kHeaderSize bytes, so a file cannot hold more separate chunks than this.
    // The walks along links use it as a step limit, so links that form a loop end in a failure
    // rather than an endless walk.
    return length < 0 ? 0 : length / kHeaderSize + 1;
}

// ---- headers ------------------------------------------------------------------------------------------

bool CChunkFile::requireOpen(const char* operation)
{
    if (isOpen())
        return true;
    setError("CChunkFile::%s; no file...", operation);
    return false;
}

bool CChunkFile::readHeaderAt(int64_t offset)
{
    // Moving to another header ends any pending in-place overwrite that seekChunkData prepared.
    m_inData = false;
    uint8_t bytes[kHeaderSize];
    // Offset 0 holds the magic: no header can start before the first chunk.
    if (offset < kMagicSize || !seekRaw(offset) || !readRaw(bytes, kHeaderSize)) {
        // The chunk becomes invalid while m_header keeps its old fields. Callers that want to go
        // back therefore note the start offset before they move.
        m_valid = false;
        return false;
    }
    m_header = CChunkHeader::decode(bytes);
    // The position now stands right after the header, which is where addChunk and addSubChunk
    // place the data, so reading can start without a seek.
    m_valid = true;
    return true;
}

bool CChunkFile::writeHeader(const CChunkHeader& header)
{
    uint8_t bytes[kHeaderSize];
    header.encode(bytes);
    return seekRaw(header.ownOffset) && writeRaw(bytes, kHeaderSize);
}

bool CChunkFile::writeChunkHeader()
{
    if (!hasFile() || !m_valid)
        return false;
    // Rewriting the header moves the file position, so it is put back afterwards for the caller.
    const int64_t pos = tellRaw();
    const bool ok = writeHeader(m_header);
    seekRaw(pos);
    return ok;
}

// ---- navigation ----------------------------------------------------------------------------------------

bool CChunkFile::gotoChunkAtPos(int32_t offset)
{
    if (!requireOpen("gotoChunkAtPos"))
        return false;
    return readHeaderAt(offset);
}

bool CChunkFile::gotoChunk(const CChunkHeader& header)
{
    const int32_t offset = header.ownOffset;
    return gotoChunkAtPos(offset);
}

bool CChunkFile::gotoLink(int32_t offset, const char* operation)
{
    // A link of 0 means there is no such chunk: the call fails and the current chunk stays. A
    // nonzero link that cannot be read fails too, but leaves no valid chunk.
    if (!requireOpen(operation) || !m_valid || offset == 0)
        return false;
    return readHeaderAt(offset);
}

bool CChunkFile::gotoSubChunk()
{
    return gotoLink(m_valid ? m_header.firstChild : 0, "gotoSubChunk");
}

bool CChunkFile::gotoParentChunk()
{
    return gotoLink(m_valid ? m_header.parent : 0, "gotoParentChunk");
}

bool CChunkFile::gotoNextChunk()
{
    return gotoLink(m_valid ? m_header.next : 0, "gotoNextChunk");
}

bool CChunkFile::gotoPrevChunk()
{
    return gotoLink(m_valid ? m_header.prev : 0, "gotoPrevChunk");
}

bool CChunkFile::gotoEndOfChain(int32_t CChunkHeader::*link, const char* operation)
{
    if (!requireOpen(operation) || !m_valid)
        return false;
    // Follows one link, prev or next, until it is 0. The link is read afresh from m_header after
    // each move. If the step limit runs out or a header cannot be read, the walk stops where it is
    // and does not return to the start.
    for (int64_t steps = maxChunks(); m_header.*link != 0; --steps) {
        if (steps <= 0 || !gotoLink(m_header.*link, operation))
            return false;
    }
    return true;
}

bool CChunkFile::gotoFirstChunk()
{
    return gotoEndOfChain(&CChunkHeader::prev, "gotoFirstChunk");
}

bool CChunkFile::gotoLastChunk()
{
    return gotoEndOfChain(&CChunkHeader::next, "gotoLastChunk");
}

int32_t CChunkFile::getChunkPos()
{
    if (!requireOpen("getChunkPos"))
        return -1;
    return m_valid ? m_header.ownOffset : -1;
}

// ---- search --------------------------------------------------------------------------------------------

bool CChunkFile::nameIs(const char* name) const
{
    return m_valid && equalsNoCase(m_header.name, name);
}

bool CChunkFile::findNextChunk(const char* name)
{
    if (!requireOpen("findNextChunk"))
        return false;
    if (!m_valid) {
        setError("CChunkFile::findNextChunk; chunk invalid...");
        return false;
    }
    if (!name)
        return false;
    const int32_t start = m_header.ownOffset;
    // The search begins with the sibling after the current chunk; the current one is not compared.
    // findChunk depends on this and tests the first chunk itself.
    for (int64_t steps = maxChunks(); steps > 0 && gotoNextChunk(); --steps) {
        if (nameIs(name))
            return true;
    }
    // A failed search goes back to the starting chunk, also when a broken link had made the
    // current chunk invalid.
    if (isOpen())
        readHeaderAt(start);
    return false;
}

bool CChunkFile::findChunk(const char* name)
{
    if (!name)
        return false;
    const bool wasValid = m_valid;
    const int32_t start = m_header.ownOffset;
    // The whole sibling list is searched, whichever of its chunks is current, so the walk first
    // goes back along the prev links.
    if (!gotoFirstChunk()) {
        if (wasValid && isOpen())
            readHeaderAt(start);
        return false;
    }
    if (nameIs(name) || findNextChunk(name))
        return true;
    if (isOpen())
        readHeaderAt(start);
    return false;
}

bool CChunkFile::findChunkPath(std::initializer_list<const char*> names)
{
    if (!requireOpen("gotoChunkAtPos"))
        return false;
    const bool wasValid = m_valid;
    const int32_t start = m_header.ownOffset;
    // The path starts at the first chunk of the file, regardless of the current one.
    bool ok = readHeaderAt(kMagicSize);
    bool first = true;
    for (const char* name : names) {
        if (!ok || !name)
            break;
        // The first name is looked up among the top-level chunks, each later one among the
        // sub-chunks of the chunk found before it. For two names, the first is found at the top
        // level, then gotoSubChunk() enters its children and the second is searched there.
        if (!first)
            ok = gotoSubChunk();
        ok = ok && findChunk(name);
        first = false;
    }
    // An empty list of names leaves first true and counts as not found.
    ok = ok && !first;
    // On failure the earlier chunk becomes current again; if there was none, the object goes back
    // to having no valid chunk.
    if (!ok) {
        if (wasValid && isOpen())
            readHeaderAt(start);
        else
            m_valid = false;
    }
    return ok;
}

int16_t CChunkFile::countChunks()
{
    if (!m_valid)
        return -1;
    const int32_t start = m_header.ownOffset;
    int32_t count = -1;
    if (gotoFirstChunk())
        count = countToLast();
    if (isOpen())
        readHeaderAt(start);
    // Larger counts are held at 32767, while -1 for a broken or looping list passes through.
    return int16_t(std::min<int32_t>(count, std::numeric_limits<int16_t>::max()));
}

int16_t CChunkFile::countSubChunks()
{
    if (!m_valid || m_header.firstChild == 0)
        return 0;
    const int32_t start = m_header.ownOffset;
    int32_t count = 0;
    if (gotoSubChunk())
        count = countToLast();
    if (isOpen())
        readHeaderAt(start);
    // Unlike countChunks, a list that cannot be followed gives 0 here, so the result does not tell
    // it apart from having no sub-chunks.
    return int16_t(std::clamp<int32_t>(count, 0, std::numeric_limits<int16_t>::max()));
}

int32_t CChunkFile::countToLast()
{
    // Starts at 1 for the chunk the caller is standing on, which has to be the first of its list
    // for a full count.
    int32_t count = 1;
    for (int64_t steps = maxChunks(); gotoNextChunk(); --steps) {
        if (steps <= 0)
            return -1;  // more siblings than the file can hold: the links loop
        ++count;
    }
    // gotoNextChunk() fails both at the end of the list and on an unreadable header. In the second
    // case the chunk is no longer valid, which turns the count into -1.
    return m_valid ? count : -1;
}

// ---- the whole-file check --------------------------------------------------------------------------------

namespace {

// A chunk name fit for a message: printable characters only.
std::string shownName(const char* name)
{
    std::string text(name, strnlen(name, size_t(CChunkHeader::kNameSize)));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    }
    return text;
}

}  // namespace

ChunkLayout CChunkFile::checkLayout()
{
    if (!requireOpen("checkLayout"))
        return ChunkLayout::kDamaged;
    // The walk below reuses m_header through readHeaderAt, so the current chunk, the overwrite
    // flag and the position are noted here and put back at the end.
    const CChunkHeader current = m_header;
    const bool wasValid = m_valid;
    const bool wasInData = m_inData;
    const int64_t position = tellRaw();
    const int64_t length = rawLength();

    // A chunk to visit: its offset, the parent it must name, the chunk whose link led there and the
    // chunk it must name as the one before it (0 for the first of its list: going back to the first
    // chunk follows these links, so they must not lead out of the chunks checked here).
    struct Link {
        int32_t offset;
        int32_t parent;
        int32_t from;
        int32_t prev;
    };
    // An explicit stack instead of recursion, so deep nesting does not use up the thread's stack.
    // Together with seen, which admits an offset once, it guarantees that the walk ends even when
    // links loop.
    std::vector<Link> pending;
    if (length > kMagicSize)
        pending.push_back({kMagicSize, 0, 0, 0});
    std::unordered_set<int32_t> seen;
    ChunkLayout result = ChunkLayout::kWhole;
    while (!pending.empty() && result == ChunkLayout::kWhole) {
        const Link link = pending.back();
        pending.pop_back();
        if (link.offset < kMagicSize) {
            setError("the chunk at byte %d links to byte %d, before the first chunk", link.from, link.offset);
            result = ChunkLayout::kDamaged;
        } else if (int64_t(link.offset) + kHeaderSize > length) {
            // Both cases count as cut rather than damaged, because a truncated file leaves intact
            // links pointing at or past its new end. The first message is for a header that begins
            // inside the file but does not fit.
            if (link.offset < length)
                setError("the file ends at byte %lld, inside the chunk header at byte %d", (long long)length,
                         link.offset);
            else
                setError("the chunk at byte %d links to byte %d, past the end of the file at byte %lld", link.from,
                         link.offset, (long long)length);
            result = ChunkLayout::kCut;
        } else if (!seen.insert(link.offset).second) {
            setError("the chunk at byte %d is reached twice: the links loop", link.offset);
            result = ChunkLayout::kDamaged;
        } else if (!readHeaderAt(link.offset)) {
            setError("the chunk header at byte %d cannot be read", link.offset);
            result = ChunkLayout::kDamaged;
        } else {
            const CChunkHeader& h = m_header;
            const std::string name = shownName(h.name);
            // Widened before adding, since two large int32 values could overflow and make the end
            // look small.
            const int64_t dataEnd = int64_t(h.dataOffset) + h.dataSize;
            if (h.ownOffset != link.offset) {
                setError("the chunk header at byte %d names byte %d as its own", link.offset, h.ownOffset);
                result = ChunkLayout::kDamaged;
            } else if (h.parent != link.parent) {
                setError("chunk '%s' at byte %d names byte %d as its parent, not %d", name.c_str(), link.offset,
                         h.parent, link.parent);
                result = ChunkLayout::kDamaged;
            } else if (h.prev != link.prev) {
                setError("chunk '%s' at byte %d names byte %d as the chunk before it, not %d", name.c_str(),
                         link.offset, h.prev, link.prev);
                result = ChunkLayout::kDamaged;
            } else if (h.dataSize < 0 || (h.dataSize > 0 && h.dataOffset < kMagicSize)) {
                setError("chunk '%s' at byte %d has its data at byte %d with size %d", name.c_str(), link.offset,
                         h.dataOffset, h.dataSize);
                result = ChunkLayout::kDamaged;
            } else if (h.dataSize > 0 && dataEnd > length) {
                setError("the file ends at byte %lld, inside the data of chunk '%s' at byte %d (it needs %lld bytes)",
                         (long long)length, name.c_str(), link.offset, (long long)dataEnd);
                result = ChunkLayout::kCut;
            } else {
                // The sibling is pushed first, so the sub-chunk is popped first and the walk goes
                // depth first. A sibling has to name the same parent and this chunk as its prev; a
                // first sub-chunk has to name this chunk as its parent and 0 as its prev.
                if (h.next != 0)
                    pending.push_back({h.next, h.parent, link.offset, link.offset});
                if (h.firstChild != 0)
                    pending.push_back({h.firstChild, link.offset, link.offset, 0});
            }
        }
    }
    m_header = current;
    m_valid = wasValid;
    m_inData = wasInData;
    if (position >= 0)
        seekRaw(position);
    return result;
}

bool openWholeChunkFile(CChunkFile& file, const char* path, const char* kind, std::string& problem)
{
    if (file.open(path, CChunkFile::kModeMemory)) {
        // The file is already in memory, so the check reads the same bytes that the caller will
        // use afterwards.
        const ChunkLayout layout = file.checkLayout();
        if (layout == ChunkLayout::kWhole)
            return true;
        problem = std::string(layout == ChunkLayout::kCut ? "truncated: " : "damaged: ") + file.getError();
        file.close();
        return false;
    }
    platform::FileInfo info;
    // From here on the open has failed, and the file is looked at again just to word the problem,
    // starting with paths that do not exist or are directories.
    if (!path || !platform::getFileInfo(platform::resolvePath(path), info) || info.isDirectory) {
        problem = "missing";
        return false;
    }
    // Shorter than the magic and a beginning of it: a chunk file cut inside its first bytes.
    std::string start(size_t(CChunkFile::kMagicSize), '\0');
    if (FILE* raw = platform::openFile(path, "rb")) {
        // Shrunk to the bytes actually read, so the comparison below covers no more than the file
        // supplied.
        start.resize(std::fread(start.data(), 1, start.size(), raw));
        std::fclose(raw);
    } else {
        problem = "cannot be read";
        return false;
    }
    if (info.size == 0)
        problem = "empty";
    else if (info.size < CChunkFile::kMagicSize && std::memcmp(start.data(), CChunkFile::kMagic, start.size()) == 0)
        problem = "truncated: only " + std::to_string(info.size) + " bytes";
    else
        problem = std::string(kind[0] && std::strchr("aeiou", kind[0]) ? "not an " : "not a ") + kind +
                  " (it does not begin as a chunk file)";
    return false;
}

// ---- data ----------------------------------------------------------------------------------------------

int32_t CChunkFile::getChunkDataSize()
{
    if (!requireOpen("getChunkDataSize"))
        return -1;
    if (!m_valid) {
        setError("CChunkFile::getChunkDataSize; chunk invalid...");
        return -1;
    }
    return m_header.dataSize;
}

bool CChunkFile::readChunkData(int32_t n, void* buffer)
{
    if (!requireOpen("readChunkData"))
        return false;
    if (!m_valid) {
        setError("CChunkFile::readChunkData; chunk invalid...");
        return false;
    }
    // Reading cancels the overwrite mode set by seekChunkData, so a following writeChunkData
    // appends unless another seek comes first.
    m_inData = false;
    const int64_t pos = tellRaw();
    const int64_t start = m_header.dataOffset;
    const int64_t end = start + m_header.dataSize;
    // The read starts at the current position and has to lie wholly inside the chunk's data. With
    // data at 100 and size 8, reading 4 bytes at 104 passes, while 4 bytes at 106 would end at
    // 110, past 108, and is refused.
    if (n < 0 || !buffer || pos < start || pos + n > end || !readRaw(buffer, n)) {
        // A failed read puts the position back, so the caller can try again from the same place.
        if (pos >= 0)
            seekRaw(pos);
        setError("CChunkFile::readChunkData; file-ptr invalid...");
        return false;
    }
    return true;
}

bool CChunkFile::seekChunkData(int32_t offset)
{
    if (!requireOpen("seekChunkData"))
        return false;
    if (!m_valid) {
        setError("CChunkFile::seekChunkData; chunk invalid...");
        return false;
    }
    // The offset has to name an existing byte: size 8 accepts 0 to 7. An empty chunk therefore
    // accepts none, not even 0.
    if (offset < 0 || offset >= m_header.dataSize || !seekRaw(int64_t(m_header.dataOffset) + offset)) {
        setError("CChunkFile::seekChunkData; chunk size: %d, ofs: %d...", m_header.dataSize, offset);
        return false;
    }
    // Makes the next writeChunkData overwrite at this place instead of appending. It lasts for one
    // write, so consecutive overwrites each need their own seek.
    m_inData = true;
    return true;
}

bool CChunkFile::readChunkString(int32_t n, char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return false;
    // A positive n reads a fixed field of exactly n bytes and adds no terminator; the text ends
    // where the stored bytes say so.
    if (n > 0)
        return n <= bufferSize && readChunkData(n, buffer);
    if (n < 0)
        return false;
    int32_t kept = 0;
    bool fits = true;
    char c = 0;
    while (true) {
        const int64_t pos = tellRaw();
        // With n equal to 0 the text ends at a zero byte or at the end of the data. Testing the
        // end first avoids the error message that a refused read would set.
        if (!m_valid || pos >= int64_t(m_header.dataOffset) + m_header.dataSize || !readChunkData(1, &c))
            break;
        if (c == 0)
            break;
        // Characters that do not fit are still consumed, so the position ends up after the whole
        // string. A 4-byte buffer and the stored text "abcdef" give "abc" and a false result.
        if (kept < bufferSize - 1)
            buffer[kept++] = c;
        else
            fits = false;
    }
    buffer[kept] = 0;
    return fits && m_valid;
}

bool CChunkFile::writeChunkData(const void* buffer, int32_t n)
{
    if (!hasFile()) {
        setError("CChunkFile::writeChunkData; no file...");
        return false;
    }
    if (!m_valid) {
        setError("CChunkFile::writeChunkData; chunk invalid...");
        return false;
    }
    if (n < 0 || (!buffer && n > 0))
        return false;
    // Computed in 64 bits so that the comparisons with positions and with the int32 limit below
    // cannot overflow.
    const int64_t dataEnd = int64_t(m_header.dataOffset) + m_header.dataSize;
    if (m_inData) {
        // Overwrite in place, never beyond the chunk's data.
        m_inData = false;
        // Here the position set by seekChunkData is used as it is, and the data size does not
        // change.
        const int64_t pos = tellRaw();
        if (pos < m_header.dataOffset || pos + n > dataEnd) {
            setError("CChunkFile::writeChunkData; file-ptr invalid...");
            return false;
        }
        return writeRaw(buffer, n);
    }
    // Appending: only the chunk that ends the file can grow without overwriting another chunk.
    if (dataEnd != rawLength()) {
        setError("CChunkFile::writeChunkData; chunk does not end the file...");
        return false;
    }
    // Offsets and sizes are stored as int32, so the data may not grow past that limit.
    if (dataEnd + n > std::numeric_limits<int32_t>::max())
        return false;
    if (!seekRaw(dataEnd) || !writeRaw(buffer, n))
        return false;
    // The size is raised after the bytes are written, so a failed write does not leave the header
    // claiming them. Then the stored header is updated to match.
    m_header.dataSize += n;
    const bool ok = writeChunkHeader();
    return seekRaw(dataEnd + n) && ok;
}

template <typename T>
bool CChunkFile::readChunkLE(T& value)
{
    // Zeroed first, so a read refused by the bounds check sets value to 0 rather than leaving it
    // undefined; the return value is what tells this apart from a stored 0.
    uint8_t bytes[sizeof(T)] = {};
    const bool ok = readChunkData(int32_t(sizeof(T)), bytes);
    value = fromLE<T>(bytes);
    return ok;
}

template <typename T>
bool CChunkFile::writeChunkLE(T value)
{
    uint8_t bytes[sizeof(T)];
    toLE(bytes, value);
    // Goes through writeChunkData, so the same rule applies as for raw bytes: overwrite after a
    // seek, otherwise append.
    return writeChunkData(bytes, int32_t(sizeof(T)));
}

bool CChunkFile::readChunkULong(uint32_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkLong(int32_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkUShort(uint16_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkShort(int16_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkUChar(uint8_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkChar(int8_t& value)
{
    return readChunkLE(value);
}

bool CChunkFile::readChunkFloat(float& value)
{
    return readChunkLE(value);
}

bool CChunkFile::writeChunkULong(uint32_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkLong(int32_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkUShort(uint16_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkShort(int16_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkUChar(uint8_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkChar(int8_t value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkFloat(float value)
{
    return writeChunkLE(value);
}

bool CChunkFile::writeChunkText(const char* text, int32_t n)
{
    const char* t = text ? text : "";
    const size_t length = std::strlen(t);
    // Without a field width the terminator is written too, which is what readChunkString looks for
    // when its n is 0.
    if (n <= 0)
        return writeChunkData(t, int32_t(length) + 1);
    std::vector<char> field(size_t(n), 0);
    // Shorter text is padded with zeros and longer text is cut. With n = 4, "ab" is followed by
    // two zeros, while "abcdef" is stored as "abcd" with no terminator.
    std::memcpy(field.data(), t, std::min(length, size_t(n)));
    return writeChunkData(field.data(), n);
}

// ---- building -------------------------------------------------------------------------------------------

bool CChunkFile::addChunk()
{
    if (!hasFile()) {
        setError("CChunkFile::addChunk; no file...");
        return false;
    }
    const int64_t length = rawLength();
    // Leaves room for the header, so that the data offset behind it still fits in an int32.
    if (length < kMagicSize || length > std::numeric_limits<int32_t>::max() - kHeaderSize)
        return false;
    const int32_t offset = int32_t(length);
    CChunkHeader fresh;
    // The new chunk is appended after the last sibling, even when the current chunk is in the
    // middle of the list. Without a valid current chunk it gets no links at all, which is how the
    // first chunk of a new file is made.
    if (m_valid) {
        if (!gotoLastChunk())
            return false;
        m_header.next = offset;
        if (!writeChunkHeader()) {
            // The header in memory already holds the new link, so it is read back from the file to
            // match what is stored there.
            readHeaderAt(m_header.ownOffset);
            return false;
        }
        fresh.prev = m_header.ownOffset;
        fresh.parent = m_header.parent;
    }
    fresh.ownOffset = offset;
    fresh.dataOffset = offset + kHeaderSize;
    m_inData = false;
    m_header = fresh;
    m_valid = true;
    // The new chunk ends the file and becomes current, with the position at its still empty data,
    // so writeChunkData can append to it directly.
    return writeHeader(fresh);
}

bool CChunkFile::addSubChunk()
{
    if (!hasFile()) {
        setError("CChunkFile::addSubChunk; no file...");
        return false;
    }
    if (!m_valid)
        return false;
    const int64_t length = rawLength();
    if (length < kMagicSize || length > std::numeric_limits<int32_t>::max() - kHeaderSize)
        return false;
    const int32_t offset = int32_t(length);
    CChunkHeader fresh;
    // Taken before the walk to the last sub-chunk below replaces m_header.
    fresh.parent = m_header.ownOffset;
    // An existing list is extended at its end through the last sub-chunk's next link; otherwise
    // the parent's firstChild is set and the new chunk has no prev.
    if (m_header.firstChild != 0) {
        if (!gotoSubChunk() || !gotoLastChunk())
            return false;
        m_header.next = offset;
        if (!writeChunkHeader()) {
            readHeaderAt(m_header.ownOffset);
            return false;
        }
        fresh.prev = m_header.ownOffset;
    } else {
        m_header.firstChild = offset;
        if (!writeChunkHeader()) {
            readHeaderAt(m_header.ownOffset);
            return false;
        }
    }
    fresh.ownOffset = offset;
    fresh.dataOffset = offset + kHeaderSize;
    m_inData = false;
    m_header = fresh;
    m_valid = true;
    return writeHeader(fresh);
}

bool CChunkFile::setChunkName(const char* name)
{
    if (!m_valid) {
        setError("CChunkFile::setChunkName; no valid current chunk...");
        return false;
    }
    // Zeroing the field first keeps the tail of a longer old name out of the file. Names are then
    // cut to kMaxNameLength.
    std::memset(m_header.name, 0, sizeof m_header.name);
    if (name)
        std::memcpy(m_header.name, name, strnlen(name, size_t(kMaxNameLength)));
    return writeChunkHeader();
}

bool CChunkFile::addNamedChunk(const char* name)
{
    return addChunk() && setChunkName(name);
}

bool CChunkFile::addNamedSubChunk(const char* name)
{
    return addSubChunk() && setChunkName(name);
}

// ---- rebuilding -----------------------------------------------------------------------------------------

namespace {

// Carried through one copy. It refers to the caller's list of excluded offsets, which has to
// outlive it.
struct CopyState {
    const std::vector<int32_t>& excluded;
    int64_t budget;  // chunks the source can hold: stops a walk around a damaged link cycle
    int64_t sourceLength;
    // The level of the target's current chunk, 0 for the top level. copyChunk compares it with the
    // source's depth to choose between climbing, adding a sibling and adding a sub-chunk.
    int32_t targetDepth = 0;
};

// Adds a copy of the source's current chunk (name and data) to the target at the given depth.
bool copyChunk(CChunkFile& source, CChunkFile& target, CopyState& state, const CChunkHeader& header,
               int32_t depth)
{
    // Climbs until the target is no deeper than the chunk to add. After a chunk at depth 2, one at
    // depth 1 takes one step up and then addChunk().
    while (state.targetDepth > depth) {
        if (!target.gotoParentChunk())
            return false;
        --state.targetDepth;
    }
    if (state.targetDepth == depth) {
        if (!target.addChunk())
            return false;
    } else {
        // The source walk goes down one level at a time, right after copying the parent, so the
        // target's current chunk is that parent here.
        if (!target.addSubChunk())
            return false;
        ++state.targetDepth;
    }
    if (!target.setChunkName(header.name))
        return false;
    const int32_t size = header.dataSize;
    // A size from a damaged header is refused before it is used to allocate memory.
    if (size < 0 || size > state.sourceLength)
        return false;
    // Has to return early, because seekChunkData refuses offset 0 in an empty chunk.
    if (size == 0)
        return true;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // The chunk just added ends the target file, which is the condition writeChunkData sets for
    // appending.
    return source.seekChunkData(0) && source.readChunkData(size, data.data()) &&
           target.writeChunkData(data.data(), size);
}

// Copies the source's current chunk, its siblings after it and all their sub-chunks, depth
// first. The walk keeps its own stack of open parents, so a damaged file that nests chunks
// thousands deep cannot exhaust the thread's stack.
bool copyTree(CChunkFile& source, CChunkFile& target, CopyState& state)
{
    std::vector<CChunkHeader> parents;  // the chunks whose sub-chunks are being copied
    for (;;) {
        if (--state.budget < 0)
            return false;
        const CChunkHeader header = source.getHeader();
        // Compares offsets in the source file. Going down happens just for copied chunks, so
        // leaving one out drops its sub-chunks as well.
        const bool skip = std::find(state.excluded.begin(), state.excluded.end(), header.ownOffset) !=
                          state.excluded.end();
        if (!skip) {
            if (!copyChunk(source, target, state, header, int32_t(parents.size())))
                return false;
            if (header.firstChild != 0) {
                if (!source.gotoSubChunk())
                    return false;
                parents.push_back(header);
                continue;
            }
        }
        // On to the next sibling; after the last one, back to the parent's next sibling.
        CChunkHeader current = header;
        // For a chunk A with one sub-chunk B, followed by C: after B the next link is 0, A is
        // popped and made current again, and its next link leads to C. An empty stack means the
        // top-level list is finished.
        while (current.next == 0) {
            if (parents.empty())
                return true;
            current = parents.back();
            parents.pop_back();
            if (!source.gotoChunkAtPos(current.ownOffset))
                return false;
        }
        if (!source.gotoNextChunk())
            return false;
    }
}

}  // namespace

bool CChunkFile::copyWithout(const char* source, const char* target, const std::vector<int32_t>& offsets)
{
    if (!source || !target)
        return false;
    CChunkFile from;
    if (!from.open(source, kModeRead)) {
        setError("%s", from.getError());
        return false;
    }
    CChunkFile to;
    if (!to.open(target, kModeCreate))
        return false;
    bool ok = true;
    if (from.isChunkValid()) {
        // The step budget and the length come from the source, so a damaged link cycle or an
        // oversized data field stops the copy.
        CopyState state{offsets, from.maxChunks(), from.rawLength()};
        ok = copyTree(from, to, state);
    } else if (from.rawLength() > kMagicSize) {
        ok = false;  // a first header that cannot be read
    }
    if (!ok) {
        // The target's message is preferred; the source's is used when the target reported
        // nothing.
        setError("%s", to.getError()[0] ? to.getError() : from.getError());
        to.discardCreated();
        return false;
    }
    // Closing is what commits the target, so its result decides whether the copy succeeded.
    return to.close();
}

bool CChunkFile::deleteChunk(const CChunkHeader* header)
{
    if (!hasFile()) {
        setError("CChunkFile::deleteChunk; no file...");
        return false;
    }
    if (!header && !m_valid)
        return false;
    const int32_t drop = header ? header->ownOffset : m_header.ownOffset;
    const std::string path = m_path;
    // Closed first so that pending writes are finished before copyWithout reads the file again by
    // its path.
    if (!close())
        return false;
    const bool copied = copyWithout(path.c_str(), path.c_str(), {drop});
    // The file is reopened even when the copy failed. The first chunk is then current, and offsets
    // noted earlier no longer hold after a successful delete, since the copy lays the remaining
    // chunks out anew.
    const bool reopened = open(path.c_str(), kModeUpdate);
    return copied && reopened;
}

}  // namespace zq
