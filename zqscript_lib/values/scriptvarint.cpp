// The int and bool types.

#include "zqscript_lib/values/scriptvarint.h"

#include "zqgen_lib/datastream.h"

namespace zq {

CScriptVar* CScriptVarInt::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarInt();
}

bool CScriptVarInt::save(_datastream& stream)
{
    stream << value;
    return !stream.hasFailed();
}

bool CScriptVarInt::load(_datastream& stream)
{
    stream >> value;
    return !stream.hasFailed();
}

}  // namespace zq
