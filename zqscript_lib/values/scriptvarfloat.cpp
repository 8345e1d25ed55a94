// The float type.

#include "zqscript_lib/values/scriptvarfloat.h"

#include "zqgen_lib/datastream.h"

namespace zq {

CScriptVar* CScriptVarFloat::factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
{
    return new CScriptVarFloat();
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
