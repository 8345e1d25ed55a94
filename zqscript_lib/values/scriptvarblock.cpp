// Block markers of the variable stack.

#include "zqscript_lib/values/scriptvarblock.h"

namespace zq {

CScriptVar* CScriptVarBlock::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarBlock();
}

}  // namespace zq
