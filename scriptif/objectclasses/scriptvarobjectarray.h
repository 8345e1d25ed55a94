#pragma once
// CScriptVarObjectArray: the script class "array.object", an array of object variables that
// scripts use as the handle on a squad. Its lead object is the object of the first element that
// designates a live object; most methods act on the lead object and its squad.

#include "objects/records/object.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <cstdint>

namespace zq {

class CScriptVarObject;

class CScriptVarObjectArray : public CScriptVarArray {
public:
    // The element index that selects the lead element.
    static constexpr int32_t kLeadIndex = INT32_MIN;

    // Elements are of class "object" whatever the array class (array.objectsector too).
    CScriptVarObjectArray(CScriptClasses* classes, int32_t arrayClass);

    const char* getTypeName() override { return "array.object"; }
    // kLeadIndex: the lead element, element 0 when no element is live, and for an empty array a
    // shared variable that designates no object. Other indexes: the ordinary element access.
    CScriptVar* getArrayElement(int32_t index) override;

    // The object of the first element that designates a live object; null when none does.
    _OBJECT* leadObject() const;
    // The element's variable (null for another class or outside the array).
    CScriptVarObject* objectElement(int32_t index) const;

    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);
    // The callback of a method by its full name ("array.object.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
    // The array a parameter names when it is an object array; null otherwise.
    static CScriptVarObjectArray* of(CScriptVar* var);

    // The methods' access to the elements.
    void sortBySortValue();
    void removeDeadAndRepeatedOpsIds();
    void fillWith(const std::vector<_OBJECT*>& objects);
};

}  // namespace zq
