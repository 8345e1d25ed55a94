#pragma once
// printf-style formatting of formats that come from outside the program (scripts, data files).
// Every conversion is checked against the kind of the value it takes: "%d", "%i", "%u", "%x",
// "%X", "%o" and "%c" take an integer, "%f", "%F", "%e", "%E", "%g", "%G", "%a" and "%A" a
// float, "%s" a text. "%n", "%p", "*" widths and precisions and unknown conversions are
// refused, as is a conversion without a value. Values beyond the last conversion are ignored.
// Length modifiers (h, l, ll, L, z, j, t) are accepted and have no effect: integers are 32-bit,
// floats are doubles. The result grows as needed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

struct SafeFormatArg {
    enum Kind : uint8_t { INT, FLOAT, TEXT };

    static SafeFormatArg ofInt(int32_t value) { return {INT, value, 0.0, nullptr, false}; }
    static SafeFormatArg ofFloat(double value) { return {FLOAT, 0, value, nullptr, false}; }
    // Null stands for no text and prints "(null)".
    static SafeFormatArg ofText(const char* value) { return {TEXT, 0, 0.0, value, true}; }
    // An integer that also stands for a text (a handle): "%s" prints the text, "%d" the number.
    static SafeFormatArg ofIntOrText(int32_t value, const char* text) { return {INT, value, 0.0, text, true}; }

    Kind kind;
    int32_t i;
    double f;
    const char* text;
    bool hasText;
};

// Widths and precisions above this are refused.
inline constexpr int32_t SAFE_FORMAT_MAX_FIELD = 65535;

// Appends the formatted text to out. False (out unchanged) with the reason in error when a
// conversion is refused.
bool safeFormat(const char* format, const SafeFormatArg* args, size_t count, std::string& out, std::string& error);

}  // namespace zq
