#pragma once
// Comparing script names, and the names of the block markers on a thread's stack.
//
// Script names (variables, classes, commands, labels, defines) are compared without case, ASCII only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zq {

// Block marker names on a thread's stack.
inline constexpr const char* SCRIPT_BLOCK_NAME = "___blockbegin";
inline constexpr const char* SCRIPT_FRAME_NAME = "__funcblockbegin";

inline char scriptLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool scriptNameEquals(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char ca = scriptLowerChar(*a);
        if (ca != scriptLowerChar(*b))
            return false;
        if (ca == 0)
            return true;
    }
}

// Compares the first n characters without case (shorter texts compare up to their end).
inline bool scriptNameEqualsN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char ca = scriptLowerChar(a[i]);
        if (ca != scriptLowerChar(b[i]))
            return false;
        if (ca == 0)
            return true;
    }
    return true;
}

// A name's first eight bytes (up to and including its terminator) taken apart once for repeated
// searches: with bit 0x20 set, which folds ASCII letters to one case, so that names equal without
// case have equal words there (unequal words mean unequal names), and which bytes count.
struct ScriptFoldedName {
    uint64_t word = 0;
    uint64_t mask = 0;
};

inline ScriptFoldedName scriptFoldName(const char* name)
{
    unsigned char bytes[8] = {};
    unsigned char maskBytes[8] = {};
    for (size_t k = 0; k < 8; ++k) {
        bytes[k] = static_cast<unsigned char>(name[k] | 0x20);
        maskBytes[k] = 0xff;
        if (name[k] == 0)
            break;
    }
    ScriptFoldedName folded;
    memcpy(&folded.word, bytes, sizeof bytes);
    memcpy(&folded.mask, maskBytes, sizeof maskBytes);
    return folded;
}

inline std::string scriptLowerName(const char* name)
{
    std::string lower(name ? name : "");
    for (char& c : lower)
        c = scriptLowerChar(c);
    return lower;
}

}  // namespace zq
