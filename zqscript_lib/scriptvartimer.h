#pragma once
// CScriptVarTimer: the "timer" class. An interval timer on the game clock.

#include "zqscript_lib/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarTimer : public CScriptVarInt {
public:
    const char* getTypeName() override { return "timer"; }

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet*) { return true; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarTimer(); }
};

}  // namespace zq
