#pragma once
// CScriptVarBlock: a block marker on a thread's variable stack. Its value is the line a loop goes
// back to, a switch's value, the line a function returns to, or -1; its kind is in varFlags.

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptVarBlock : public CScriptVarInt {
public:
    CScriptVarBlock() : CScriptVarInt(-1) {}
    const char* getTypeName() override { return "block"; }

    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);
};

}  // namespace zq
