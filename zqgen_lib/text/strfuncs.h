#pragma once
// CStrFuncs: in-place editing of zero-terminated character arrays (insert, delete, replace, trim,
// filter character sets, tokens, line counts). The functions never allocate.
//
// Functions that can lengthen a text take the size of its array (in bytes, with the zero); the
// overloads for char arrays take it from the array's type. When the result would not fit they
// leave the text unchanged and answer false.

#include "zqgen_lib/text/string.h"

#include <cstddef>
#include <cstdint>

namespace zq {

class CStrFuncs {
public:
    static constexpr int kItoaBuffers = 20;
    static constexpr int kItoaBufferSize = 33;

    virtual ~CStrFuncs();

    // Deletes count characters at pos. A negative pos shortens the count by that much and starts
    // at 0; a run reaching the end cuts the text at pos.
    static void deleteAt(int16_t count, int16_t pos, char* text);

    // Inserts at pos (0 .. length).
    static bool insertAt(int16_t pos, char* text, size_t size, const char* insert);
    template <size_t N>
    static bool insertAt(int16_t pos, char (&text)[N], const char* insert)
    {
        return insertAt(pos, text, N, insert);
    }

    static bool appendChar(char* text, size_t size, char c);
    template <size_t N>
    static bool appendChar(char (&text)[N], char c)
    {
        return appendChar(text, N, c);
    }

    static bool prependZero(char* text, size_t size);
    template <size_t N>
    static bool prependZero(char (&text)[N])
    {
        return prependZero(text, N);
    }

    // Replaces every occurrence, scanning on behind each inserted replacement.
    static bool replaceAll(char* text, size_t size, const char* search, const char* replacement);
    template <size_t N>
    static bool replaceAll(char (&text)[N], const char* search, const char* replacement)
    {
        return replaceAll(text, N, search, replacement);
    }

    // Removes tabs, carriage returns, line feeds and blanks from the end, then from the start.
    static void trim(char* text);
    static void removeChars(char* text, const char* set);
    // keepSet: every character not in the set becomes fill; else every character in the set does.
    static void filterChars(const char* set, char* text, char fill, bool keepSet);
    static void blankChars(const char* set, char* text);
    // Inside double quotes (a quote after a backslash does not count) set characters become fill.
    static void replaceInQuotes(char* text, const char* set, char fill);

    // Each tab becomes blanks up to the next multiple of width, counted from the text's start.
    static bool expandTabs(char* text, size_t size, int16_t width);
    template <size_t N>
    static bool expandTabs(char (&text)[N], int16_t width)
    {
        return expandTabs(text, N, width);
    }

    // Number of maximal runs of characters other than the separator.
    static int16_t countTokens(const char* text, char separator);

    // Copies piece n (from 0) into the buffer (cut to its size) and answers the buffer; null when
    // there is no piece n. Without mergeSeparators every separator ends a piece (empty pieces
    // count, a trailing empty piece does not exist); with it runs of separators count as one and
    // leading separators are skipped.
    static char* getToken(char* buffer, size_t size, const char* text, int16_t n, char separator,
                          bool mergeSeparators);
    template <size_t N>
    static char* getToken(char (&buffer)[N], const char* text, int16_t n, char separator,
                          bool mergeSeparators)
    {
        return getToken(buffer, N, text, n, separator, mergeSeparators);
    }

    static int countLines(const char* text);
    // Line feeds from first to last, both included.
    static int countLinesBetween(const char* first, const char* last);

    // The value in the radix (2 .. 36; radix 10 writes negative values with a sign, the others
    // write the 32-bit pattern) in the next of 20 rotating buffers of the calling thread.
    static const char* itoa(int32_t value, int radix);

    // Address of the character at offset in the string's text (offset 0 .. length), else null.
    static char* textAt(_string& s, int offset);
    static const char* textAt(const _string& s, int offset);
};

}  // namespace zq
