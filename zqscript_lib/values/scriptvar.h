#pragma once
// CScriptVar: the contract of every value a script holds. A type overrides what it supports and
// inherits a safe default for everything else. Values travel as signed 32-bit numbers; a text, an
// array, a serial buffer or an object travels as a handle of the script handle table.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace zq {

class _datastream;
struct CScriptClassRow;

// Class index, label, command and stack look-ups answer this for "none".
constexpr int32_t SCRIPT_NONE = static_cast<int32_t>(0x80000000u);

class CScriptVar {
public:
    // varFlags
    static constexpr uint16_t VF_ORPHANED = 0x0001;
    static constexpr uint16_t VF_BLOCK_LOOP = 0x0002;
    static constexpr uint16_t VF_BLOCK_SWITCH = 0x0004;
    static constexpr uint16_t VF_BLOCK_ATONCE = 0x0008;
    static constexpr uint16_t VF_BLOCK_FUNCTION = 0x0010;
    static constexpr uint16_t VF_BLOCK_LOCK = 0x0020;
    static constexpr uint16_t VF_LOOSE = 0x0040;

    // valueKind: what the variable is exactly, so that expressions read and write a plain int or
    // float without a virtual call. Only the int and float factories set it; every other type
    // (a derived one) keeps VK_OTHER and is reached through its virtual functions. A reference to
    // a whole plain int or float is VK_REF_PLAIN: its target is read and written in place.
    static constexpr uint8_t VK_OTHER = 0;
    static constexpr uint8_t VK_INT = 1;
    static constexpr uint8_t VK_FLOAT = 2;
    static constexpr uint8_t VK_REF_PLAIN = 3;

    CScriptVar() = default;
    CScriptVar(const CScriptVar&) = delete;
    CScriptVar& operator=(const CScriptVar&) = delete;
    virtual ~CScriptVar() = default;

    // Variables come and go with every block, call and local: small ones are recycled through
    // per-thread free lists instead of the general heap.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size);

    // The owner gives the variable up: destroyed unless references still hold it.
    virtual void release();
    virtual int32_t getValue() { return 0; }
    virtual bool setValue(int32_t) { return false; }
    virtual bool isFloat() { return false; }
    virtual float getFloatValue() { return 0.0f; }
    virtual bool setFloatValue(float) { return false; }
    virtual bool isString() { return false; }
    virtual int32_t getClassIndex() { return classIndex; }
    // Fills the row's member table (types with members).
    virtual void getClassInfo(CScriptClassRow*) {}
    virtual const char* getTypeName() = 0;
    virtual bool isArray() { return false; }
    virtual bool isReference() { return false; }
    virtual bool isDynamic() { return false; }
    virtual CScriptVar* getReferencedVar() { return this; }
    virtual CScriptVar* getArrayElement(int32_t) { return nullptr; }
    virtual CScriptVar* addArrayElement() { return nullptr; }
    virtual bool deleteArrayElement(int32_t) { return false; }
    virtual int32_t getElementClass() { return -1; }
    virtual CScriptVar* doElementCreation() { return nullptr; }
    virtual bool setMemberValue(int32_t, int32_t) { return false; }
    virtual int32_t getMemberValue(int32_t) { return 0; }
    virtual bool setMemberFloatValue(int32_t member, float value)
    {
        return setMemberValue(member, static_cast<int32_t>(value));
    }
    virtual float getMemberFloatValue(int32_t member) { return static_cast<float>(getMemberValue(member)); }
    virtual CScriptVar* getMemberVar(int32_t) { return nullptr; }
    virtual bool save(_datastream&) { return true; }
    virtual bool load(_datastream&) { return true; }

    // How many CScriptVarRef objects point at this variable. Kept wider than the 16 bits of the
    // save record so that many references can never wrap the count.
    int32_t refCount = 0;
    uint16_t varFlags = 0;
    uint8_t valueKind = VK_OTHER;
    // A call parameter's variable made in a block of its stack's cells (CScriptVars::makeIntCell
    // and its neighbours) says so with its exact type, so that its frame's pop can take it apart
    // without virtual calls and keep the block for the next call; 0 for every other variable.
    static constexpr uint8_t CELL_NONE = 0;
    static constexpr uint8_t CELL_INT = 1;
    static constexpr uint8_t CELL_FLOAT = 2;
    static constexpr uint8_t CELL_REF = 3;
    uint8_t cell = CELL_NONE;
    int32_t classIndex = SCRIPT_NONE;
    // Identity of the variable in the save stream it was loaded from.
    uint32_t savedId = 0;
};

// Converts a float to a 32-bit integer toward zero, saturating (NaN gives 0): the library's one
// saturating conversion. Values in range convert inline; the rest (and NaN) take the saturating
// path.
int32_t scriptFloatToIntSaturated(float value);
inline int32_t scriptFloatToInt(float value)
{
    if (value > -2147483648.0f && value < 2147483648.0f)
        return static_cast<int32_t>(value);
    return scriptFloatToIntSaturated(value);
}

// The variable as a T (of class T or derived from it), or null. A variable of class T itself is
// recognised by its type record's address, without the general cast's search.
template <typename T>
T* scriptVarAs(CScriptVar* var)
{
    if (!var)
        return nullptr;
    if (&typeid(*var) == &typeid(T))
        return static_cast<T*>(var);
    return dynamic_cast<T*>(var);
}

}  // namespace zq
