// The operand interface and the literal operands.

#include "zqscript_lib/program/scriptparam.h"

#include <cstring>

#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

namespace {
// Operands build their source text lazily, and the cached-value functions of the base class report
// a call that the operand kind does not override. A text set as a shared part is cut out at the
// first request and kept as a plain string from then on.
constexpr const char* kSource = "zqscript_lib\\ScriptParam";
}

const char* CScriptParam::getSourceText() const
{
    // With the text "a+bcd", begin 2, end 5 and zero set, the part is "0bcd" before form sees it.
    // Dropping the shared source afterwards ends this operand's hold on the statement text.
    if (sharedSource) {
        const SharedSource& source = *sharedSource;
        std::string part = source.zero ? "0" : "";
        part.append(*source.text, source.begin, source.end - source.begin);
        sourceText = source.form ? source.form(part) : std::move(part);
        sharedSource.reset();
    }
    return sourceText.c_str();
}

void CScriptParam::setSourceText(const char* text)
{
    // A part still pending would replace this text at the next getSourceText.
    sharedSource.reset();
    sourceText = text ? text : "";
}

void CScriptParam::setSourceText(SharedSource source)
{
    sourceText.clear();
    sharedSource = std::make_unique<SharedSource>(std::move(source));
}

int32_t CScriptParam::cv_getLong()
{
    scriptAssertReport(kSource, __LINE__, "CScriptParam::cv_getLong");
    return 0;
}

float CScriptParam::cv_getFloat()
{
    scriptAssertReport(kSource, __LINE__, "CScriptParam::cv_getFloat");
    return 0.0f;
}

void CScriptParam::cv_setLong(int32_t)
{
    scriptAssertReport(kSource, __LINE__, "CScriptParam::cv_setLong");
}

void CScriptParam::cv_setFloat(float)
{
    scriptAssertReport(kSource, __LINE__, "CScriptParam::cv_setFloat");
}

bool CScriptParam::cv_hasCv()
{
    scriptAssertReport(kSource, __LINE__, "CScriptParam::cv_hasCv");
    return false;
}

int32_t CScriptParamValue::getValue()
{
    return floatValue ? scriptFloatToInt(value.f) : value.i;
}

CScriptParamString::CScriptParamString(const char* source, bool processEscapes)
{
    if (!source)
        source = "";
    const size_t length = strlen(source);
    // Escapes only shorten the text, so the source length plus the terminator is enough.
    text = new char[length + 1];
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = source[i];
        if (static_cast<unsigned char>(c) == 255)
            c = ' ';
        // A backslash at the very end, or before any other character, stays as it is.
        if (processEscapes && c == '\\' && i + 1 < length) {
            const char next = source[i + 1];
            const char* from = "\"\\nrt";
            const char* to = "\"\\\n\r\t";
            const char* hit = strchr(from, next);
            if (next != 0 && hit) {
                // Both lists run in parallel: n is at index 2 of from, and index 2 of to is the
                // newline.
                c = to[hit - from];
                ++i;
            }
        }
        text[out++] = c;
    }
    text[out] = 0;
    handle = scriptHandles().addText(&text);
}

CScriptParamString::~CScriptParamString()
{
    // The table was given the address of the text pointer, so the handle goes before the memory
    // does.
    scriptHandles().remove(handle);
    delete[] text;
}

}  // namespace zq
