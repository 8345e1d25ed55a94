#pragma once
// CScriptVarInt: the "int" and "bool" classes, and the base of the types that keep one integer.

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptClasses;

class CScriptVarInt : public CScriptVar {
public:
    CScriptVarInt() = default;
    explicit CScriptVarInt(int32_t initial) : value(initial) {}

    int32_t getValue() override { return value; }
    bool setValue(int32_t newValue) override
    {
        value = newValue;
        return true;
    }
    float getFloatValue() override { return static_cast<float>(value); }
    bool setFloatValue(float newValue) override
    {
        value = scriptFloatToInt(newValue);
        return true;
    }
    const char* getTypeName() override { return "int"; }

    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

    int32_t value = 0;
};

}  // namespace zq
