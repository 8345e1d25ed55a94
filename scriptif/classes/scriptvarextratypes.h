#pragma once
// Further script variable types of the game without methods of their own: "puregfxlist" (a
// sprite-list value) and the abstract CScriptVarSectors.

#include "zqscript_lib/values/scriptvar.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarPureGfxList : public CScriptVarInt {
public:
    const char* getTypeName() override { return "puregfxlist"; }
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarPureGfxList();
    }
};

// Adds nothing; its type name is left to a derived class.
class CScriptVarSectors : public CScriptVar {
public:
    const char* getTypeName() override = 0;
};

}  // namespace zq
