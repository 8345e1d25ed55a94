#pragma once
// CScriptVarSaveable: the script class "saveable", an integer that registers itself with the
// script saveables under its qualified name and can take over the value a save game stored for
// that name (method load).

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarSaveable : public CScriptVarInt {
public:
    // Registers under the qualified name of the variable's name on the running thread.
    explicit CScriptVarSaveable(const char* varName);
    ~CScriptVarSaveable() override;
    CScriptVarSaveable(const CScriptVarSaveable&) = delete;
    CScriptVarSaveable& operator=(const CScriptVarSaveable&) = delete;

    const char* getTypeName() override { return "saveable"; }
    // Takes the stored value of the variable's record when it has one: true then.
    bool loadStored();

    static CScriptVar* factory(const char* varName, CScriptClasses*, CScriptClassRow*, int32_t);
    // The callback of "saveable.load"; null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
