#pragma once
// CScriptVarDyn: an instance of a class declared in script text. It owns one variable per member
// of its class; its value is an object handle (see scripthandles.h).

#include <vector>

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptClasses;

class CScriptVarDyn : public CScriptVar {
public:
    CScriptVarDyn(CScriptClasses* classes, CScriptClassRow* row);
    ~CScriptVarDyn() override;

    int32_t getValue() override;
    // Copies another instance member by member.
    bool setValue(int32_t value) override;
    const char* getTypeName() override;
    bool isDynamic() override { return true; }
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    CScriptVar* getMemberVar(int32_t member) override;

    // Member count, then per member its type name, identity, flags, reference count and payload
    // between "8" marks.
    bool save(_datastream& stream) override;
    // Fills the existing members in order (the saved type names are read and not used).
    bool load(_datastream& stream) override;
    int32_t memberCount() const { return static_cast<int32_t>(members.size()); }
    // getMemberVar without the virtual call: the member's variable, null outside the members.
    CScriptVar* memberAt(int32_t member) const
    {
        return static_cast<size_t>(static_cast<uint32_t>(member)) < members.size() ? members[static_cast<size_t>(member)]
                                                                                   : nullptr;
    }

    // The factory of every class declared in script text.
    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

private:
    std::vector<CScriptVar*> members;
    CScriptClassRow* row;
    uint32_t handle = 0;
};

}  // namespace zq
