#pragma once
// CScriptVarFile: the "file" class. A file opened by the script.

#include "zqscript_lib/scriptvar.h"

namespace zq {

class CScriptCommandSet;
class CScriptClasses;

class CScriptVarFile : public CScriptVar {
public:
    const char* getTypeName() override { return "file"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet*) { return true; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarFile(); }
};

}  // namespace zq
