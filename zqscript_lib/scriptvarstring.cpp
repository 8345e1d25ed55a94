/*
 * Holds a script text in a heap buffer that the variable owns, and presents it as an integer
 * handle. The handle is made by the first getValue that finds a text, then reused until the
 * destructor removes it. It is registered with the address of the text pointer, not of the buffer,
 * which setText replaces.
 */
#include "zqscript_lib/scriptvarstring.h"

#include <cstring>

#include "zqgen_lib/datastream.h"
#include "zqscript_lib/scripthandles.h"
#include "zqscript_lib/scriptvars.h"

namespace zq {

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
        return;
    }
    // Copying before the old buffer is freed lets newText point into the current text.
    char* copy = new char[length + 1];
    memcpy(copy, newText, length);
    copy[length] = 0;
    delete[] text;
    text = copy;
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
    // Whatever was read replaces the text even when loading failed; only the result tells.
    setText(loaded.c_str(), loaded.size());
    return ok;
}

CScriptVar* CScriptVarString::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarString();
}

}  // namespace zq
