#pragma once
// CScriptVarString: the "string" class. Its value is a text handle (see scripthandles.h): the
// handle is made the first time the value is read and stays the same for the variable's life,
// always reading the variable's current text.

#include <cstddef>

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptClasses;
class CScriptCommandSet;

class CScriptVarString : public CScriptVar {
public:
    CScriptVarString() = default;
    ~CScriptVarString() override;

    int32_t getValue() override;
    // Copies the text the value stands for; 0 gives no text, anything but a live text handle
    // raises "tried to copy invalid string from address: 0x%08X" and leaves no text.
    bool setValue(int32_t value) override;
    bool isString() override { return true; }
    // A data-stream text (none: the empty text).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;
    const char* getTypeName() override { return "string"; }

    const char* getText() const { return text; }
    // Replaces the text by a copy (null: no text).
    void setText(const char* newText);
    void setText(const char* newText, size_t length);
    // Appends length bytes to the text (no text: to the empty text). The text grows in place, so
    // that building a string piece by piece does not copy it again each time.
    void appendText(const char* more, size_t length);

    // Registers the string commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

private:
    char* text = nullptr;
    // strlen(text), and the bytes text has room for (0: no text).
    size_t textLength = 0;
    size_t capacity = 0;
    uint32_t handle = 0;
};

}  // namespace zq
