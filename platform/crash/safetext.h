#pragma once
// SafeText: appends texts and numbers to a fixed buffer without allocating, locking or calling
// the C library's formatter, so that a signal handler can build a report. Output beyond the
// buffer is cut; the text stays zero-terminated.

#include <cstddef>
#include <cstdint>

namespace zq::platform {

class SafeText {
public:
    SafeText(char* buffer, size_t capacity);

    SafeText& append(const char* text);
    SafeText& append(const char* text, size_t length);
    SafeText& appendChar(char c);
    // Upper-case hexadecimal, at least minDigits digits (zero-padded), as "%0*X".
    SafeText& appendHex(uint64_t value, int minDigits);
    SafeText& appendDec(int64_t value);
    // Unsigned decimal, at least minDigits digits (zero-padded).
    SafeText& appendUDec(uint64_t value, int minDigits);

    const char* c_str() const { return m_buffer; }
    size_t size() const { return m_length; }
    bool isCut() const { return m_cut; }
    void clear();

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_cut = false;
};

}  // namespace zq::platform
