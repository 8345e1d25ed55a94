#pragma once
// CScriptVarSerialbuffer: the "serialbuffer" class. A serial buffer of bytes.

#include "zqscript_lib/scriptvar.h"

namespace zq {

class CScriptCommandSet;
class CScriptClasses;

class CScriptVarSerialbuffer : public CScriptVar {
public:
    const char* getTypeName() override { return "serialbuffer"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet*) { return true; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarSerialbuffer(); }
};

}  // namespace zq
