#pragma once
// CScriptVarProbeObject: the script class "probeobject". A variable plants a probe, a real object of
// a mobile unit type at a map position, and evaluates it: the damage it would receive from a unit
// type there, and the best target an attack from there would find. The probe's life is bound to
// the variable: a new create or the variable's end marks the old probe finished, and the store's
// next sweep removes it. Also the quick path check and the suicide figure of squads.

#include "objects/records/object.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

// The probe object a reference designates while it resolves and is not finished; null otherwise.
_OBJECT* scriptProbeLive(const _REFOBJ& probe);
// Marks the reference's live probe finished (the store's sweep removes it) and clears the reference.
void scriptProbeFinish(_REFOBJ& probe);
// The saved form of a probe reference: object number (i16), two padding bytes, unique id (i32).
void scriptProbeSave(_datastream& stream, const _REFOBJ& probe);
bool scriptProbeLoad(_datastream& stream, _REFOBJ& probe);

class CScriptVarProbeObject : public CScriptVarInt {
public:
    enum : int32_t { M_X = 0, M_Y = 1, M_FVALUE = 2, M_BESTOPSID = 3, M_BESTGROUP = 4, M_COUNT = 5 };

    CScriptVarProbeObject() = default;
    // Marks a live probe finished.
    ~CScriptVarProbeObject() override;

    const char* getTypeName() override { return "probeobject"; }
    // The probe object's handle while it is live, else 0.
    int32_t getValue() override;
    // Designates the object a handle stands for (0 or no object: none).
    bool setValue(int32_t value) override;
    // All members read 0 while the probe is not live. Writing "x" or "y" moves the probe; other
    // members, and any member without a live probe, refuse writes.
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    // The reference (8 bytes), fValue (f32), sBestOpsId (i32), sBestGroup (i16).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    _OBJECT* live() const { return scriptProbeLive(probe); }

    _REFOBJ probe;
    float fValue = 0.0f;
    int16_t sBestGroup = 0;
    int32_t sBestOpsId = 0;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarProbeObject();
    }
    static void membersInit(CScriptClassRow* row);
    // The callback of "probeobject.<method>" and "mode::getSquadSuicideDps"; null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
};

}  // namespace zq
