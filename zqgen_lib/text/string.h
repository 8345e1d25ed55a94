#pragma once
// _string: the library's text class. An owned, growable, zero-terminated buffer of 8-bit
// characters with an optional cached length.
//
// A string may have no buffer at all: it then reads as empty for length, conversion and search,
// but compares unequal to an empty text (and equal to a null text).
//
// Capacity rules (integer division, grow step g, 64 by default):
//   storing a text of length L:   when capacity < L + 1 the buffer becomes g * ((L + 1) / g + 1)
//   appending a text of length L: when it does not fit, capacity += g * (L / g + 1)
//   reserving n, keeping the text: capacity = g * ((n + 1) / g + 1)
// The length is only cached when a constructor with an explicit grow step was used; otherwise it
// is counted on every call.

#include "zqgen_lib/text/texthelpers.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace zq {

class _string {
public:
    static constexpr int32_t kDefaultGrowStep = 64;
    // Longest result of format() and appendf(); longer results are cut.
    static constexpr int kMaxFormatLength = 65535;

    _string();
    _string(const char* text);
    _string(const char* text, int growStep);
    explicit _string(int growStep);
    _string(const _string& other);
    _string(_string&& other) noexcept;
    virtual ~_string();

    _string& operator=(const _string& other);
    _string& operator=(const char* text);

    // Release, assignment.
    void clear();
    void assign(const char* text);
    void set(const char* text);
    void assignN(int n, const char* text);
    void reserve(int n, bool keep);
    void grow(int n);
    bool fits(int n) const;
    void fillSpaces(int16_t n);
    void setCachedLength(int n);

    // Access and conversion.
    char* c_str() { return m_text; }
    const char* c_str() const { return m_text; }
    const char* text() const { return m_text ? m_text : ""; }
    bool hasText() const { return m_text != nullptr; }
    int length() const;
    int capacity() const { return m_capacity; }
    int growStep() const { return m_growStep; }
    bool keepsLength() const { return m_cachedLength >= 0; }
    char* at(int n);
    const char* at(int n) const;
    int32_t toInt() const;
    int32_t toLong() const;
    float toFloat() const;
    uint32_t hexValue() const;
    void toUpper();
    void toLower();
    int countSemicolons() const;
    char* findLastBackslash();
    const char* findLastBackslash() const;

    // Formatting (printf rules; the result is cut at kMaxFormatLength characters).
    _string& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    _string& appendf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    _string& formatV(const char* fmt, va_list args);
    _string& appendfV(const char* fmt, va_list args);
    _string& setInt(int value);
    _string& setFloat2(float value);

    // Editing.
    _string& append(const char* text);
    _string& append(const _string& other) { return append(other.c_str()); }
    _string& operator+=(const char* text) { return append(text); }
    _string& operator+=(const _string& other) { return append(other.c_str()); }
    void insert(int pos, const char* text);
    void remove(int count, int pos);
    void cutRight(int n);
    _string mid(int pos, int n) const;
    void trim(const char* set);
    void replaceChars(const char* set, char c);
    void translateQuoted(const char* setA, const char* setB);
    void removeChars(const char* set);
    void removeBlanksAroundEquals();
    void replace(const char* what, const char* with);
    void cutDotsOutsideBrackets();

    // Search and comparison.
    char* find(const char* what, bool caseSensitive);
    const char* find(const char* what, bool caseSensitive) const;
    bool equals(const char* text, bool exact) const;
    bool operator==(const char* text) const;
    bool operator==(const _string& other) const { return *this == other.c_str(); }
    char* findMatchingBracket(int16_t pos);
    const char* findMatchingBracket(int16_t pos) const;
    bool isInteger() const;
    bool isFloat() const;
    bool isHexNumber() const;
    bool isAlpha() const;
    bool isAlnum() const;
    bool isAlnumOrDash() const;
    bool isNameChars() const;
    bool hasContent() const;

    // Splitting into pieces; the array is emptied first. Answers the number of pieces.
    int16_t split(const char* separators, std::vector<_string>& pieces, bool dropEmpty) const;
    int16_t splitPath(std::vector<_string>& pieces) const;

protected:
    // Frees the buffer; the cached length becomes 0 when it is kept.
    void release();
    // Takes a fresh buffer of at least n + 1 bytes holding an empty text.
    void allocateFor(int n);
    // Makes room for a text of length len, by the storing rule (the old text is lost).
    void prepareStore(int len);
    bool ownsPointer(const char* p) const;
    void addToCachedLength(int n);

    char* m_text = nullptr;
    int32_t m_capacity = 0;
    int32_t m_growStep = kDefaultGrowStep;
    int32_t m_cachedLength = -1;  // -1: not kept
};

}  // namespace zq
