#pragma once
// CScriptVarObject: the script class "object", a script's handle on one game object. A variable
// never owns its object: it keeps the object number and unique id and checks them on every use,
// so a deleted or reused record reads as no object. A following variable moves on to the live
// object that carries its opsid when its own object has gone.

#include "objects/records/object.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvarint.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarObject : public CScriptVarInt {
public:
    // Member indexes.
    enum Member : int32_t {
        M_DRIVEDIRECTION, M_AIMDIRECTION, M_X, M_Y, M_ANIMCNT, M_OPSID, M_PARTY, M_GROUP, M_ATTRIBS3, M_SELECTED,
        M_ENERGY, M_LOCKEDFORTHREAD, M_SORTVALUE, M_UNIQUEID, M_OBJNR, M_COLOR, M_ACTIVE, M_TARGETOBJECT,
        M_FIRSTSQUADGROUPOBJECT, M_FORMATIONLEADER, M_MOSTPROBABLEDESTX, M_MOSTPROBABLEDESTY, M_SQ_IMPULSEID,
        M_SQ_BATTLEZONEID, M_SQ_STATE, M_SQ_PRIORITY, M_SQ_PURPOSE, M_SQUADGROUP, M_COUNT
    };
    static constexpr int32_t kSavedSize = 9;

    CScriptVarObject() = default;
    ~CScriptVarObject() override;

    const char* getTypeName() override { return "object"; }
    // The handle of the live object (bit 31 set for a following variable); 0 when not live.
    int32_t getValue() override;
    // Takes a handle (bit 31: follow); 0 is no object; any other non-handle raises.
    bool setValue(int32_t value) override;
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    // 9 bytes: object number (i16), two zero bytes, unique id (i32), follow flag (u8).
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    // Follows the opsid when the variable's own object has gone (see the class comment).
    void refresh();
    // The designated object when it is live; null otherwise (after the refresh).
    _OBJECT* live();
    // The designated record when the reference resolves (number and unique id matching, even while
    // flagged for deletion); null otherwise (after the refresh).
    _OBJECT* resolved();
    // Designates the object (null: none), taking its opsid; the follow flag stays.
    void assign(const _OBJECT* object);
    // setAlwaysPointToLeader: the follow flag, and the opsid of the designated record when the
    // reference resolves (-1 otherwise), whether or not the object is live.
    void pointToLeader(bool on);
    bool follows() const { return follow; }
    int16_t objectNumber() const { return objNr; }
    int32_t uniqueId() const { return unique; }

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarObject(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("object.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);
    // The class's callback that no method name is bound to: whether the object is the first member
    // of its squad.
    static ScriptCommandCallback squadFirstCallback();

private:
    // The record a member reads: the live object, or a record flagged for deletion or destroyed
    // this tick that still carries the unique id; null otherwise.
    _OBJECT* readableRecord();

    int16_t objNr = -1;
    int32_t unique = -1;
    int32_t opsId = -1;
    bool follow = false;
};

// The variable a parameter names, when it is an object variable; null otherwise.
CScriptVarObject* scriptObjectVar(CScriptVar* var);

}  // namespace zq
