/*
 * Creates a new float variable on the heap, ignoring all factory arguments.
 */
#include "zqscript_lib/scriptvarfloat.h"

namespace zq {

CScriptVar* CScriptVarFloat::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarFloat();
}

}  // namespace zq
