// _string: construction, assignment, editing, conversion, search, splitting and formatting of the
// library's text class.

#include "zqgen_lib/text/string.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace zq {

namespace {

// Keeps a text in one owned heap block, with its capacity and a cached length that is in use only
// while it is not negative. assign() reuses the block when the text fits, set() replaces it, and
// append(), insert() and reserve() enlarge it in grow steps. Code that changes the length has to
// update the cache as well, because length() returns it unchecked. Input that may lie in the
// string's own block is copied or moved before that block is overwritten or freed. Formatting
// passes through a scratch area per thread, and splitting copies the pieces into new strings.
int32_t validGrowStep(int growStep)
{
    return growStep > 0 ? growStep : _string::kDefaultGrowStep;
}

// The smallest multiple of the grow step that is greater than n + 1 (the storing rule).
int32_t capacityFor(int n, int32_t growStep)
{
    // With a step of 16, n = 14 gives 16 * (15 / 16 + 1) = 16, but n = 15 gives 16 * (16 / 16 + 1)
    // = 32. The result exceeds n + 1, so the zero has its place.
    return growStep * ((n + 1) / growStep + 1);
}

bool inSet(const char* set, char c)
{
    return c != '\0' && set && std::strchr(set, c) != nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c)
{
    return isAsciiAlpha(c) || isDigit(c);
}

// Each thread formats into its own scratch area, taken on its first use.
char* formatScratch()
{
    thread_local std::unique_ptr<char[]> scratch;
    if (!scratch)
        scratch = std::make_unique<char[]>(_string::kMaxFormatLength + 1);
    return scratch.get();
}

// The result lies in the thread's scratch area and is overwritten by the next formatting there, so
// callers copy it at once. Longer output is cut to kMaxFormatLength characters; a null format or a
// failed conversion gives an empty text.
const char* formatToScratch(const char* fmt, va_list args)
{
    char* scratch = formatScratch();
    if (!fmt || std::vsnprintf(scratch, _string::kMaxFormatLength + 1, fmt, args) < 0)
        scratch[0] = '\0';
    return scratch;
}

template <typename Pred>
bool allChars(const char* text, Pred pred)
{
    // An empty text fails here, although no character in it breaks the rule; isAlpha() and its
    // relatives answer false for it.
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (!pred(*p))
            return false;
    }
    return true;
}

bool isNumberStart(char c)
{
    return c == '+' || c == '-' || isDigit(c);
}

}  // namespace

// --- construction, assignment, release ---

_string::_string() = default;

_string::_string(const char* text)
{
    if (text)
        assign(text);
}

// Starting the cached length at 0 turns caching on: the updates leave a negative value alone and
// keep one from 0 up current.
_string::_string(const char* text, int growStep)
    : m_growStep(validGrowStep(growStep)), m_cachedLength(0)
{
    if (text)
        assign(text);
}

_string::_string(int growStep) : m_growStep(validGrowStep(growStep)), m_cachedLength(0) {}

_string::_string(const _string& other) : m_growStep(other.m_growStep)
{
    if (other.m_capacity == 0)
        return;
    m_text = new char[other.m_capacity];
    m_capacity = other.m_capacity;
    std::memcpy(m_text, other.text(), std::strlen(other.text()) + 1);
}

// Takes over the block without copying and leaves other without text, so that its destructor does
// not free the block a second time. The grow step of other stays as it is.
_string::_string(_string&& other) noexcept
    : m_text(other.m_text), m_capacity(other.m_capacity), m_growStep(other.m_growStep)
{
    other.m_text = nullptr;
    other.m_capacity = 0;
    if (other.m_cachedLength > 0)
        other.m_cachedLength = 0;
}

_string::~_string()
{
    release();
}

_string& _string::operator=(const _string& other)
{
    if (this != &other)
        set(other.c_str());
    return *this;
}

_string& _string::operator=(const char* text)
{
    set(text);
    return *this;
}

// A negative cached length is left alone, so a string without caching stays so. The grow step also
// survives and applies to the next block.
void _string::release()
{
    delete[] m_text;
    m_text = nullptr;
    m_capacity = 0;
    if (m_cachedLength >= 0)
        m_cachedLength = 0;
}

void _string::clear()
{
    release();
}

// Overwrites m_text without freeing it, so the caller has to release the old block first.
void _string::allocateFor(int n)
{
    m_capacity = capacityFor(n < 0 ? 0 : n, m_growStep);
    m_text = new char[m_capacity];
    m_text[0] = '\0';
}

// The old text is lost when the block is too small. That is fine for assign(), which writes the
// whole text next.
void _string::prepareStore(int len)
{
    if (m_capacity >= len + 1)
        return;
    delete[] m_text;
    m_text = nullptr;
    allocateFor(len);
}

bool _string::ownsPointer(const char* p) const
{
    if (!m_text || !p)
        return false;
    // Compared as integers, because < between pointers into different arrays has no specified
    // result. The range covers the whole capacity, including bytes behind the zero.
    const auto begin = reinterpret_cast<uintptr_t>(m_text);
    const auto at = reinterpret_cast<uintptr_t>(p);
    return at >= begin && at < begin + uintptr_t(m_capacity);
}

void _string::addToCachedLength(int n)
{
    if (m_cachedLength >= 0)
        m_cachedLength += n;
}

void _string::assign(const char* text)
{
    if (!text)
        return;
    const int len = int(std::strlen(text));
    // A text from the own block is never longer than what the block holds, so it needs no new
    // space; the ranges can overlap, hence memmove. Null leaves the string unchanged here, while
    // set() drops the text.
    if (ownsPointer(text)) {
        std::memmove(m_text, text, size_t(len) + 1);
    } else {
        prepareStore(len);
        std::memcpy(m_text, text, size_t(len) + 1);
    }
    setCachedLength(len);
}

void _string::set(const char* text)
{
    // release() would free the very text to be stored, so it is copied out first. The copy lies
    // outside the block, and the inner call takes the normal way.
    if (ownsPointer(text)) {
        const std::string copy(text);
        set(copy.c_str());
        return;
    }
    release();
    if (text)
        assign(text);
}

void _string::assignN(int n, const char* text)
{
    if (n < 0) {
        set(text);
        return;
    }
    if (ownsPointer(text)) {
        const std::string copy(text, strnlen(text, size_t(n)));
        assignN(n, copy.c_str());
        return;
    }
    release();
    if (!text)
        return;
    // Sized for n even when the text is shorter. strnlen reads at most n characters, so the source
    // needs no zero within them; collectPieces() relies on this to pass parts of a longer text.
    allocateFor(n);
    const size_t len = strnlen(text, size_t(n));
    std::memcpy(m_text, text, len);
    m_text[len] = '\0';
    setCachedLength(int(len));
}

void _string::reserve(int n, bool keep)
{
    // Without keep the result is an allocated, empty text.
    if (!keep) {
        release();
        allocateFor(n);
        return;
    }
    // Never less than the text that is kept.
    const int len = length();
    if (n < len)
        n = len;
    // Measured from n and not from the present capacity, so the block can also become smaller. The
    // cached length stays right because the text is the same.
    const int32_t capacity = capacityFor(n, m_growStep);
    char* buffer = new char[capacity];
    std::memcpy(buffer, text(), size_t(len) + 1);
    delete[] m_text;
    m_text = buffer;
    m_capacity = capacity;
}

void _string::grow(int n)
{
    if (n > 0)
        reserve(m_capacity + n, true);
}

bool _string::fits(int n) const
{
    if (!m_text)
        return m_capacity >= n + 1;
    // The + 1 is for the zero: with capacity 16 and length 10, 5 more characters fit and 6 do not.
    return m_capacity >= length() + n + 1;
}

void _string::fillSpaces(int16_t n)
{
    release();
    const int count = n > 0 ? n : 0;
    allocateFor(count);
    std::memset(m_text, ' ', size_t(count));
    m_text[count] = '\0';
    setCachedLength(count);
}

void _string::setCachedLength(int n)
{
    if (m_cachedLength >= 0 && n >= 0)
        m_cachedLength = n;
}

// --- access and conversion ---

int _string::length() const
{
    if (!m_text)
        return 0;
    if (m_cachedLength >= 0)
        return m_cachedLength;
    return int(std::strlen(m_text));
}

char* _string::at(int n)
{
    return const_cast<char*>(static_cast<const _string*>(this)->at(n));
}

const char* _string::at(int n) const
{
    if (!m_text)
        return nullptr;
    const int len = length();
    // Negative positions count from the end: in "abc", -1 becomes 2, the "c", and -4 becomes -1
    // and is refused. The position equal to the length is allowed and gives the zero.
    if (n < 0)
        n += len;
    if (n < 0 || n > len)
        return nullptr;
    return m_text + n;
}

// Leading white space is skipped and reading stops at the first character that does not fit, so
// "12ab" gives 12 and a text without a number 0.
int32_t _string::toInt() const
{
    if (!m_text)
        return 0;
    // The 32-bit conversion saturates on overflow, as stored scripts and item databases expect.
    const long long value = std::strtoll(m_text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

int32_t _string::toLong() const
{
    return toInt();
}

float _string::toFloat() const
{
    return m_text ? std::strtof(m_text, nullptr) : 0.0f;
}

uint32_t _string::hexValue() const
{
    return m_text ? hexToInt(m_text) : 0;
}

void _string::toUpper()
{
    for (char* p = m_text; p && *p; ++p)
        *p = toUpperChar(*p);
}

void _string::toLower()
{
    for (char* p = m_text; p && *p; ++p)
        *p = toLowerChar(*p);
}

int _string::countSemicolons() const
{
    int count = 0;
    for (const char* p = m_text; p && *p; ++p) {
        if (*p == ';')
            ++count;
    }
    return count;
}

char* _string::findLastBackslash()
{
    return m_text ? std::strrchr(m_text, '\\') : nullptr;
}

const char* _string::findLastBackslash() const
{
    return m_text ? std::strrchr(m_text, '\\') : nullptr;
}

// --- formatting ---

_string& _string::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(fmt, args);
    va_end(args);
    return *this;
}

_string& _string::appendf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    appendfV(fmt, args);
    va_end(args);
    return *this;
}

_string& _string::formatV(const char* fmt, va_list args)
{
    // The output is complete in the scratch area before this string changes, so an argument may
    // point into its own text.
    assign(formatToScratch(fmt, args));
    return *this;
}

_string& _string::appendfV(const char* fmt, va_list args)
{
    return append(formatToScratch(fmt, args));
}

_string& _string::setInt(int value)
{
    return format("%d", value);
}

_string& _string::setFloat2(float value)
{
    return format("%.2f", double(value));
}

// --- editing ---

_string& _string::append(const char* text)
{
    if (!text)
        return *this;
    const int add = int(std::strlen(text));
    const int len = length();
    // When a string is appended to itself, its first character lands on the zero that ends the
    // source. memmove still copies that zero correctly.
    if (m_text && m_capacity >= len + add + 1) {
        std::memmove(m_text + len, text, size_t(add) + 1);
        addToCachedLength(add);
        return *this;
    }
    // Adds whole grow steps to the old capacity: capacity 16, step 16 and 20 more characters give
    // 16 + 16 * 2 = 48. The check below falls back to the exact need if that is too small.
    int32_t capacity = m_capacity + m_growStep * (add / m_growStep + 1);
    if (capacity < len + add + 1)
        capacity = capacityFor(len + add, m_growStep);
    char* buffer = new char[capacity];
    std::memcpy(buffer, this->text(), size_t(len));
    // The appended text may lie in the old buffer, which is freed only afterwards.
    std::memcpy(buffer + len, text, size_t(add) + 1);
    delete[] m_text;
    m_text = buffer;
    m_capacity = capacity;
    addToCachedLength(add);
    return *this;
}

void _string::insert(int pos, const char* text)
{
    if (!text || pos < 0)
        return;
    const int len = length();
    if (pos > len)
        return;
    const int add = int(std::strlen(text));
    if (add == 0)
        return;
    // Opening the gap would shift or free a text from the own block, so a copy is inserted
    // instead.
    if (ownsPointer(text)) {
        const std::string copy(text);
        insert(pos, copy.c_str());
        return;
    }
    if (!m_text || add + len >= m_capacity)
        reserve(add + m_capacity, true);
    // Moves the tail with its zero: inserting "bc" at 1 into "ad" takes "d" from 1 to 3, and the
    // new text fills 1 and 2.
    std::memmove(m_text + pos + add, m_text + pos, size_t(len - pos) + 1);
    std::memcpy(m_text + pos, text, size_t(add));
    addToCachedLength(add);
}

void _string::remove(int count, int pos)
{
    if (!m_text)
        return;
    // The part of the run before the start is taken off the count: 3 characters at -1 become 2 at
    // 0.
    if (pos < 0) {
        count += pos;
        pos = 0;
    }
    if (count <= 0)
        return;
    const int len = length();
    if (pos >= len)
        return;
    // The sum is taken in 64 bits, so a very large count cannot overflow and simply cuts the text
    // at pos.
    if (int64_t(pos) + count >= len) {
        m_text[pos] = '\0';
        setCachedLength(pos);
        return;
    }
    std::memmove(m_text + pos, m_text + pos + count, size_t(len - pos - count) + 1);
    addToCachedLength(-count);
}

void _string::cutRight(int n)
{
    if (!m_text || n <= 0)
        return;
    const int len = length();
    const int keep = n >= len ? 0 : len - n;
    m_text[keep] = '\0';
    setCachedLength(keep);
}

_string _string::mid(int pos, int n) const
{
    // Starts from "" and not from no text, so that a range outside the string gives an empty text.
    // The length is compared with len - pos because pos + n could overflow.
    _string result("");
    const int len = length();
    if (n <= 0 || pos < 0 || pos >= len)
        return result;
    result.assignN(n < len - pos ? n : len - pos, m_text + pos);
    return result;
}

void _string::trim(const char* set)
{
    if (!m_text || !set)
        return;
    int end = length();
    while (end > 0 && inSet(set, m_text[end - 1]))
        --end;
    int start = 0;
    while (start < end && inSet(set, m_text[start]))
        ++start;
    // Moves only the characters that stay; the zero is written separately, since the one in the
    // block still stands at the old end.
    std::memmove(m_text, m_text + start, size_t(end - start));
    m_text[end - start] = '\0';
    setCachedLength(end - start);
}

void _string::replaceChars(const char* set, char c)
{
    if (!m_text || !set)
        return;
    // The test looks at the next character, not at the one just written, so the loop runs to the
    // old end even when c is zero.
    for (char* p = m_text; *p; ++p) {
        if (inSet(set, *p))
            *p = c;
    }
    // Replacing by a zero cuts the text there.
    setCachedLength(int(std::strlen(m_text)));
}

void _string::translateQuoted(const char* setA, const char* setB)
{
    if (!m_text || !setA || !setB)
        return;
    const size_t countB = std::strlen(setB);
    bool inside = false;
    for (char* p = m_text; *p; ++p) {
        if (*p == '"')
            inside = !inside;
        if (!inside)
            continue;
        const char* hit = inSet(setA, *p) ? std::strchr(setA, *p) : nullptr;
        // A character is replaced by the one at the same place in setB; with setA ",;" and setB
        // "." a comma becomes a dot and a semicolon stays. The length cannot change, so the cache
        // needs no update.
        if (hit && size_t(hit - setA) < countB)
            *p = setB[hit - setA];
    }
}

void _string::removeChars(const char* set)
{
    if (!m_text || !set)
        return;
    char* out = m_text;
    for (const char* p = m_text; *p; ++p) {
        if (!inSet(set, *p))
            *out++ = *p;
    }
    *out = '\0';
    setCachedLength(int(out - m_text));
}

void _string::removeBlanksAroundEquals()
{
    if (!m_text)
        return;
    char* out = m_text;
    for (const char* p = m_text; *p; ++p) {
        if (*p != '=') {
            *out++ = *p;
            continue;
        }
        // Takes back blanks already written before the sign, while the loop below skips those
        // behind it: "a = b" becomes "a=b". Tabs stay, and quotes are given no special treatment.
        while (out > m_text && out[-1] == ' ')
            --out;
        *out++ = '=';
        while (p[1] == ' ')
            ++p;
    }
    *out = '\0';
    setCachedLength(int(out - m_text));
}

void _string::replace(const char* what, const char* with)
{
    if (!m_text || length() == 0 || !what || !*what)
        return;
    // Both texts may point into this string, which changes below.
    const std::string needle(what);
    const std::string replacement(with ? with : "");
    int scan = 0;
    while (const char* hit = std::strstr(m_text + scan, needle.c_str())) {
        // Kept as an index, because insert() can move the text to a new block and leave hit
        // dangling.
        const int pos = int(hit - m_text);
        remove(int(needle.size()), pos);
        if (with)
            insert(pos, replacement.c_str());
        // Continues behind the new text, so a replacement that contains the search text is not
        // replaced again and the loop ends.
        scan = pos + int(replacement.size());
    }
}

void _string::cutDotsOutsideBrackets()
{
    if (!m_text)
        return;
    // Read once before the first cut, because the zeros written below would end the text early for
    // a later measurement.
    const int len = length();
    const char* opening = openingBrackets();
    int i = 0;
    while (i < len) {
        // Skip every bracket pair at i, including pairs that follow each other directly.
        while (i < len && inSet(opening, m_text[i])) {
            const char* match = findMatchingBracketFrom(m_text + i);
            // An opening bracket without a partner ends the cutting: dots behind it stay, those
            // before it are already cut.
            if (!match) {
                setCachedLength(int(std::strlen(m_text)));
                return;
            }
            i = int(match - m_text) + 1;
        }
        if (i < len && m_text[i] == '.')
            m_text[i] = '\0';
        ++i;
    }
    // The text now ends at the first cut, but the characters behind it are still in the block, and
    // splitPath() reads them there.
    setCachedLength(int(std::strlen(m_text)));
}

// --- search and comparison ---

char* _string::find(const char* what, bool caseSensitive)
{
    return const_cast<char*>(static_cast<const _string*>(this)->find(what, caseSensitive));
}

const char* _string::find(const char* what, bool caseSensitive) const
{
    if (!m_text || !what)
        return nullptr;
    if (caseSensitive)
        return std::strstr(m_text, what);
    for (const char* start = m_text;; ++start) {
        const char* a = start;
        const char* b = what;
        while (*b && toLowerChar(*a) == toLowerChar(*b)) {
            ++a;
            ++b;
        }
        // Tested before the end of the text, so an empty what is found at the start, even in an
        // empty text.
        if (!*b)
            return start;
        if (!*start)
            return nullptr;
    }
}

bool _string::equals(const char* text, bool exact) const
{
    // Two missing texts are equal, but a missing text differs from an empty one.
    if (!m_text || !text)
        return !m_text && !text;
    if (exact)
        return std::strcmp(m_text, text) == 0;
    const char* a = m_text;
    const char* b = text;
    while (*a && toLowerChar(*a) == toLowerChar(*b)) {
        ++a;
        ++b;
    }
    // Decides whether both ended together: for "ab" and "abc" it compares the zero with "c" and
    // answers false.
    return toLowerChar(*a) == toLowerChar(*b);
}

bool _string::operator==(const char* text) const
{
    return strcmpNull(m_text, text) == 0;
}

char* _string::findMatchingBracket(int16_t pos)
{
    return const_cast<char*>(static_cast<const _string*>(this)->findMatchingBracket(pos));
}

const char* _string::findMatchingBracket(int16_t pos) const
{
    if (!m_text || pos < 0 || pos >= length())
        return nullptr;
    return findMatchingBracketFrom(m_text + pos);
}

bool _string::isInteger() const
{
    if (!m_text || !*m_text || !isNumberStart(m_text[0]))
        return false;
    for (const char* p = m_text + 1; *p; ++p) {
        if (!isDigit(*p))
            return false;
    }
    return true;
}

bool _string::isFloat() const
{
    if (!m_text || !*m_text || !isNumberStart(m_text[0]))
        return false;
    int dots = 0;
    for (const char* p = m_text + 1; *p; ++p) {
        // The first dot is passed over; a second one fails the digit test below. Exponents are
        // refused, and so is ".5", which starts with neither sign nor digit.
        if (*p == '.' && ++dots <= 1)
            continue;
        if (!isDigit(*p))
            return false;
    }
    return true;
}

bool _string::isHexNumber() const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return zq::isHexNumber(m_text);
}

bool _string::isAlpha() const
{
    return allChars(m_text, isAsciiAlpha);
}

bool _string::isAlnum() const
{
    return allChars(m_text, isAsciiAlnum);
}

bool _string::isAlnumOrDash() const
{
    return allChars(m_text, [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

bool _string::isNameChars() const
{
    return allChars(m_text, [](char c) { return isAsciiAlnum(c) || c == ':'; });
}

bool _string::hasContent() const
{
    for (const char* p = m_text; p && *p; ++p) {
        // A blank counts as content here, unlike a tab or a line end.
        if (*p != '\t' && *p != '\r' && *p != '\n')
            return true;
    }
    return false;
}

// --- splitting ---

namespace {

int16_t pieceCount(const std::vector<_string>& pieces)
{
    // Only the returned count is capped at 32767; the vector keeps all pieces.
    return pieces.size() > size_t(INT16_MAX) ? INT16_MAX : int16_t(pieces.size());
}

// Cuts text[0, len) at every character for which isCut holds: n cuts give n + 1 pieces, or only
// the non-empty ones with dropEmpty.
template <typename IsCut>
void collectPieces(const char* text, int len, IsCut isCut, bool dropEmpty,
                   std::vector<_string>& pieces)
{
    int start = 0;
    // Runs up to len itself, so that the end of the text closes the last piece. "a,,b" gives "a",
    // "" and "b", or two pieces with dropEmpty, and an empty text gives one empty piece without
    // it.
    for (int i = 0; i <= len; ++i) {
        if (i < len && !isCut(text[i]))
            continue;
        if (!dropEmpty || i > start) {
            pieces.emplace_back();
            pieces.back().assignN(i - start, text + start);
        }
        start = i + 1;
    }
}

}  // namespace

int16_t _string::split(const char* separators, std::vector<_string>& pieces, bool dropEmpty) const
{
    // Destroys the old elements before the text is read, so this string must not be one of them.
    pieces.clear();
    if (!m_text)
        return 0;
    collectPieces(m_text, length(), [separators](char c) { return inSet(separators, c); },
                  dropEmpty, pieces);
    return pieceCount(pieces);
}

int16_t _string::splitPath(std::vector<_string>& pieces) const
{
    pieces.clear();
    if (!m_text)
        return 0;
    const int len = length();
    _string copy;
    copy.assignN(len, m_text);
    copy.cutDotsOutsideBrackets();
    // Takes the length measured before the cutting, as the copy's own now ends at the first cut.
    // If '(' is an opening bracket, "a.b(c.d).e" gives "a", "b(c.d)" and "e".
    collectPieces(copy.c_str(), len, [](char c) { return c == '\0'; }, false, pieces);
    return pieceCount(pieces);
}

}  // namespace zq
