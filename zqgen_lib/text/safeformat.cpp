// The checked printf-style formatting of formats from outside the program.

#include "zqgen_lib/text/safeformat.h"

#include <cstdio>
#include <cstring>

namespace zq {

namespace {

bool isFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLengthModifier(char c)
{
    return c == 'h' || c == 'l' || c == 'L' || c == 'z' || c == 'j' || c == 't' || c == 'q';
}

// Reads a decimal field; false when it is larger than the limit.
bool readField(const char*& p, std::string& spec)
{
    // The limit is checked after each digit, so a long run of digits stops at the first value
    // above it instead of growing on. No digits at all is valid and adds nothing to the spec.
    int32_t value = 0;
    while (isDigit(*p)) {
        value = value * 10 + (*p - '0');
        if (value > SAFE_FORMAT_MAX_FIELD)
            return false;
        spec += *p++;
    }
    return true;
}

// Formats one value, at first into a stack buffer. snprintf returns the full length without the
// terminator, so up to 127 characters are done in one pass and longer results are formatted again
// straight into out. The caller must pass a spec whose conversion fits T, as nothing here checks
// it.
template <typename T>
void appendFormatted(std::string& out, const std::string& spec, T value)
{
    char small[128];
    const int n = snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    const size_t at = out.size();
    // The extra byte is for the terminator that snprintf writes; the last resize takes it off
    // again.
    out.resize(at + static_cast<size_t>(n) + 1);
    snprintf(&out[at], static_cast<size_t>(n) + 1, spec.c_str(), value);
    out.resize(at + static_cast<size_t>(n));
}

}  // namespace

// Rebuilds each conversion from checked parts and compares it with the kind of the next argument
// before snprintf sees it. Text is collected in result and appended to out only at the end, so a
// failure leaves out unchanged and sets error. A null format counts as empty, and surplus
// arguments are ignored.
bool safeFormat(const char* format, const SafeFormatArg* args, size_t count, std::string& out, std::string& error)
{
    std::string result;
    size_t next = 0;
    std::string spec;
    for (const char* p = format ? format : ""; *p;) {
        if (*p != '%') {
            const char* end = strchr(p, '%');
            const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
            result.append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            result += '%';
            ++p;
            continue;
        }
        spec.assign("%");
        while (isFlag(*p))
            spec += *p++;
        if (*p == '*') {
            error = "format: '*' widths are not allowed";
            return false;
        }
        if (!readField(p, spec)) {
            error = "format: field width too large";
            return false;
        }
        if (*p == '.') {
            spec += *p++;
            if (*p == '*') {
                error = "format: '*' precisions are not allowed";
                return false;
            }
            if (!readField(p, spec)) {
                error = "format: precision too large";
                return false;
            }
        }
        // Length modifiers are skipped and not copied, because the value is passed as a plain int,
        // unsigned, floating or text argument: "%lld" becomes "%d".
        while (isLengthModifier(*p))
            ++p;
        const char conversion = *p;
        if (conversion == 0) {
            error = "format: incomplete conversion '" + std::string(start) + "'";
            return false;
        }
        ++p;
        SafeFormatArg::Kind wanted;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
            wanted = SafeFormatArg::INT;
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            wanted = SafeFormatArg::FLOAT;
            break;
        case 's':
            wanted = SafeFormatArg::TEXT;
            break;
        case 'n':
            error = "format: '%n' is not allowed";
            return false;
        default:
            error = std::string("format: conversion '%") + conversion + "' is not allowed";
            return false;
        }
        if (next >= count) {
            error = std::string("format: no value for conversion '%") + conversion + "'";
            return false;
        }
        const SafeFormatArg& arg = args[next++];
        // An integer that also carries a text may serve %s; other mismatches are errors.
        const bool textOfInt = wanted == SafeFormatArg::TEXT && arg.kind == SafeFormatArg::INT && arg.hasText;
        if (arg.kind != wanted && !textOfInt) {
            // Indexed by Kind, so the order must follow the enum. The value number in the message
            // counts from 1, as next has already moved on.
            static const char* const kindNames[] = {"an integer", "a float", "a text"};
            error = std::string("format: conversion '%") + conversion + "' of value " + std::to_string(next) +
                    " expects " + kindNames[wanted] + ", got " + kindNames[arg.kind];
            return false;
        }
        spec += conversion;
        switch (wanted) {
        case SafeFormatArg::INT:
            // The other integer conversions read an unsigned value, so -1 with %x gives ffffffff.
            if (conversion == 'd' || conversion == 'i' || conversion == 'c')
                appendFormatted(result, spec, static_cast<int>(arg.i));
            else
                appendFormatted(result, spec, static_cast<unsigned>(static_cast<uint32_t>(arg.i)));
            break;
        case SafeFormatArg::FLOAT:
            appendFormatted(result, spec, arg.f);
            break;
        case SafeFormatArg::TEXT:
            // A null pointer for %s is undefined behaviour in C, hence the substitute text.
            appendFormatted(result, spec, arg.text ? arg.text : "(null)");
            break;
        }
    }
    out += result;
    return true;
}

}  // namespace zq
