#pragma once
// CScriptVarTimer: the "timer" class. Counts the intervals that have passed on the game clock.

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarTimer : public CScriptVarInt {
public:
    const char* getTypeName() override { return "timer"; }
    int32_t getValue() override { return 0; }
    bool setValue(int32_t) override { return false; }
    float getFloatValue() override { return 0.0f; }
    bool setFloatValue(float) override { return false; }
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    void init(int32_t interval, bool loop);
    // True when the interval has elapsed (lTix moves the start back first).
    bool process(int32_t tix);
    int32_t getHits();

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarTimer(); }

    int32_t startMs = 0;
    int32_t intervalMs = 0;
    int32_t hits = 0;
    uint8_t looped = 0;

private:
    void accumulate(int32_t now);
};

}  // namespace zq
