// The float type.

#include "zqscript_lib/values/scriptvarfloat.h"

#include "zqgen_lib/io/datastream.h"

namespace zq {

CScriptVar* CScriptVarFloat::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    // Exactly this class: expressions may read and write its value in place.
    auto* var = new CScriptVarFloat();
    var->valueKind = VK_FLOAT;
    return var;
}

bool CScriptVarFloat::save(_datastream& stream)
{
    stream << value;
    return !stream.hasFailed();
}

bool CScriptVarFloat::load(_datastream& stream)
{
    stream >> value;
    return !stream.hasFailed();
}

}  // namespace zq
