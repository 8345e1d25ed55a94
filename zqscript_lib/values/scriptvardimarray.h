#pragma once
// CScriptVarDimArray: the "dimarray" class. A fixed grid of up to three dimensions of 32-bit
// integers; the cell (i, j, k) is at i + (j + k * size2) * size1.

#include <vector>

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

class CScriptVarDimArray : public CScriptVarInt {
public:
    // The most cells a grid may have.
    static constexpr int64_t MAX_CELLS = 16 * 1024 * 1024;

    const char* getTypeName() override { return "dimarray"; }
    int32_t getValue() override { return 0; }
    bool setValue(int32_t) override { return false; }
    float getFloatValue() override { return 0.0f; }
    bool setFloatValue(float) override { return false; }
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    // Sets up dims dimensions with the extents (zeroed cells); false for a negative or too large grid.
    bool init(int16_t dimensions, int32_t extent1, int32_t extent2, int32_t extent3);
    // The cell the indexes address (an unused dimension's index is -1), or null.
    int32_t* cellAt(int32_t i, int32_t j, int32_t k);
    void zero();

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarDimArray(); }

    int16_t dims = 0;
    int32_t size1 = 0;
    int32_t size2 = 0;
    int32_t size3 = 0;
    std::vector<int32_t> cells;
};

}  // namespace zq
