#pragma once
// CScriptVarTest: a composite script variable of an object and a text member, for the tests of
// member access through composite values.

#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

// Member 0 an object variable, member 1 a text variable, both made with it and released with it;
// member access is passed on to them.
class CScriptVarTest : public CScriptVar {
public:
    static constexpr int32_t kMembers = 2;

    CScriptVarTest();
    ~CScriptVarTest() override;
    CScriptVarTest(const CScriptVarTest&) = delete;
    CScriptVarTest& operator=(const CScriptVarTest&) = delete;

    const char* getTypeName() override { return "test"; }
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    CScriptVar* getMemberVar(int32_t member) override;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarTest(); }
    // Makes one and destroys it again at once.
    static void selfTest();

private:
    CScriptVar* members[kMembers] = {};
};

}  // namespace zq
