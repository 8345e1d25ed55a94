#pragma once
// CScriptVarKeyValue: the "keyvalue" class. An ordered map of 32-bit keys to 32-bit values.

#include "zqscript_lib/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarKeyValue : public CScriptVarInt {
public:
    const char* getTypeName() override { return "keyvalue"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet*) { return true; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarKeyValue(); }
};

}  // namespace zq
