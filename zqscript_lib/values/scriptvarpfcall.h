#pragma once
// CScriptVarPFCall: the "pfc" class. Its value is the index of a line that holds a script-function
// call (made by "pfunc"); its method "call" sets the call up on the current thread.

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarPFCall : public CScriptVarInt {
public:
    const char* getTypeName() override { return "pfc"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarPFCall(); }
};

}  // namespace zq
