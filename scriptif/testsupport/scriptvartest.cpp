// CScriptVarTest: member access passed on to the object and text members.
#include "scriptif/testsupport/scriptvartest.h"

#include "scriptif/objectclasses/scriptvarobject.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

// Builds a composite value from two child variables and forwards member reads and writes to the
// child at the given index. The index check sits in getMemberVar, which the other accessors go
// through, so an unknown index gives false, 0 or null and touches no child.
CScriptVarTest::CScriptVarTest()
{
    members[0] = new CScriptVarObject();
    members[1] = new CScriptVarString();
}

CScriptVarTest::~CScriptVarTest()
{
    for (CScriptVar*& member : members) {
        if (member)
            member->release();
        member = nullptr;
    }
}

CScriptVar* CScriptVarTest::getMemberVar(int32_t member)
{
    // No reference is added for the caller; the composite keeps the one it releases in its
    // destructor.
    return member >= 0 && member < kMembers ? members[member] : nullptr;
}

bool CScriptVarTest::setMemberValue(int32_t member, int32_t value)
{
    CScriptVar* var = getMemberVar(member);
    // False means either an unknown index or a child that refused the value.
    return var && var->setValue(value);
}

int32_t CScriptVarTest::getMemberValue(int32_t member)
{
    CScriptVar* var = getMemberVar(member);
    return var ? var->getValue() : 0;
}

bool CScriptVarTest::setMemberFloatValue(int32_t member, float value)
{
    CScriptVar* var = getMemberVar(member);
    return var && var->setFloatValue(value);
}

float CScriptVarTest::getMemberFloatValue(int32_t member)
{
    CScriptVar* var = getMemberVar(member);
    return var ? var->getFloatValue() : 0.0f;
}

void CScriptVarTest::selfTest()
{
    CScriptVar* test = new CScriptVarTest();
    test->release();
}

}  // namespace zq
