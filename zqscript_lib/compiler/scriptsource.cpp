// Cutting a code part's text into statements, and the lexical helpers of the compiler.

#include "zqscript_lib/compiler/scriptsource.h"

#include <cstdlib>
#include <cstring>

namespace zq {

// Walks a code part's raw text one statement at a time, and offers the small text helpers used to
// take a statement apart. The cursor is a plain pointer into a null-terminated text:
// scriptStatementStart moves it over filler, then scriptReadStatement copies one statement and
// hands back the next cursor. The list, parenthesis and mask helpers work on a std::string instead
// and share one idea of where a string literal begins and ends. No state is kept between calls, so
// the caller holds the position.
const char* const kScriptKeywordList =
    "function\nwhile\nfor\nif\n#skipif\n#include\n#define\n#vdefine\n#breakpoint\npfunc\n#print\n";

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Past a comment that starts at p ("//" or "/*"); p itself when none starts there.
const char* skipComment(const char* p)
{
    // Reading p[1] below is in bounds because p[0] is a slash here, so at worst p[1] is the
    // terminator.
    if (p[0] != '/')
        return p;
    if (p[1] == '/') {
        p += 2;
        // Stops on the line feed without consuming it, so the caller still meets it as a blank.
        while (*p && *p != '\n')
            ++p;
        return p;
    }
    if (p[1] == '*') {
        const char* end = strstr(p + 2, "*/");
        // An unclosed block comment runs to the terminator, which also ends the callers' loops.
        return end ? end + 2 : p + strlen(p);
    }
    return p;
}

// Removes every "//" with the rest of its line, then every "/*" up to and including the next
// "*/" (to the end when it is not closed). String literals are not looked at.
void removeComments(std::string& text)
{
    for (size_t at = text.find("//"); at != std::string::npos; at = text.find("//", at)) {
        const size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    for (size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
        const size_t end = text.find("*/", at + 2);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSignOrDigit(char c)
{
    return isDigit(c) || c == '+' || c == '-';
}

}  // namespace

const char* scriptStatementStart(const char* pos)
{
    while (*pos) {
        if (scriptIsBlank(*pos) || *pos == ';') {
            ++pos;
            continue;
        }
        const char* after = skipComment(pos);
        // An unmoved pointer means no comment starts here, so this is the statement's first
        // character, even when it is a lone slash.
        if (after == pos)
            break;
        pos = after;
    }
    return pos;
}

int32_t scriptReadStatement(const char* pos, std::string& statement, const char*& next)
{
    statement.clear();
    // Only ";" is skipped here; leading blanks would become part of the statement, which is why
    // scriptStatementStart goes first.
    while (*pos == ';')
        ++pos;
    if (!*pos) {
        next = pos;
        return SCRIPT_STATEMENT_END;
    }
    if (*pos == '{' || *pos == '}') {
        statement.assign(1, *pos);
        next = pos + 1;
        return SCRIPT_STATEMENT_TAKEN;
    }

    const char* start = pos;
    const char* p = pos;
    int32_t result = SCRIPT_STATEMENT_TAKEN;
    if (*p == '#') {
        while (*p && !isLineEnd(*p))
            ++p;
    } else {
        bool inString = false;
        while (*p) {
            const char c = *p;
            if (inString) {
                // A literal may not cross a line. The text up to the break is still copied, and
                // next points at the line end.
                if (isLineEnd(c)) {
                    result = SCRIPT_STATEMENT_BREAK_IN_STRING;
                    break;
                }
                if (c == '"' && p[-1] != '\\')
                    inString = false;
                ++p;
                continue;
            }
            // The test against start keeps p[-1] from reading before the statement.
            if (c == '"' && (p == start || p[-1] != '\\')) {
                inString = true;
                ++p;
                continue;
            }
            // Parentheses are not tracked, so "for (i = 0; i < 4; i++) {" comes out as four
            // statements: "for (i = 0", " i < 4", " i++)" and "{". The delimiter is left for the
            // next call.
            if (c == '{' || c == '}' || c == ';')
                break;
            const char* after = skipComment(p);
            p = after != p ? after : p + 1;
        }
    }
    next = p;
    if (p == start)
        return SCRIPT_STATEMENT_END;
    // The length is measured with comments still in it. next is already set, so the caller can go
    // on behind the long statement.
    if (static_cast<size_t>(p - start) > SCRIPT_MAX_STATEMENT)
        return SCRIPT_STATEMENT_TOO_LONG;
    statement.assign(start, p);
    removeComments(statement);
    return result;
}

int32_t scriptCountLines(const char* from, const char* to)
{
    int32_t count = 0;
    // Also stops at the terminator, so a to beyond the end of the text does no harm.
    for (const char* p = from; p < to && *p; ++p) {
        if (*p == '\n')
            ++count;
    }
    return count;
}

std::string scriptTrim(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && scriptIsBlank(text[first]))
        ++first;
    // Bounded by first, so a text of blanks alone gives an empty result.
    size_t last = text.size();
    while (last > first && scriptIsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool scriptIsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

bool scriptIsIdentifier(const std::string& text)
{
    if (text.empty() || isDigit(text[0]))
        return false;
    for (const char c : text) {
        if (!scriptIsNameChar(c))
            return false;
    }
    return true;
}

std::vector<bool> scriptStringMask(const std::string& text)
{
    std::vector<bool> mask(text.size(), false);
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool quote = text[i] == '"' && (i == 0 || text[i - 1] != '\\');
        if (quote && !inString) {
            inString = true;
            mask[i] = true;
            continue;
        }
        // Set before the state changes, so the closing quote still counts as inside: a"b"c gives
        // false, true, true, true, false.
        mask[i] = inString;
        if (quote)
            inString = false;
    }
    return mask;
}

size_t scriptMatchingParen(const std::string& text, size_t open)
{
    // The mask is built only when the text holds a quote; without one, every parenthesis counts.
    const bool quoted = text.find('"') != std::string::npos;
    const std::vector<bool> mask = quoted ? scriptStringMask(text) : std::vector<bool>();
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (quoted && mask[i])
            continue;
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            // For "f(a(b))" with open at 1, depth goes 1, 2, 1, 0 and the answer is 6.
            if (--depth == 0)
                return i;
        }
    }
    return std::string::npos;
}

std::vector<std::string> scriptSplitList(const std::string& text)
{
    std::vector<std::string> pieces;
    if (scriptTrim(text).empty())
        return pieces;
    const std::vector<bool> mask = scriptStringMask(text);
    int depth = 0;
    size_t start = 0;
    // The extra pass at i == size acts as a final comma and stores the last piece. "a, f(b,c),"
    // gives "a", "f(b,c)" and an empty piece.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            if (mask[i])
                continue;
            const char c = text[i];
            if (c == '(' || c == '[')
                ++depth;
            else if (c == ')' || c == ']')
                --depth;
            if (c != ',' || depth != 0)
                continue;
        }
        pieces.push_back(scriptTrim(text.substr(start, i - start)));
        start = i + 1;
    }
    return pieces;
}

bool scriptParseLiteral(const std::string& text, int32_t& intValue, float& floatValue, bool& isFloat)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return false;
            // Digits beyond eight push the highest ones out; 0xFFFFFFFF becomes -1.
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        intValue = static_cast<int32_t>(value);
        isFloat = false;
        return true;
    }
    if (text.empty() || !isSignOrDigit(text[0]))
        return false;
    // A sign is accepted only in first place and needs a digit somewhere: "-.5" and "5." pass,
    // while "+" and ".5" are refused.
    bool digits = isDigit(text[0]);
    size_t points = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '.')
            ++points;
        else if (isDigit(text[i]))
            digits = true;
        else
            return false;
    }
    if (!digits || points > 1)
        return false;
    if (points == 1) {
        floatValue = strtof(text.c_str(), nullptr);
        isFloat = true;
        return true;
    }
    const long long value = strtoll(text.c_str(), nullptr, 10);
    // Keeps the low 32 bits, as the hexadecimal branch does, so 4294967295 becomes -1. Only the
    // output matching isFloat is written.
    intValue = static_cast<int32_t>(static_cast<uint32_t>(value));
    isFloat = false;
    return true;
}

std::string scriptShownText(const std::string& text)
{
    std::string shown(text);
    for (char& c : shown) {
        if (c == SCRIPT_BLANK_PLACEHOLDER)
            c = ' ';
    }
    return shown;
}

}  // namespace zq
