#pragma once
// CScriptVarKeyValue: the "keyvalue" class. An ordered map of 32-bit keys to 32-bit values.

#include <map>

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarKeyValue : public CScriptVarInt {
public:
    const char* getTypeName() override { return "keyvalue"; }
    int32_t getValue() override { return 0; }
    bool setValue(int32_t) override { return false; }
    float getFloatValue() override { return 0.0f; }
    bool setFloatValue(float) override { return false; }
    // Count, then the pairs in ascending key order.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarKeyValue(); }

    std::map<int32_t, int32_t> pairs;
};

}  // namespace zq
