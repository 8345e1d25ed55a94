#pragma once
// A holder of one error text: the last error of an object (the script engine, a compiled line,
// the text templates). Formatted results are cut at 16,383 characters.

#include <cstdarg>

namespace zq {

class CLastError {
public:
    CLastError() = default;
    CLastError(const CLastError& other);
    CLastError& operator=(const CLastError& other);
    virtual ~CLastError();

    // Replaces the text by the formatted one.
    void setError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setErrorV(const char* format, va_list args);

    // Appends the formatted text to the existing one.
    void addError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void addErrorV(const char* format, va_list args);

    // Frees the text.
    void clear();

    // The text; "" when there is none.
    const char* getError() const { return m_text ? m_text : ""; }
    bool hasError() const { return m_text != nullptr; }

private:
    void replace(char* text);

    char* m_text = nullptr;
};

}  // namespace zq
