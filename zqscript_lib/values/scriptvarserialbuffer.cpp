// The serial buffer type: its value and saved form.

#include "zqscript_lib/values/scriptvarserialbuffer.h"

#include <cstring>
#include <vector>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scripthandles.h"

namespace zq {

// Gives scripts a byte buffer that is passed around as a handle number. The first read of the
// value registers this object under a handle, and the destructor removes that entry so a later
// lookup can't reach a dead object. Assignment looks up the other variable by its handle and makes
// a deep copy, so the two share no bytes afterwards. Saving writes the bytes before the cursor
// between two marks, and loading rebuilds a buffer from that record.
CScriptVarSerialbuffer::~CScriptVarSerialbuffer()
{
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptVarSerialbuffer::getValue()
{
    if (!handle)
        handle = scriptHandles().add(SHK_SERIALBUFFER, this);
    return static_cast<int32_t>(handle);
}

bool CScriptVarSerialbuffer::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVarSerialbuffer*>(scriptHandles().find(static_cast<uint32_t>(value), SHK_SERIALBUFFER));
    if (!other) {
        scriptRaise("tried to copy invalid serialbuffer from handle: 0x%08X", static_cast<uint32_t>(value));
        return false;
    }
    // Copying a buffer onto itself would still send its cursor back to the start, so nothing is
    // touched.
    if (other == this)
        return true;
    const CSerialBuffer* source = other->buffer.get();
    if (!source) {
        buffer.reset();
        return true;
    }
    auto copy = std::make_unique<CSerialBuffer>();
    copy->resize(0, source->getCapacity(), source->getGrowStep());
    if (source->getCapacity() > 0)
        memcpy(copy->getData(), source->getData(), static_cast<size_t>(source->getCapacity()));
    copy->skip(source->getSize());  // the high-water mark
    copy->rewind();
    buffer = std::move(copy);
    return true;
}

void CScriptVarSerialbuffer::alloc(int32_t n)
{
    buffer = std::make_unique<CSerialBuffer>();
    buffer->resize(0, n, n);
}

bool CScriptVarSerialbuffer::save(_datastream& stream)
{
    stream.writeText("vb");
    if (!buffer) {
        stream << int32_t(0);
    } else {
        // Only the bytes before the cursor are stored: with the cursor at 4 and a high-water mark
        // of 10, the record holds 10, 4 and four bytes.
        const int32_t length = buffer->getPosition();
        stream << buffer->getSize() << length << buffer->getGrowStep();
        stream << static_cast<uint8_t>(buffer->isExternal() ? 1 : 0);
        stream.writeBlock(buffer->getData(), length);
    }
    stream.writeText("/vb");
    return !stream.hasFailed();
}

namespace {

// True when the stream's next item is the given mark (a 16-bit length and the bytes); reads nothing.
bool nextIsMark(const _datastream& stream, const char* mark)
{
    // For "/vb" the next five bytes must be 3, 0 and the characters. An unwritten buffer continues
    // with a length of 0, so its first byte differs.
    const size_t length = strlen(mark);
    if (stream.getRemaining() < static_cast<int32_t>(length + 2))
        return false;
    const uint8_t* next = stream.getCursor();
    return next[0] == length && next[1] == 0 && memcmp(next + 2, mark, length) == 0;
}

}  // namespace

bool CScriptVarSerialbuffer::load(_datastream& stream)
{
    buffer.reset();
    if (!stream.checkMark("vb"))
        return false;
    int32_t highWater = 0;
    stream >> highWater;
    // A 0 is "no buffer" when the end mark follows; an allocated buffer with nothing written yet
    // also starts with a high-water mark of 0 and brings its other fields.
    if (highWater != 0 || !nextIsMark(stream, "/vb")) {
        int32_t length = 0;
        int32_t growStep = 0;
        uint8_t readOnly = 0;
        stream >> length >> growStep >> readOnly;
        // Must come before the vector is sized: a negative length would become a huge size_t.
        if (length < 0 || length > stream.getRemaining())
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!stream.readBlock(bytes.data(), length))
            return false;
        buffer = std::make_unique<CSerialBuffer>();
        const int32_t capacity = highWater > length ? highWater : length;
        buffer->resize(0, capacity, growStep);
        buffer->writeBlock(bytes.data(), length);
        // With a mark of 10 and a length of 4, skipping 6 raises the mark and the seek puts the
        // cursor back at 4.
        if (highWater > length && buffer->skip(highWater - length))
            buffer->seek(length);
    }
    return stream.checkMark("/vb");
}

}  // namespace zq
