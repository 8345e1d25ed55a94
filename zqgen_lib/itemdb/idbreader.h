#pragma once
// Reading the cells of the binary item file: a bounded little-endian reader over the file's
// bytes and CIdbCell::readCell, which builds one cell (with its sub-cells) from it.
//
// Every read checks the bytes that remain. The first failure (truncation, unknown type byte,
// over-long text, negative count, too deep nesting) stops the reader: later reads fail too, and
// what was wrong and the byte where it was found are kept for the report.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

class CIDbCell;
class CItemDb;

class CIdbReader {
public:
    CIdbReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool readU8(uint8_t& value);
    bool readI16(int16_t& value);
    bool readI32(int32_t& value);
    bool readFloat(float& value);
    // Reads a counted text (the count includes the zero) of at most `limit` bytes.
    bool readText(std::string& text, int32_t limit);
    bool skip(size_t n);

    size_t position() const { return m_position; }
    size_t remaining() const { return m_size - m_position; }
    bool failed() const { return m_failed; }
    // What was wrong ("unexpected end of the file", "bad class count 18" ...) and the byte where it
    // was found.
    const std::string& error() const { return m_error; }
    size_t errorAt() const { return m_errorAt; }

    // Stops the reader with what is wrong at byte `at` (only the first failure is kept).
    void fail(size_t at, const std::string& reason);

private:
    bool take(size_t n);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
    std::string m_error;
    size_t m_errorAt = 0;
};

class CIdbCell {
public:
    static constexpr int32_t kMaxNameLength = 1024;
    static constexpr int32_t kMaxTextLength = 16384;
    static constexpr int kMaxNesting = 64;

    // Reads one cell; null (and the reader failed) on a damaged cell. Parameter cells and
    // type-7 random cells get `database` as owner.
    static CIDbCell* readCell(CItemDb& database, CIdbReader& reader);

private:
    static CIDbCell* readCell(CItemDb& database, CIdbReader& reader, int depth);
};

}  // namespace zq
