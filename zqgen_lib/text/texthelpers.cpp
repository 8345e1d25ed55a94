// The free text helpers: case-aware comparison and search, hexadecimal and character literals,
// bracket sets and the date text.

#include "zqgen_lib/text/texthelpers.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zq {

namespace {

// Compares, searches and parses zero-terminated texts in place, and matches brackets against a
// replaceable set of pairs. The set lives in two process-wide pointers that setBracketChars
// replaces and findMatchingBracketFrom reads afresh on each call. hexDigitValue is the digit test
// shared by hexToInt and isHexNumber, on which the character-literal functions rely.
// charLiteralValue expects a text that isCharLiteral has accepted, as it leaves the outer quotes
// of a three-character text unchecked.
constexpr const char* kDefaultOpening = "[";
constexpr const char* kDefaultClosing = "]";
constexpr int kBracketStackDepth = 256;

std::atomic<const char*> g_openingBrackets{kDefaultOpening};
std::atomic<const char*> g_closingBrackets{kDefaultClosing};

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

int strcmpNull(const char* a, const char* b)
{
    if (!a && !b)
        return 0;
    // One null gives -1 whichever side it is on, so with null texts the result tells equality but
    // gives no sort order.
    if (!a || !b)
        return -1;
    const int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

const char* strchrNoCase(char c, const char* text, bool caseSensitive)
{
    if (!text)
        return nullptr;
    const char lower = toLowerChar(c);
    const char upper = toUpperChar(c);
    // A character without case has equal forms, so one search is enough. A zero c also lands here
    // and finds the terminator.
    if (caseSensitive || lower == upper)
        return std::strchr(text, c);
    const char* a = std::strchr(text, lower);
    const char* b = std::strchr(text, upper);
    if (!a)
        return b;
    if (!b)
        return a;
    return a < b ? a : b;
}

char* strchrNoCase(char c, char* text, bool caseSensitive)
{
    return const_cast<char*>(strchrNoCase(c, static_cast<const char*>(text), caseSensitive));
}

char toLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char toUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsNoCase(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (; *a && *b; ++a, ++b) {
        if (toLowerChar(*a) != toLowerChar(*b))
            return false;
    }
    // The loop stops at the shorter text's end, so "ab" against "ABC" compares 0 with 'C' and
    // fails.
    return *a == *b;
}

uint32_t hexToInt(const char* text)
{
    if (!text)
        return 0;
    // Read from the last digit to the first; the place value wraps to 0 past 8 digits, so only
    // the last 8 digits count.
    uint32_t value = 0;
    uint32_t place = 1;
    // "1F" adds 15 * 1 first, then 1 * 16, giving 31.
    for (size_t i = std::strlen(text); i > 0; --i) {
        const int digit = hexDigitValue(text[i - 1]);
        if (digit < 0)
            return 0;
        value += uint32_t(digit) * place;
        place *= 16;
    }
    return value;
}

bool isHexNumber(const char* text)
{
    if (!text || std::strlen(text) <= 2)
        return false;
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    for (const char* p = text + 2; *p; ++p) {
        if (hexDigitValue(*p) < 0)
            return false;
    }
    return true;
}

bool isCharLiteral(const char* text)
{
    if (!text)
        return false;
    const size_t len = std::strlen(text);
    if (len == 3)
        return text[0] == '\'' && text[2] == '\'' && text[1] != '\\';
    if (len == 4) {
        if (text[0] == '\'' && text[1] == '\\' && text[3] == '\'')
            return true;
        // Without quotes, four characters pass only as a prefix and two digits.
        return isHexNumber(text);
    }
    return false;
}

int charLiteralValue(const char* text)
{
    if (!text)
        return 0;
    const size_t len = std::strlen(text);
    // The cast keeps bytes above 127 positive: 0xE9 gives 233, not -23.
    if (len == 3)
        return text[1] == '\\' ? 0 : static_cast<unsigned char>(text[1]);
    if (len == 4) {
        if (text[0] == '\'' && text[1] == '\\' && text[3] == '\'')
            return static_cast<unsigned char>(text[2]);
        // hexToInt would answer 0 on meeting the x, so the prefix is skipped: 0x41 gives 65.
        return int(hexToInt(text + 2));
    }
    return 0;
}

void getDateText(char* buffer, size_t size, bool dayFirst)
{
    if (!buffer || size == 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int day = local.tm_mday;
    const int month = local.tm_mon + 1;
    const int year = local.tm_year + 1900;
    if (dayFirst)
        std::snprintf(buffer, size, "%02d.%02d.%4d", day, month, year);
    else
        std::snprintf(buffer, size, "%02d/%02d/%4d", month, day, year);
}

void setBracketChars()
{
    setBracketChars(kDefaultOpening, kDefaultClosing);
}

void setBracketChars(const char* opening, const char* closing)
{
    // Null becomes an empty set, which keeps strlen valid in the search and makes it answer null.
    g_openingBrackets.store(opening ? opening : "", std::memory_order_relaxed);
    g_closingBrackets.store(closing ? closing : "", std::memory_order_relaxed);
}

const char* openingBrackets()
{
    return g_openingBrackets.load(std::memory_order_relaxed);
}

const char* closingBrackets()
{
    return g_closingBrackets.load(std::memory_order_relaxed);
}

const char* findMatchingBracketFrom(const char* open)
{
    const char* opening = openingBrackets();
    const char* closing = closingBrackets();
    const size_t pairs = std::strlen(opening);
    if (!open || pairs == 0 || pairs != std::strlen(closing))
        return nullptr;
    // strchr also matches the terminating zero, so an empty text has to be ruled out first.
    if (*open == '\0' || !std::strchr(opening, *open))
        return nullptr;

    // Stack of the indexes of the open brackets.
    size_t stack[kBracketStackDepth];
    int depth = 0;
    // The scan starts on the opening bracket itself, so the stack holds at least one entry
    // whenever a closing bracket is compared with its top.
    for (const char* p = open; *p; ++p) {
        // The opening set is tested first, so a character present in both sets counts as opening.
        if (const char* o = std::strchr(opening, *p)) {
            if (depth == kBracketStackDepth)
                return nullptr;
            stack[depth++] = size_t(o - opening);
            continue;
        }
        const char* c = std::strchr(closing, *p);
        if (!c)
            continue;
        // With the sets "[(" and "])", "[(a)]" pushes 0 and 1, pops 1 at ')' and answers the ']';
        // "[(])" fails at ']', whose index 0 differs from the 1 on top.
        if (size_t(c - closing) != stack[depth - 1])
            return nullptr;
        if (depth == 1)
            return p;
        --depth;
    }
    return nullptr;
}

}  // namespace zq
