#pragma once
// CScriptVarProbeObject: the script class "probeobject", a variable that designates the probe
// object it created, with the best target type and key of its last attack evaluation as members;
// and the script functions over probes, the quick path check and the suicide figure of squads.

#include "scriptif/objectclasses/scriptvarobject.h"
#include "zqscript_lib/program/scriptcommandset.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarProbeObject : public CScriptVarObject {
public:
    enum : int32_t { M_TARGETTYPE = 0, M_TARGETKEY = 1, M_PROBECOUNT = 2 };

    const char* getTypeName() override { return "probeobject"; }
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;

    int32_t targetType = 0;
    int32_t targetKey = 0;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarProbeObject();
    }
    static void membersInit(CScriptClassRow* row);
    // The callback of "probeobject.create", "probeobject.getDmgReceiving", "probeobject.calcValue",
    // "pathobject.path_fastCheck" and "mode::getSquadSuicideDps"; null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
