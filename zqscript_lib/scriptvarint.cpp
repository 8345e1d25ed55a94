/*
 * Creates a new integer variable on the heap, ignoring all factory arguments.
 */
#include "zqscript_lib/scriptvarint.h"

namespace zq {

CScriptVar* CScriptVarInt::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarInt();
}

}  // namespace zq
