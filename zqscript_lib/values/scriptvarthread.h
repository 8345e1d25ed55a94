#pragma once
// CScriptVarThread: the "thread" class. Its value is a thread id; the thread commands act on that
// thread. Called as functions ("thread::sleep"), the commands act on the thread running the line.

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarThread : public CScriptVarInt {
public:
    const char* getTypeName() override { return "thread"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarThread(); }
};

}  // namespace zq
