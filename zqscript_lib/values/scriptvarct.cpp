// The compile-time stand-in for a variable, which carries only its class.

#include "zqscript_lib/values/scriptvarct.h"

#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptclasses.h"

namespace zq {

namespace {
// Stands in for a variable while only its class is known. The type name, array test and element
// class are answered from the class row; the value, reference, element and member accessors hold
// no data, so they report an internal error and hand back a neutral result such as 0, false or
// null.
constexpr const char* kSource = "scriptvarct";

void report(const char* method, int line)
{
    // The line is passed in because __LINE__ expanded here would name this helper instead of the
    // accessor that was called.
    scriptAssertReport(kSource, line, method);
}
}  // namespace

CScriptVarCT::CScriptVarCT(CScriptClassRow* classRow, int32_t index, bool blockClass)
    : row(classRow), isBlockClass(blockClass)
{
    // Assigned in the body because the field is inherited, and a constructor's initializer list
    // can only name its own class's members.
    classIndex = index;
}

int32_t CScriptVarCT::getValue()
{
    report("CScriptVarCT::getValue", __LINE__);
    return 0;
}

bool CScriptVarCT::setValue(int32_t)
{
    report("CScriptVarCT::setValue", __LINE__);
    return false;
}

bool CScriptVarCT::isFloat()
{
    report("CScriptVarCT::isFloat", __LINE__);
    return false;
}

float CScriptVarCT::getFloatValue()
{
    report("CScriptVarCT::getFloatValue", __LINE__);
    return 0.0f;
}

bool CScriptVarCT::setFloatValue(float)
{
    report("CScriptVarCT::setFloatValue", __LINE__);
    return false;
}

bool CScriptVarCT::isString()
{
    report("CScriptVarCT::isString", __LINE__);
    return false;
}

void CScriptVarCT::getClassInfo(CScriptClassRow*)
{
    // The caller's row is left untouched.
    report("CScriptVarCT::getClassInfo", __LINE__);
}

const char* CScriptVarCT::getTypeName()
{
    if (isBlockClass)
        return "block";
    return row ? row->name.c_str() : "";
}

bool CScriptVarCT::isArray()
{
    return row && (row->classFlags & CScriptClassRow::CF_ARRAY);
}

bool CScriptVarCT::isReference()
{
    report("CScriptVarCT::isReference", __LINE__);
    return false;
}

CScriptVar* CScriptVarCT::getReferencedVar()
{
    report("CScriptVarCT::getReferencedVar", __LINE__);
    return nullptr;
}

CScriptVar* CScriptVarCT::getArrayElement(int32_t)
{
    report("CScriptVarCT::getArrayElement", __LINE__);
    return nullptr;
}

CScriptVar* CScriptVarCT::addArrayElement()
{
    report("CScriptVarCT::addArrayElement", __LINE__);
    return nullptr;
}

bool CScriptVarCT::deleteArrayElement(int32_t)
{
    report("CScriptVarCT::deleteArrayElement", __LINE__);
    return false;
}

int32_t CScriptVarCT::getElementClass()
{
    return row ? row->elementClass : SCRIPT_NONE;
}

CScriptVar* CScriptVarCT::doElementCreation()
{
    report("CScriptVarCT::doElementCreation", __LINE__);
    return nullptr;
}

bool CScriptVarCT::setMemberValue(int32_t, int32_t)
{
    report("CScriptVarCT::setMemberValue", __LINE__);
    return false;
}

int32_t CScriptVarCT::getMemberValue(int32_t)
{
    report("CScriptVarCT::getMemberValue", __LINE__);
    return 0;
}

bool CScriptVarCT::setMemberFloatValue(int32_t, float)
{
    report("CScriptVarCT::setMemberFloatValue", __LINE__);
    return false;
}

float CScriptVarCT::getMemberFloatValue(int32_t)
{
    report("CScriptVarCT::getMemberFloatValue", __LINE__);
    return 0.0f;
}

CScriptVar* CScriptVarCT::getMemberVar(int32_t)
{
    report("CScriptVarCT::getMemberVar", __LINE__);
    return nullptr;
}

}  // namespace zq
