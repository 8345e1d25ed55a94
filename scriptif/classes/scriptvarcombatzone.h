#pragma once
// CScriptVarCombatZone: the script class "combatzone", a record level scripts keep of a place
// where fighting goes on (front direction, centre, radius and the unit counts of both sides).
// CScriptVarClusterSolver: the script class "clustersolver", which groups a set of points into
// clusters step by step so that a script can find where units bunch together.

#include "movement/clustersolver.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarCombatZone : public CScriptVar {
public:
    enum : int32_t { M_FRONTDX = 0, M_FRONTDY, M_X, M_Y, M_RADIUS, M_ENEMYCOUNT, M_MYCOUNT, M_COUNT };

    ~CScriptVarCombatZone() override;

    const char* getTypeName() override { return "combatzone"; }
    // The variable itself travels as a handle; setValue copies all members of the combatzone a
    // handle stands for.
    int32_t getValue() override;
    bool setValue(int32_t value) override;
    // Float writes to integer members truncate; integer reads of float members truncate toward
    // zero; other indexes read 0 and refuse writes.
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    // The two floats, then the five integers (seven 32-bit values).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    float frontDx = 0.0f;
    float frontDy = 0.0f;
    int32_t x = 0;
    int32_t y = 0;
    int32_t radius = 0;
    int32_t enemyCount = 0;
    int32_t myCount = 0;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarCombatZone(); }
    static void membersInit(CScriptClassRow* row);

private:
    int32_t* intMember(int32_t member);

    uint32_t handle = 0;
};

class CScriptVarClusterSolver : public CScriptVar {
public:
    const char* getTypeName() override { return "clustersolver"; }
    // A cluster solver cannot be copied: its value is 0 and setValue changes nothing.
    int32_t getValue() override { return 0; }
    bool setValue(int32_t) override { return true; }
    // The solver's own stored form.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    _clusterSolver solver;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarClusterSolver(); }
    // The callback of a method by its full name ("clustersolver.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
