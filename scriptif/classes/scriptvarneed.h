#pragma once
// CScriptVarNeed: the script class "need", a record of the units a script thread needs (type,
// thread, priority, status, position, radius, factory, party, need id, ordered count), with the
// objects returned for it and the unit types it asks for. Scripts give it its meaning.

#include "objects/records/object.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>
#include <vector>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarNeed : public CScriptVar {
public:
    enum : int32_t {
        M_TYPE = 0, M_THREADID, M_PRIORITY, M_STATUS, M_POS1_X, M_POS1_Y, M_RADIUS, M_FACTORY, M_PARTY, M_NEEDID,
        M_ORDEREDUNITS, M_COUNT
    };

    CScriptVarNeed() = default;
    ~CScriptVarNeed() override;

    int32_t getValue() override;
    // From another need: every field and both lists.
    bool setValue(int32_t value) override;
    const char* getTypeName() override { return "need"; }
    // oFactory takes and gives object handles (0: none, and a factory that is gone reads 0).
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    // Ten i32, the factory as 8 bytes (i16 number, two zero bytes, i32 unique id), the count and
    // references of the returned objects, the count and values of the units.
    bool save(_datastream& stream) override;
    // Counts larger than the bytes that remain are refused (the need stays empty).
    bool load(_datastream& stream) override;

    int32_t lType = 0;
    int32_t lThreadId = 0;
    int32_t lPriority = 0;
    int32_t lStatus = 0;
    int32_t lPos1_x = 0;
    int32_t lPos1_y = 0;
    int32_t lRadius = 0;
    int32_t lParty = 0;
    int32_t lNeedId = 0;
    int32_t lOrderedUnits = 0;
    _REFOBJ factoryRef;
    std::vector<_REFOBJ> retObjects;
    std::vector<int32_t> units;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarNeed(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("need.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    uint32_t m_handle = 0;
};

}  // namespace zq
