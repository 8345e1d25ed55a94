#pragma once
// CScriptVarPoint2D: the script class "pt2d", a point of two 16-bit integers whose script value is
// one 32-bit number, x in the low half and y in the high half.

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScript;
class CScriptClasses;
struct CScriptClassRow;

// The packed script value of a point.
constexpr int32_t packPoint2D(int16_t x, int16_t y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

class CScriptVarPoint2D : public CScriptVar {
public:
    enum : int32_t { M_X = 0, M_Y = 1, M_COUNT = 2 };
    static constexpr int32_t kSavedSize = 4;

    CScriptVarPoint2D() = default;

    const char* getTypeName() override { return "pt2d"; }
    int32_t getValue() override { return packPoint2D(x, y); }
    bool setValue(int32_t value) override;
    // Members keep the low 16 bits of what is written.
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    // The packed value (4 bytes).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    int16_t x = 0;
    int16_t y = 0;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarPoint2D(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("pt2d.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
