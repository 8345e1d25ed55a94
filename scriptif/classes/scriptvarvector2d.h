#pragma once
// CScriptVarVector2D: the script class "vector2d", a 2-D vector of floats (members x and y) with
// component-wise arithmetic.

#include "zqgen_lib/geometry/vector2d.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "scriptif/classes/scriptvarfloatmembers.h"

#include <cstdint>

namespace zq {

class CScript;
class CScriptClasses;
struct CScriptClassRow;

class CScriptVarVector2D : public CScriptVarFloatMembers {
public:
    enum : int32_t { M_X = 0, M_Y = 1, M_COUNT = 2 };
    static constexpr int32_t kSavedSize = 8;

    CScriptVarVector2D();

    const char* getTypeName() override { return "vector2d"; }
    // Copies x and y of the vector the handle stands for; a handle of another kind is refused.
    bool setValue(int32_t value) override;
    // x and y as two floats (8 bytes).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    _vector2D v;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarVector2D(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("vector2d.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    float* member(int32_t index) override;
};

}  // namespace zq
