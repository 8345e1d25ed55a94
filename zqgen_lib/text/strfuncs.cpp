// CStrFuncs: the in-place edits of zero-terminated character arrays.

#include "zqgen_lib/text/strfuncs.h"

#include <cstddef>
#include <cstring>

namespace zq {

namespace {

// Edits character arrays in place, working on the bytes up to the terminating zero. The functions
// that can lengthen a text first check with terminatedLength() that it ends inside its array, and
// work out the final length before they write, so a refusal leaves the text as it was. Set lookups
// go through inSet(), which keeps the terminating zero from counting as a member. Only itoa()
// holds state between calls, a ring of buffers for each thread.
bool inSet(const char* set, char c)
{
    return c != '\0' && set && std::strchr(set, c) != nullptr;
}

// Length of text when it is terminated inside its array of size bytes, else -1.
ptrdiff_t terminatedLength(const char* text, size_t size)
{
    if (!text || size == 0)
        return -1;
    const size_t len = strnlen(text, size);
    return len < size ? ptrdiff_t(len) : -1;
}

bool hasRoomFor(const char* text, size_t size, size_t extra)
{
    // The comparison is strict because the zero needs a byte too: 3 characters in an array of 5
    // have room for 1 more, not for 2.
    const ptrdiff_t len = terminatedLength(text, size);
    return len >= 0 && size_t(len) + extra < size;
}

}  // namespace

CStrFuncs::~CStrFuncs() = default;

void CStrFuncs::deleteAt(int16_t count, int16_t pos, char* text)
{
    if (!text)
        return;
    int c = count;
    int p = pos;
    // Takes the part of the run that lies before the text out of the count: count 3 at pos -1
    // becomes count 2 at 0. The int copies keep this sum from overflowing 16 bits.
    if (p < 0) {
        c += p;
        p = 0;
    }
    const int len = int(std::strlen(text));
    if (c < 1 || p > len)
        return;
    if (p + c >= len) {
        text[p] = '\0';
        return;
    }
    std::memmove(text + p, text + p + c, size_t(len - p - c) + 1);
}

bool CStrFuncs::insertAt(int16_t pos, char* text, size_t size, const char* insert)
{
    if (!insert || pos < 0)
        return false;
    const ptrdiff_t len = terminatedLength(text, size);
    if (len < 0 || pos > len)
        return false;
    const size_t add = std::strlen(insert);
    if (size_t(len) + add >= size)
        return false;
    // The tail moves first, with its zero, to open the gap; memmove is needed because its old and
    // new places can overlap.
    std::memmove(text + pos + add, text + pos, size_t(len - pos) + 1);
    std::memmove(text + pos, insert, add);
    return true;
}

bool CStrFuncs::appendChar(char* text, size_t size, char c)
{
    if (!hasRoomFor(text, size, 1))
        return false;
    const size_t len = std::strlen(text);
    text[len] = c;
    text[len + 1] = '\0';
    return true;
}

bool CStrFuncs::prependZero(char* text, size_t size)
{
    return insertAt(0, text, size, "0");
}

bool CStrFuncs::replaceAll(char* text, size_t size, const char* search, const char* replacement)
{
    if (!search || !*search || terminatedLength(text, size) < 0)
        return false;
    if (!replacement)
        replacement = "";
    const size_t searchLen = std::strlen(search);
    const size_t replaceLen = std::strlen(replacement);

    // Work out the final length first, so that a result that does not fit changes nothing.
    size_t finalLen = std::strlen(text);
    for (const char* p = std::strstr(text, search); p; p = std::strstr(p + searchLen, search))
        finalLen = finalLen - searchLen + replaceLen;
    if (finalLen >= size)
        return false;

    size_t scan = 0;
    // Every hit changes the length in the same direction, so no text in between is longer than the
    // start or the checked result. Going on behind the replacement lets "a" become "aa" without
    // finding the new text again.
    while (const char* hit = std::strstr(text + scan, search)) {
        const size_t pos = size_t(hit - text);
        const size_t tail = std::strlen(hit + searchLen) + 1;
        std::memmove(text + pos + replaceLen, text + pos + searchLen, tail);
        std::memcpy(text + pos, replacement, replaceLen);
        scan = pos + replaceLen;
    }
    return true;
}

void CStrFuncs::trim(char* text)
{
    if (!text || !*text)
        return;
    static const char* const kBlanks = "\t\r\n ";
    size_t end = std::strlen(text);
    // The end goes first, so a text of blanks only is already empty when the start is looked at.
    while (end > 0 && inSet(kBlanks, text[end - 1]))
        --end;
    text[end] = '\0';
    size_t start = 0;
    while (start < end && inSet(kBlanks, text[start]))
        ++start;
    if (start > 0)
        std::memmove(text, text + start, end - start + 1);
}

void CStrFuncs::removeChars(char* text, const char* set)
{
    if (!text || !set)
        return;
    char* out = text;
    // out never passes p, so the kept characters can be written over the text that is being read.
    for (const char* p = text; *p; ++p) {
        if (!inSet(set, *p))
            *out++ = *p;
    }
    *out = '\0';
}

void CStrFuncs::filterChars(const char* set, char* text, char fill, bool keepSet)
{
    if (!text || !set)
        return;
    for (char* p = text; *p; ++p) {
        // With keepSet false a member of the set gives true != false and is filled; with keepSet
        // true a character outside it gives false != true.
        if (inSet(set, *p) != keepSet)
            *p = fill;
    }
}

void CStrFuncs::blankChars(const char* set, char* text)
{
    filterChars(set, text, ' ', false);
}

void CStrFuncs::replaceInQuotes(char* text, const char* set, char fill)
{
    if (!text || !set)
        return;
    bool inside = false;
    char previous = '\0';
    for (char* p = text; *p; ++p) {
        const char c = *p;
        // An unescaped quote only switches the state and is not filled, even when the set contains
        // it. The backslash test sees the original character, since previous is taken from c and
        // not from the filled text.
        if (c == '"' && previous != '\\')
            inside = !inside;
        else if (inside && inSet(set, c))
            *p = fill;
        previous = c;
    }
}

bool CStrFuncs::expandTabs(char* text, size_t size, int16_t width)
{
    if (width < 1 || terminatedLength(text, size) < 0)
        return false;
    size_t finalLen = 0;
    // finalLen doubles as the column in the expanded text. With width 4, "a\tb" counts 1, then 3
    // blanks up to 4, then 5.
    for (const char* p = text; *p; ++p)
        finalLen += *p == '\t' ? size_t(width) - finalLen % size_t(width) : 1;
    if (finalLen >= size)
        return false;

    size_t len = std::strlen(text);
    for (size_t i = 0; i < len; ++i) {
        if (text[i] != '\t')
            continue;
        const size_t blanks = size_t(width) - i % size_t(width);
        // The len - i bytes are the text behind the tab and its zero. In "a\tb" with width 4 the
        // "b" moves from 2 to 4, len grows from 3 to 5, and i ends at 3 so that the loop goes on
        // at 4.
        std::memmove(text + i + blanks, text + i + 1, len - i);
        std::memset(text + i, ' ', blanks);
        len += blanks - 1;
        i += blanks - 1;
    }
    return true;
}

// A token is counted at its first character, so "a,,b" has 2 and separators at either end add
// none.
int16_t CStrFuncs::countTokens(const char* text, char separator)
{
    if (!text)
        return 0;
    int count = 0;
    bool inToken = false;
    for (const char* p = text; *p; ++p) {
        const bool isSeparator = *p == separator;
        if (!isSeparator && !inToken)
            ++count;
        inToken = !isSeparator;
    }
    return count > INT16_MAX ? INT16_MAX : int16_t(count);
}

char* CStrFuncs::getToken(char* buffer, size_t size, const char* text, int16_t n, char separator,
                          bool mergeSeparators)
{
    if (!buffer || size == 0)
        return nullptr;
    // Emptied before the checks, so a call that finds no piece still leaves a terminated text.
    buffer[0] = '\0';
    if (!text || !*text || n < 0)
        return nullptr;

    const char* p = text;
    if (mergeSeparators) {
        while (*p == separator)
            ++p;
    }
    // Without merging, "a,,b" has the pieces "a", "" and "b"; with it, "a" and "b". In "a," piece
    // 1 would start at the zero and is refused.
    for (int piece = 0;; ++piece) {
        const char* start = p;
        while (*p && *p != separator)
            ++p;
        const bool endsAtSeparator = *p == separator;
        if (piece == n) {
            // A trailing empty piece does not exist.
            if (!endsAtSeparator && p == start)
                return nullptr;
            size_t len = size_t(p - start);
            if (len >= size)
                len = size - 1;
            std::memcpy(buffer, start, len);
            buffer[len] = '\0';
            return buffer;
        }
        if (!endsAtSeparator)
            return nullptr;
        ++p;
        if (mergeSeparators) {
            while (*p == separator)
                ++p;
        }
    }
}

int CStrFuncs::countLines(const char* text)
{
    int count = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\n')
            ++count;
    }
    return count;
}

int CStrFuncs::countLinesBetween(const char* first, const char* last)
{
    if (!first || !last)
        return 0;
    int count = 0;
    for (const char* p = first; p <= last && *p; ++p) {
        if (*p == '\n')
            ++count;
    }
    return count;
}

const char* CStrFuncs::itoa(int32_t value, int radix)
{
    // A result stays valid until the twentieth further call on the same thread, so several can be
    // used in one expression.
    thread_local char buffers[kItoaBuffers][kItoaBufferSize];
    thread_local int nextBuffer = 0;
    char* out = buffers[nextBuffer];
    nextBuffer = (nextBuffer + 1) % kItoaBuffers;

    out[0] = '\0';
    if (radix < 2 || radix > 36)
        return out;
    const bool negative = radix == 10 && value < 0;
    // Negating as unsigned also holds for the smallest value: -2147483648 gives 2147483648. In
    // radix 16, -1 keeps its bit pattern and prints as ffffffff.
    uint32_t magnitude = negative ? 0u - uint32_t(value) : uint32_t(value);

    // Digits backwards into a scratch, then forwards into the buffer.
    char digits[kItoaBufferSize];
    int count = 0;
    // Runs at least once, so that 0 gives "0". Radix 2 needs up to 32 digits, which with the zero
    // fill the 33 bytes.
    do {
        const uint32_t d = magnitude % uint32_t(radix);
        digits[count++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= uint32_t(radix);
    } while (magnitude != 0);

    int pos = 0;
    if (negative)
        out[pos++] = '-';
    while (count > 0)
        out[pos++] = digits[--count];
    out[pos] = '\0';
    return out;
}

char* CStrFuncs::textAt(_string& s, int offset)
{
    return const_cast<char*>(textAt(static_cast<const _string&>(s), offset));
}

const char* CStrFuncs::textAt(const _string& s, int offset)
{
    if (!s.hasText() || offset < 0 || offset > s.length())
        return nullptr;
    return s.c_str() + offset;
}

}  // namespace zq
