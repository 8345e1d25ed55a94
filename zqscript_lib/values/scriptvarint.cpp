// The int and bool types.

#include "zqscript_lib/values/scriptvarint.h"

#include "zqgen_lib/io/datastream.h"

namespace zq {

CScriptVar* CScriptVarInt::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    // Exactly this class: expressions may read and write its value in place.
    auto* var = new CScriptVarInt();
    var->valueKind = VK_INT;
    return var;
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
