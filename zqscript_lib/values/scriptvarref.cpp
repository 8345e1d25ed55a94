// References to variables and their members.

#include "zqscript_lib/values/scriptvarref.h"

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/values/scriptsaveids.h"

namespace zq {

// Takes the place of setTarget once load has read the identity. It drops no earlier target, so it
// expects a reference that holds none, as CScriptVars::load makes it.
void CScriptVarRef::bindLoadedTarget(CScriptVar* loadedTarget)
{
    // The other reference must be bound already: until then its target is null, and this one would
    // end up null too.
    if (loadedTarget && loadedTarget->isReference())
        loadedTarget = static_cast<CScriptVarRef*>(loadedTarget)->target;
    target = loadedTarget;
    // load ran this without a target and got VK_OTHER; only now can a whole int or float give
    // VK_REF_PLAIN.
    noteKind();
}

bool CScriptVarRef::save(_datastream& stream)
{
    stream << scriptSaveId(target) << memberIndex;
    return !stream.hasFailed();
}

bool CScriptVarRef::load(_datastream& stream)
{
    // Only the identity is kept here; target stays unset until bindLoadedTarget.
    stream >> savedTargetId >> memberIndex;
    noteKind();
    return !stream.hasFailed();
}

int32_t CScriptVarRef::getValue()
{
    if (!target)
        return 0;
    // A negative memberIndex means the whole variable, 0 and up one member of it.
    return memberIndex < 0 ? target->getValue() : target->getMemberValue(memberIndex);
}

bool CScriptVarRef::setValue(int32_t value)
{
    if (!target)
        return false;
    return memberIndex < 0 ? target->setValue(value) : target->setMemberValue(memberIndex, value);
}

bool CScriptVarRef::isFloat()
{
    // A reference to a member never reports a float, so the float accessors below go through the
    // integer value for members.
    return target && memberIndex < 0 && target->isFloat();
}

float CScriptVarRef::getFloatValue()
{
    if (!target)
        return 0.0f;
    return memberIndex < 0 ? target->getFloatValue() : static_cast<float>(getValue());
}

bool CScriptVarRef::setFloatValue(float value)
{
    if (!target)
        return false;
    // For a member the value is cut to an integer first, then takes the setValue path.
    return memberIndex < 0 ? target->setFloatValue(value) : setValue(scriptFloatToInt(value));
}

bool CScriptVarRef::isString()
{
    return target && memberIndex < 0 && target->isString();
}

int32_t CScriptVarRef::getClassIndex()
{
    return target ? target->getClassIndex() : classIndex;
}

void CScriptVarRef::getClassInfo(CScriptClassRow* row)
{
    // Without a target the caller's row is left untouched.
    if (target)
        target->getClassInfo(row);
}

const char* CScriptVarRef::getTypeName()
{
    return target ? target->getTypeName() : "reference";
}

bool CScriptVarRef::isArray()
{
    return target && target->isArray();
}

CScriptVar* CScriptVarRef::getReferencedVar()
{
    // Without a target the reference answers with itself, not null.
    return target ? target->getReferencedVar() : this;
}

CScriptVar* CScriptVarRef::getArrayElement(int32_t index)
{
    return target ? target->getArrayElement(index) : nullptr;
}

CScriptVar* CScriptVarRef::addArrayElement()
{
    return target ? target->addArrayElement() : nullptr;
}

bool CScriptVarRef::deleteArrayElement(int32_t index)
{
    return target && target->deleteArrayElement(index);
}

int32_t CScriptVarRef::getElementClass()
{
    return target ? target->getElementClass() : -1;
}

CScriptVar* CScriptVarRef::doElementCreation()
{
    return target ? target->doElementCreation() : nullptr;
}

bool CScriptVarRef::setMemberValue(int32_t member, int32_t value)
{
    // memberIndex plays no part here: a reference to member 2 asked for member 5 reaches member 5
    // of the target.
    return target && target->setMemberValue(member, value);
}

int32_t CScriptVarRef::getMemberValue(int32_t member)
{
    return target ? target->getMemberValue(member) : 0;
}

bool CScriptVarRef::setMemberFloatValue(int32_t member, float value)
{
    return target && target->setMemberFloatValue(member, value);
}

float CScriptVarRef::getMemberFloatValue(int32_t member)
{
    return target ? target->getMemberFloatValue(member) : 0.0f;
}

CScriptVar* CScriptVarRef::getMemberVar(int32_t member)
{
    return target ? target->getMemberVar(member) : nullptr;
}

}  // namespace zq
