#pragma once
// CScriptVarArray: a typed array variable; it owns its element variables, all of one class.
// Its value is an array handle (see scripthandles.h). Member 0 is "size".

#include <typeinfo>
#include <vector>

#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScript;
class CScriptLine;
class CScriptParam;

class CScriptVarArray : public CScriptVar {
public:
    static constexpr size_t RESERVE = 256;

    // classes null: a prototype used to register the array methods.
    CScriptVarArray(CScriptClasses* classes, int32_t arrayClass);
    ~CScriptVarArray() override;

    int32_t getValue() override;
    // Takes another array of the same element class (its elements' 32-bit values).
    bool setValue(int32_t value) override;
    void getClassInfo(CScriptClassRow* row) override;
    const char* getTypeName() override;
    bool isArray() override { return true; }
    CScriptVar* getArrayElement(int32_t index) override;
    CScriptVar* addArrayElement() override;
    bool deleteArrayElement(int32_t index) override;
    int32_t getElementClass() override { return elementClass; }
    CScriptVar* doElementCreation() override;
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    // Slot 27: releases every element.
    virtual void clear();
    // The array record: element class, array class, count, then per element its type name,
    // identity, flags, reference count and payload between "8" marks.
    bool save(_datastream& stream) override;
    // Empties the array and reads the record; elements are made by the factory of their saved
    // type name (an unknown name leaves no element to fill and fails).
    bool load(_datastream& stream) override;

    int32_t size() const { return static_cast<int32_t>(elements.size()); }
    CScriptVar* elementAt(int32_t index) const
    {
        return (index >= 0 && index < size()) ? elements[index] : nullptr;
    }
    // The array a value stands for, or null (and the invalid-handle error).
    static CScriptVarArray* fromValue(int32_t value);
    // The member table of every array class: one member "size".
    static void membersInit(CScriptClassRow* row);
    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

    // The array methods (command callbacks, see scriptcommandset.h).
    static bool cmdAdd(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
    static bool cmdDelete(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
    static bool cmdSwap(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
    static bool cmdClear(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
    static bool cmdFill(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
    static bool cmdAppend(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);

protected:
    // Appends an element set from the operand (as a float when the operand is a float).
    bool appendFrom(CScriptParam* param);

    std::vector<CScriptVar*> elements;
    ScriptVarFactory elementFactory = nullptr;
    int32_t elementClass = SCRIPT_NONE;
    int32_t arrayClass = SCRIPT_NONE;
    CScriptClasses* classes;
    uint32_t handle = 0;
};

class CScriptVarIntArray : public CScriptVarArray {
public:
    using CScriptVarArray::CScriptVarArray;
    const char* getTypeName() override { return "array.int"; }
    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);
    static bool cmdFind(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
};

// The variable as an array whose elements are read in place by index (an int or float array of
// exactly these types, compared by their records' addresses: a copy of one elsewhere only sends
// the read the general way); null for any other variable.
inline CScriptVarArray* scriptQuickArray(CScriptVar* var)
{
    const std::type_info* type = &typeid(*var);
    if (type != &typeid(CScriptVarArray) && type != &typeid(CScriptVarIntArray))
        return nullptr;
    return static_cast<CScriptVarArray*>(var);
}

class CScriptVarStringArray : public CScriptVarArray {
public:
    using CScriptVarArray::CScriptVarArray;
    const char* getTypeName() override { return "array.string"; }
    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);
    static bool cmdFind(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);
};

}  // namespace zq
