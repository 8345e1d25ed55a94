// SafeText: texts and numbers appended to a fixed buffer, safe inside a signal handler.
#include "platform/crash/safetext.h"

namespace zq::platform {

SafeText::SafeText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity)
{
    clear();
}

void SafeText::clear()
{
    m_length = 0;
    m_cut = false;
    if (m_capacity > 0)
        m_buffer[0] = '\0';
}

SafeText& SafeText::appendChar(char c)
{
    // One byte stays reserved for the terminator: a capacity of 4 holds 3 characters, and a
    // capacity of 0 is never written to.
    if (m_length + 1 >= m_capacity) {
        m_cut = true;
        return *this;
    }
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return *this;
}

SafeText& SafeText::append(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        appendChar(text[i]);
    return *this;
}

SafeText& SafeText::append(const char* text)
{
    if (!text)
        return *this;
    while (*text)
        appendChar(*text++);
    return *this;
}

SafeText& SafeText::appendHex(uint64_t value, int minDigits)
{
    char digits[16];
    int n = 0;
    // Digits come out lowest first and are appended backwards below. The do-while yields one digit
    // for 0, and 16 digits cover 64 bits.
    do {
        digits[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i)
        appendChar('0');
    while (n > 0)
        appendChar(digits[--n]);
    return *this;
}

SafeText& SafeText::appendUDec(uint64_t value, int minDigits)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i)
        appendChar('0');
    while (n > 0)
        appendChar(digits[--n]);
    return *this;
}

SafeText& SafeText::appendDec(int64_t value)
{
    if (value < 0) {
        appendChar('-');
        // Negated as unsigned, because the smallest int64_t has no positive counterpart; it comes
        // out as 9223372036854775808.
        return appendUDec(uint64_t(0) - uint64_t(value), 1);
    }
    return appendUDec(uint64_t(value), 1);
}

}  // namespace zq::platform
