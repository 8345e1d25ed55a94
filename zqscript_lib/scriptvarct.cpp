/*
 * Serves as the object for registered classes, where the value, reference, array element and
 * member operations only report an assertion and return a neutral 0, false or null. Just the type
 * name, the array test and the element class give real answers, taken from the class row passed at
 * construction. Those three accept a null row, so an object without one can still be asked what it
 * is.
 */
#include "zqscript_lib/scriptvarct.h"

#include "zqscript_lib/scriptclasses.h"
#include "zqscript_lib/scripterror.h"

namespace zq {

namespace {
constexpr const char* kSource = "scriptvarct";

void report(const char* method)
{
    // __LINE__ is this line for each report, so the method text is what identifies the operation
    // that was called.
    scriptAssertReport(kSource, __LINE__, method);
}
}  // namespace

CScriptVarCT::CScriptVarCT(CScriptClassRow* classRow, int32_t index, bool blockClass)
    : row(classRow), isBlockClass(blockClass)
{
    classIndex = index;
}

int32_t CScriptVarCT::getValue()
{
    report("CScriptVarCT::getValue");
    return 0;
}

bool CScriptVarCT::setValue(int32_t)
{
    report("CScriptVarCT::setValue");
    return false;
}

bool CScriptVarCT::isFloat()
{
    report("CScriptVarCT::isFloat");
    return false;
}

float CScriptVarCT::getFloatValue()
{
    report("CScriptVarCT::getFloatValue");
    return 0.0f;
}

bool CScriptVarCT::setFloatValue(float)
{
    report("CScriptVarCT::setFloatValue");
    return false;
}

bool CScriptVarCT::isString()
{
    report("CScriptVarCT::isString");
    return false;
}

void CScriptVarCT::getClassInfo(CScriptClassRow*)
{
    report("CScriptVarCT::getClassInfo");
}

const char* CScriptVarCT::getTypeName()
{
    // The block test comes before the row, so a block class answers "block" whatever its row is
    // called. CScriptVars::isMarker compares against exactly this text to recognise markers.
    if (isBlockClass)
        return "block";
    return row ? row->name.c_str() : "";
}

bool CScriptVarCT::isArray()
{
    // Without a row the object counts as no array.
    return row && (row->classFlags & CScriptClassRow::CF_ARRAY);
}

bool CScriptVarCT::isReference()
{
    report("CScriptVarCT::isReference");
    return false;
}

CScriptVar* CScriptVarCT::getReferencedVar()
{
    report("CScriptVarCT::getReferencedVar");
    return nullptr;
}

CScriptVar* CScriptVarCT::getArrayElement(int32_t)
{
    report("CScriptVarCT::getArrayElement");
    return nullptr;
}

CScriptVar* CScriptVarCT::addArrayElement()
{
    report("CScriptVarCT::addArrayElement");
    return nullptr;
}

bool CScriptVarCT::deleteArrayElement(int32_t)
{
    report("CScriptVarCT::deleteArrayElement");
    return false;
}

int32_t CScriptVarCT::getElementClass()
{
    // SCRIPT_NONE means there is no row to name an element class.
    return row ? row->elementClass : SCRIPT_NONE;
}

CScriptVar* CScriptVarCT::doElementCreation()
{
    report("CScriptVarCT::doElementCreation");
    return nullptr;
}

bool CScriptVarCT::setMemberValue(int32_t, int32_t)
{
    report("CScriptVarCT::setMemberValue");
    return false;
}

int32_t CScriptVarCT::getMemberValue(int32_t)
{
    report("CScriptVarCT::getMemberValue");
    return 0;
}

bool CScriptVarCT::setMemberFloatValue(int32_t, float)
{
    report("CScriptVarCT::setMemberFloatValue");
    return false;
}

float CScriptVarCT::getMemberFloatValue(int32_t)
{
    report("CScriptVarCT::getMemberFloatValue");
    return 0.0f;
}

CScriptVar* CScriptVarCT::getMemberVar(int32_t)
{
    report("CScriptVarCT::getMemberVar");
    return nullptr;
}

}  // namespace zq
