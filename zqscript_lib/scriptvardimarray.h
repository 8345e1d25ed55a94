#pragma once
// CScriptVarDimArray: the "dimarray" class. A fixed grid of up to three dimensions of 32-bit integers.

#include "zqscript_lib/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarDimArray : public CScriptVarInt {
public:
    const char* getTypeName() override { return "dimarray"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet*) { return true; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarDimArray(); }
};

}  // namespace zq
