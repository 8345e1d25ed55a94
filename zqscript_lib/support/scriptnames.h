#pragma once
// Comparing script names, and the names of the block markers on a thread's stack.
//
// Script names (variables, classes, commands, labels, defines) are compared without case, ASCII only.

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

inline std::string scriptLowerName(const char* name)
{
    std::string lower(name ? name : "");
    for (char& c : lower)
        c = scriptLowerChar(c);
    return lower;
}

}  // namespace zq
