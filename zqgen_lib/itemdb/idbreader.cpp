// The bounded reader of the binary item file and the building of cells from it.

#include "zqgen_lib/itemdb/idbreader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

// Turns the bytes of the item file into cells without reading past their end. The reads and skip
// go through take, which checks that n bytes are left but does not move the position; the caller
// then uses the bytes and advances. The first failure sticks, so a caller may chain several reads
// and test failed() once afterwards. readCell reads a type byte, then the contents that type calls
// for, and calls itself for the sub-cells of a list. The cell it returns belongs to the caller.
bool CIdbReader::take(size_t n)
{
    if (m_failed)
        return false;
    // Compared with the bytes left rather than as position + n, a sum that could wrap for a huge
    // n.
    if (n > remaining()) {
        fail(m_position, "unexpected end of the file");
        return false;
    }
    return true;
}

void CIdbReader::fail(size_t at, const std::string& reason)
{
    // Later failures merely follow from the first, so they must not overwrite its reason and
    // place.
    if (m_failed)
        return;
    m_failed = true;
    m_error = reason;
    m_errorAt = at;
}

bool CIdbReader::readU8(uint8_t& value)
{
    if (!take(1))
        return false;
    value = m_data[m_position++];
    return true;
}

bool CIdbReader::readI16(int16_t& value)
{
    if (!take(2))
        return false;
    value = static_cast<int16_t>(getLE16(m_data + m_position));
    m_position += 2;
    return true;
}

bool CIdbReader::readI32(int32_t& value)
{
    if (!take(4))
        return false;
    value = static_cast<int32_t>(getLE32(m_data + m_position));
    m_position += 4;
    return true;
}

bool CIdbReader::readFloat(float& value)
{
    int32_t raw = 0;
    if (!readI32(raw))
        return false;
    // The four bytes are the float's bit pattern and are copied, not converted: 0x3F800000 becomes
    // 1.0f.
    std::memcpy(&value, &raw, sizeof value);
    return true;
}

bool CIdbReader::readText(std::string& text, int32_t limit)
{
    const size_t start = m_position;
    int16_t length = 0;
    if (!readI16(length))
        return false;
    // The count is signed, so a negative one must be stopped before the casts to size_t below turn
    // it into a huge size.
    if (length < 0 || length > limit) {
        fail(start, "text length " + std::to_string(length) + " out of range 0 to " + std::to_string(limit));
        return false;
    }
    if (!take(static_cast<size_t>(length)))
        return false;
    // The count includes the terminating zero; the text ends at the first zero in any case.
    const char* chars = reinterpret_cast<const char*>(m_data + m_position);
    text.assign(chars, strnlen(chars, static_cast<size_t>(length)));
    // Moves by the full count even when a zero ended the text early: with count 6 and a zero as
    // third byte the text has 2 characters, yet the position moves 6.
    m_position += static_cast<size_t>(length);
    return true;
}

bool CIdbReader::skip(size_t n)
{
    if (!take(n))
        return false;
    m_position += n;
    return true;
}

CIDbCell* CIdbCell::readCell(CItemDb& database, CIdbReader& reader)
{
    return readCell(database, reader, 0);
}

namespace {

bool readCount(CIdbReader& reader, int16_t& count, size_t minBytesEach)
{
    const size_t start = reader.position();
    if (!reader.readI16(count))
        return false;
    if (count < 0) {
        reader.fail(start, "bad count " + std::to_string(count));
        return false;
    }
    // Rejects a count the remaining bytes cannot hold before memory is set aside for it: 100
    // choices of 4 bytes need 400, so the reader fails with 60 left.
    if (static_cast<size_t>(count) * minBytesEach > reader.remaining()) {
        reader.fail(start, "bad count " + std::to_string(count) + ": " + std::to_string(reader.remaining()) +
                               " bytes are left");
        return false;
    }
    return true;
}

}  // namespace

CIDbCell* CIdbCell::readCell(CItemDb& database, CIdbReader& reader, int depth)
{
    const size_t start = reader.position();
    uint8_t type = 0;
    if (!reader.readU8(type))
        return nullptr;

    switch (type) {
    case 0: {
        int32_t value = 0;
        return reader.readI32(value) ? new CIDbCellLong(value) : nullptr;
    }
    case 1: {
        float value = 0.0f;
        return reader.readFloat(value) ? new CIDbCellFloat(value) : nullptr;
    }
    case 2: {
        std::string text;
        if (!reader.readText(text, kMaxTextLength))
            return nullptr;
        auto cell = std::make_unique<CIDbCellString>();
        cell->setString(text.data(), text.size());
        return cell.release();
    }
    case 3: {
        // The limit bounds the recursion. The outermost cell has depth 0, so lists may stand at
        // depths 0 to 63, and a list at depth 63 may still hold plain cells.
        if (depth >= kMaxNesting) {
            reader.fail(start, "lists nested too deeply");
            return nullptr;
        }
        int16_t count = 0;
        // Even the smallest sub-cell takes one byte, its type.
        if (!readCount(reader, count, 1))
            return nullptr;
        auto cell = std::make_unique<CIDbCellMV>(count);
        for (int16_t i = 0; i < count; ++i) {
            CIDbCell* sub = readCell(database, reader, depth + 1);
            // On a failure the unique_ptr frees the list, which owns the sub-cells stored so far.
            if (reader.failed()) {
                delete sub;
                return nullptr;
            }
            cell->setCell(i, sub);
        }
        return cell.release();
    }
    case 4:
    case 5: {
        int16_t id = 0;
        float low = 0.0f;
        float high = 0.0f;
        if (!reader.readI16(id) || !reader.readFloat(low) || !reader.readFloat(high))
            return nullptr;
        if (type == 4)
            return new CIDbCellParameterLong(id, low, high, &database);
        return new CIDbCellParameterFloat(id, low, high, &database);
    }
    case 6:
    case 7: {
        int16_t count = 0;
        if (!readCount(reader, count, 4))
            return nullptr;
        std::vector<int32_t> choices(static_cast<size_t>(count));
        for (int32_t& choice : choices)
            reader.readI32(choice);
        if (reader.failed())
            return nullptr;
        return new CIDbCellRandom(std::move(choices), type == 7 ? &database : nullptr);
    }
    default: {
        // The byte as it stands in the file (0x80, not its sign extension 0xFFFFFF80).
        char text[64];
        std::snprintf(text, sizeof text, "unknown cell-type: 0x%02X", static_cast<unsigned>(static_cast<uint8_t>(type)));
        reader.fail(start, text);
        return nullptr;
    }
    }
}

}  // namespace zq
