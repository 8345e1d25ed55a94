#pragma once
// CScriptVarCT: the compile-time stand-in for a variable. It carries only its class, so that the
// compiler can check types before real variables exist; any value access is an internal error.

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptVarCT : public CScriptVar {
public:
    CScriptVarCT(CScriptClassRow* row, int32_t index, bool blockClass);

    void release() override { delete this; }
    int32_t getValue() override;
    bool setValue(int32_t value) override;
    bool isFloat() override;
    float getFloatValue() override;
    bool setFloatValue(float value) override;
    bool isString() override;
    void getClassInfo(CScriptClassRow* row) override;
    const char* getTypeName() override;
    bool isArray() override;
    bool isReference() override;
    CScriptVar* getReferencedVar() override;
    CScriptVar* getArrayElement(int32_t index) override;
    CScriptVar* addArrayElement() override;
    bool deleteArrayElement(int32_t index) override;
    int32_t getElementClass() override;
    CScriptVar* doElementCreation() override;
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    CScriptVar* getMemberVar(int32_t member) override;

    CScriptClassRow* getRow() const { return row; }

private:
    CScriptClassRow* row;
    bool isBlockClass;
};

}  // namespace zq
