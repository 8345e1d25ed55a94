#pragma once
// CScriptVarPrice: the script class "price", a cost or stock of the four resources with the members
// fBlue, fGreen, fYellow and fRed (floats) and the methods set, isGE, multiply/mul, add and sub.

#include "behaviour/economy/price.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "scriptif/classes/scriptvarfloatmembers.h"

#include <cstdint>

namespace zq {

class CScript;
class CScriptClasses;
struct CScriptClassRow;

class CScriptVarPrice : public CScriptVarFloatMembers {
public:
    // Member indexes in script order.
    enum : int32_t { M_BLUE = 0, M_GREEN = 1, M_YELLOW = 2, M_RED = 3, M_COUNT = 4 };
    static constexpr int32_t kSavedSize = 16;

    CScriptVarPrice();

    const char* getTypeName() override { return "price"; }
    // Copies the amounts of the price the handle stands for; a handle of another kind is refused.
    bool setValue(int32_t value) override;
    // Four floats in member order (16 bytes).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    _PRICE price;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarPrice(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("price.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    float* member(int32_t index) override;
};

}  // namespace zq
