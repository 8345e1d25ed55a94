/*
 * Keeps a single float behind both the integer and the float accessors, converting on each integer
 * access, so callers can use either pair.
 */
#pragma once
// CScriptVarFloat: the "float" class; integer access truncates toward zero.

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptClasses;

class CScriptVarFloat : public CScriptVar {
public:
    int32_t getValue() override { return scriptFloatToInt(value); }
    // Large integers can lose precision, as a float holds 24 significant bits: 16777217 reads back
    // as 16777216.
    bool setValue(int32_t newValue) override
    {
        value = static_cast<float>(newValue);
        return true;
    }
    // Lets copying code such as CScriptVarDyn::setValue pick the accessors that keep the fraction.
    bool isFloat() override { return true; }
    float getFloatValue() override { return value; }
    bool setFloatValue(float newValue) override
    {
        value = newValue;
        return true;
    }
    const char* getTypeName() override { return "float"; }

    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

    float value = 0.0f;
};

}  // namespace zq
