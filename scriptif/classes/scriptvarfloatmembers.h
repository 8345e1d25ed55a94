#pragma once
// CScriptVarFloatMembers: the base of the game's small value classes whose members are floats
// (price, vector2d). The variable travels as a script handle of its class's kind, so that
// assignments and "&" arguments pass the variable; integer member access converts.

#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptVarFloatMembers : public CScriptVar {
public:
    explicit CScriptVarFloatMembers(uint8_t handleKind) : kind(handleKind) {}
    ~CScriptVarFloatMembers() override;

    int32_t getValue() override;
    // An integer written is converted to float; a member read as integer truncates toward zero.
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;

protected:
    // The float of a member; null for other indexes (they read 0 and are not written).
    virtual float* member(int32_t index) = 0;
    // The variable of this kind the handle stands for; null after raising the copy error otherwise.
    CScriptVarFloatMembers* sameKind(int32_t value);

private:
    uint8_t kind;
    uint32_t handle = 0;
};

}  // namespace zq
