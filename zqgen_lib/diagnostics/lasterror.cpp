// CLastError: setting, adding to and clearing the held error text.

#include "zqgen_lib/diagnostics/lasterror.h"

#include "zqgen_lib/diagnostics/scratchformat.h"

#include <cstring>

namespace zq {

namespace {

// The result comes from new[] and belongs to the caller; replace frees it with delete[].
char* copyOf(const char* first, const char* second = "")
{
    const size_t a = std::strlen(first);
    const size_t b = std::strlen(second);
    char* text = new char[a + b + 1];
    std::memcpy(text, first, a);
    // The extra byte brings the second text's terminator along: "ab" and "c" take 2 + 1 + 1 = 4
    // bytes.
    std::memcpy(text + a, second, b + 1);
    return text;
}

}  // namespace

CLastError::CLastError(const CLastError& other)
    : m_text(other.m_text ? copyOf(other.m_text) : nullptr)
{
}

CLastError& CLastError::operator=(const CLastError& other)
{
    // The copy is made before replace frees the old text, so a failed allocation leaves this
    // object unchanged.
    if (this != &other)
        replace(other.m_text ? copyOf(other.m_text) : nullptr);
    return *this;
}

CLastError::~CLastError()
{
    clear();
}

void CLastError::setErrorV(const char* format, va_list args)
{
    replace(copyOf(formatScratchV(kErrorScratchSize, format, args)));
}

void CLastError::setError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    setErrorV(format, args);
    va_end(args);
}

void CLastError::addErrorV(const char* format, va_list args)
{
    const char* added = formatScratchV(kErrorScratchSize, format, args);
    // With no text held, getError() gives "", so the first addError works like setError. The
    // joined copy exists before the old text is freed.
    replace(copyOf(getError(), added));
}

void CLastError::addError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    addErrorV(format, args);
    va_end(args);
}

void CLastError::clear()
{
    replace(nullptr);
}

void CLastError::replace(char* text)
{
    delete[] m_text;
    m_text = text;
}

}  // namespace zq
