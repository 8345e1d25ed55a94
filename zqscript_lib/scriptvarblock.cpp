/*
 * Creates a new block variable on the heap, ignoring all factory arguments.
 */
#include "zqscript_lib/scriptvarblock.h"

namespace zq {

CScriptVar* CScriptVarBlock::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarBlock();
}

}  // namespace zq
