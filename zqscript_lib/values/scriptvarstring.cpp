// The text type: its value, conversions and saved form.

#include "zqscript_lib/values/scriptvarstring.h"

#include <cstring>
#include <string>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {

// Keeps script text in a heap array owned by the variable and exposes it as a handle. The handle
// is registered with the address of the text pointer, not of the characters, so it stays good when
// the array is replaced or grown, and it has to be removed before the variable goes away.
// Assignment and loading store a fresh copy through setText.
CScriptVarString::~CScriptVarString()
{
    if (handle)
        scriptHandles().remove(handle);
    delete[] text;
}

int32_t CScriptVarString::getValue()
{
    if (!text)
        return 0;
    if (!handle)
        handle = scriptHandles().addText(&text);
    return static_cast<int32_t>(handle);
}

bool CScriptVarString::setValue(int32_t value)
{
    const char* source = nullptr;
    if (!scriptTextOfValue(value, &source)) {
        setText(nullptr);
        return false;
    }
    if (source == text)
        return true;
    setText(source);
    return true;
}

void CScriptVarString::setText(const char* newText)
{
    setText(newText, newText ? strlen(newText) : 0);
}

void CScriptVarString::setText(const char* newText, size_t length)
{
    if (!newText) {
        delete[] text;
        text = nullptr;
        textLength = 0;
        capacity = 0;
        return;
    }
    // Copied before the old array is freed, so newText may point into the current text.
    char* copy = new char[length + 1];
    memcpy(copy, newText, length);
    copy[length] = 0;
    delete[] text;
    text = copy;
    // Stops at the first zero byte: 5 bytes holding "ab", a zero and "cd" give textLength 2 but
    // capacity 6.
    textLength = strnlen(copy, length);
    capacity = length + 1;
}

void CScriptVarString::appendText(const char* more, size_t length)
{
    const size_t needed = textLength + length + 1;
    if (!text || needed > capacity) {
        // At least doubles: "abc" in 4 bytes plus 2 more needs 6 and gets 8, so another 2 fit
        // without a new array.
        const size_t grown = needed > 2 * capacity ? needed : 2 * capacity;
        char* bigger = new char[grown];
        if (text)
            memcpy(bigger, text, textLength);
        delete[] text;
        text = bigger;
        capacity = grown;
    }
    memcpy(text + textLength, more, length);
    text[textLength + length] = 0;
    textLength += strnlen(text + textLength, length);
}

bool CScriptVarString::save(_datastream& stream)
{
    stream.writeText(text ? text : "");
    return !stream.hasFailed();
}

bool CScriptVarString::load(_datastream& stream)
{
    std::string loaded;
    const bool ok = scriptReadText(stream, loaded);
    setText(loaded.c_str(), loaded.size());
    return ok;
}

CScriptVar* CScriptVarString::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarString();
}

}  // namespace zq
