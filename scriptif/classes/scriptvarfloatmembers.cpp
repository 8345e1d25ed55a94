// The float-member value classes: handles and member access.
#include "scriptif/classes/scriptvarfloatmembers.h"

#include "zqscript_lib/scripthandles.h"
#include "zqscript_lib/support/scripterror.h"

namespace zq {

CScriptVarFloatMembers::~CScriptVarFloatMembers()
{
    // Without this the table would go on handing out a pointer to a destroyed variable. Zero means
    // no handle was ever made.
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptVarFloatMembers::getValue()
{
    // The handle is made on the first read and returned unchanged afterwards.
    if (!handle)
        handle = scriptHandles().add(kind, this);
    return static_cast<int32_t>(handle);
}

CScriptVarFloatMembers* CScriptVarFloatMembers::sameKind(int32_t value)
{
    // Looking up by kind is what justifies the cast: handles of another class are not accepted.
    auto* other = static_cast<CScriptVarFloatMembers*>(scriptHandles().find(static_cast<uint32_t>(value), kind));
    if (!other)
        scriptRaise("tried to copy invalid %s from handle: 0x%08X", getTypeName(), static_cast<uint32_t>(value));
    return other;
}

bool CScriptVarFloatMembers::setMemberValue(int32_t index, int32_t value)
{
    // Floats hold whole numbers exactly only up to 16777216; 16777217 is stored as 16777216.
    return setMemberFloatValue(index, static_cast<float>(value));
}

int32_t CScriptVarFloatMembers::getMemberValue(int32_t index)
{
    return scriptFloatToInt(getMemberFloatValue(index));
}

bool CScriptVarFloatMembers::setMemberFloatValue(int32_t index, float value)
{
    float* target = member(index);
    if (!target)
        return false;
    *target = value;
    return true;
}

float CScriptVarFloatMembers::getMemberFloatValue(int32_t index)
{
    const float* source = member(index);
    return source ? *source : 0.0f;
}

}  // namespace zq
