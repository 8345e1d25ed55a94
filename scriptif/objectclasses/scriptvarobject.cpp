// The script class "object": handles, members, following by opsid and the saved form.
#include "scriptif/objectclasses/scriptvarobject.h"

#include "behaviour/combat/damage.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "scriptif/support/objecthandles.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptclasses.h"

namespace zq {

namespace {

// Clears bit 30, so opsids that differ in that bit alone compare equal: 0x40000007 and 7 both give
// 7. A masked opsid can never be -1, because -1 has bit 30 set; that leaves -1 free to mean "no
// opsid" in opsId.
constexpr int32_t kOpsIdMask = ~(1 << 30);
constexpr uint32_t kAttr3NetworkedBits = 0xFFE00000u;  // bits 21 to 31

// Indexed by Member, so the order here must follow the enum: a name in the wrong place would make
// scripts read and write another field.
const char* const kMemberNames[CScriptVarObject::M_COUNT] = {
    "sDriveDirection", "sAimDirection", "x", "y", "sAnimCnt", "sOpsId", "sParty", "sGroup", "lObjAttribs3",
    "bSelected", "sEnergy", "lLockedForThreadId", "lSortValue", "lUniqueId", "sObjNr", "lColor", "bActive",
    "targetObject", "firstSquadGroupObject", "oFormationLeader", "sMostProbableDestX", "sMostProbableDestY",
    "sq_iImpulseId", "sq_iBattleZoneId", "sq_iState", "sq_iPriority", "sq_iPurpose", "sSquadGroup"};

// The type that stands for the object's squad. Until squads name their main type, the object's own.
int16_t squadMainType(const _OBJECT& object)
{
    return object.sGroup;
}

// The handle of the first undeleted squad member, in list order, whose sGroup matches the type;
// the object itself may be the answer.
int32_t firstSquadGroupObject(_OBJECT& object)
{
    const int16_t type = squadMainType(object);
    const _OBJECTPTRS* squad = squadListOf(&object);
    // An object without a squad list answers for itself, as long as it is not flagged for
    // deletion.
    if (!squad)
        return object.sGroup == type && !object.bDeleted ? objectToHandle(&object) : 0;
    for (_OBJECT* member : objectPtrsMembers(squad)) {
        if (member && member->sGroup == type && !member->bDeleted)
            return objectToHandle(member);
    }
    return 0;
}

// The first remaining path point's coordinate, or the position without a path.
int32_t mostProbableDestination(const _OBJECT& object, bool yAxis)
{
    const _vector2D* points = pathPoints(object);
    // sPathIndex counts from 1 and points from 0: index 3 of a path of 5 reads points[2]. Index 0
    // or an index past the count means no point remains, and the position below is used.
    if (points && object.sPathIndex >= 1 && object.sPathIndex <= object.sPathCount) {
        const _vector2D& point = points[object.sPathIndex - 1];
        return scriptFloatToInt(yAxis ? point.y : point.x);
    }
    return scriptFloatToInt(yAxis ? object.fSubY : object.fSubX);
}

// An object without an extension record reads as 0, except for the priority, which reads as its
// start value. The default branch stands for sq_iPurpose, so callers must pass only M_SQ_ members.
int32_t extensionValue(const _OBJECT& object, int32_t member)
{
    const _OBJEXT* ext = objExtOf(&object);
    switch (member) {
    case CScriptVarObject::M_SQ_IMPULSEID:
        return ext ? ext->sq_iImpulseId : 0;
    case CScriptVarObject::M_SQ_BATTLEZONEID:
        return ext ? ext->sq_iBattleZoneId : 0;
    case CScriptVarObject::M_SQ_STATE:
        return ext ? ext->sq_iState : 0;
    case CScriptVarObject::M_SQ_PRIORITY:
        return ext ? ext->sq_iPriority : kObjExtStartPriority;
    default:
        return ext ? ext->sq_iPurpose : 0;
    }
}

void setExtensionValue(_OBJECT& object, int32_t member, int32_t value)
{
    _OBJEXT* ext = getObjExt(&object);
    // Without an extension record the value is dropped silently.
    if (!ext)
        return;
    switch (member) {
    case CScriptVarObject::M_SQ_IMPULSEID:
        ext->sq_iImpulseId = value;
        break;
    case CScriptVarObject::M_SQ_BATTLEZONEID:
        ext->sq_iBattleZoneId = value;
        break;
    case CScriptVarObject::M_SQ_STATE:
        ext->sq_iState = value;
        break;
    case CScriptVarObject::M_SQ_PRIORITY:
        ext->sq_iPriority = value;
        break;
    default:
        ext->sq_iPurpose = value;
        break;
    }
}

// Moves the object to the cells of its new position in its party's grid.
void refileInPartyGrid(_OBJECT& object)
{
    // Objects that are not filed in a party grid have no cells to update, so a new position is all
    // they need.
    if (!(object.lObjAttribs3 & kAttr3InPartyGrid))
        return;
    if (CPartyObjectSectors* grid = objectWorld().partySectors(object.sParty))
        sectorsUpdateObject(&object, *grid);
}

// Reads straight from the record without checking that it is live; getMemberValue has already
// chosen the record, which may be flagged for deletion or destroyed.
int32_t readMember(_OBJECT& object, int32_t member)
{
    switch (member) {
    case CScriptVarObject::M_DRIVEDIRECTION:
        return object.sDriveDirection;
    case CScriptVarObject::M_AIMDIRECTION:
        return object.sAimDirection;
    case CScriptVarObject::M_X:
        return scriptFloatToInt(object.fSubX);
    case CScriptVarObject::M_Y:
        return scriptFloatToInt(object.fSubY);
    case CScriptVarObject::M_ANIMCNT:
        return object.mainAnim.sAnimCnt;
    case CScriptVarObject::M_OPSID:
        return object.sOpsId;
    case CScriptVarObject::M_PARTY:
        return object.sParty;
    case CScriptVarObject::M_GROUP:
        return object.sGroup;
    case CScriptVarObject::M_ATTRIBS3:
        return static_cast<int32_t>(object.lObjAttribs3);
    case CScriptVarObject::M_SELECTED:
        return object.bSelected;
    case CScriptVarObject::M_ENERGY:
        return object.sEnergy;
    case CScriptVarObject::M_LOCKEDFORTHREAD:
        return object.lLockedForThreadId;
    case CScriptVarObject::M_SORTVALUE:
        return object.lSortValue;
    case CScriptVarObject::M_UNIQUEID:
        return object.lUniqueId;
    case CScriptVarObject::M_OBJNR:
        return object.sObjNr;
    case CScriptVarObject::M_COLOR:
        return object.lColor;
    case CScriptVarObject::M_ACTIVE:
        // The record keeps the opposite flag, so a set inactive bit reads as 0 and a clear one as
        // 1.
        return (object.lObjAttribs3 & kAttr3Inactive) ? 0 : 1;
    case CScriptVarObject::M_TARGETOBJECT:
        return objectToHandle(getRefObject(object.targetObject));
    case CScriptVarObject::M_FIRSTSQUADGROUPOBJECT:
        return firstSquadGroupObject(object);
    case CScriptVarObject::M_FORMATIONLEADER:
        return objectToHandle(do_squad_getLeader(&object));
    case CScriptVarObject::M_MOSTPROBABLEDESTX:
        return mostProbableDestination(object, false);
    case CScriptVarObject::M_MOSTPROBABLEDESTY:
        return mostProbableDestination(object, true);
    case CScriptVarObject::M_SQUADGROUP:
        return squadMainType(object);
    default:
        // The range test relies on the M_SQ_ members standing side by side in the enum, from
        // M_SQ_IMPULSEID to M_SQ_PURPOSE. Any other unknown index reads as 0.
        return member >= CScriptVarObject::M_SQ_IMPULSEID && member <= CScriptVarObject::M_SQ_PURPOSE
                   ? extensionValue(object, member)
                   : 0;
    }
}

// The message of a read-only member; null for writable ones.
const char* readOnlyText(int32_t member)
{
    // setMemberValue asks here before it calls writeMember, so the members listed never reach that
    // switch. lUniqueId and sObjNr are not listed: writing them raises nothing and changes
    // nothing.
    switch (member) {
    case CScriptVarObject::M_OPSID:
        return "object.sOpsId can't be set (readonly).";
    case CScriptVarObject::M_PARTY:
        return "object.sParty can't be set (readonly). Use object[].cmdGroupSetParty instead...";
    case CScriptVarObject::M_TARGETOBJECT:
        return "object.targetObject can't be set (readonly).";
    case CScriptVarObject::M_FIRSTSQUADGROUPOBJECT:
        return "object.firstSquadGroupObject can't be set (readonly).";
    case CScriptVarObject::M_FORMATIONLEADER:
        return "object.oFormationLeader can't be set (readonly).";
    case CScriptVarObject::M_MOSTPROBABLEDESTX:
    case CScriptVarObject::M_MOSTPROBABLEDESTY:
        return "object.sMostProbableDestX/Y can't be set (readonly).";
    case CScriptVarObject::M_SQUADGROUP:
        return "object.sSquadGroup can't be set (readonly).";
    default:
        return nullptr;
    }
}

void writeEnergy(_OBJECT& object, int32_t value)
{
    // The field is unsigned, so a negative value is stored as 0; without the clamp -5 would become
    // 65531. The destruction check comes last because it has to see the new energy.
    object.sEnergy = static_cast<uint16_t>(value < 0 ? 0 : value);
    writeHostObjectMessage(object, NetMsg<NETMSG_SETENERGY>{int16_t(object.sEnergy)});
    do_obj_checkDestroyed(&object);
}

void writeAttribs3(_OBJECT& object, int32_t value)
{
    const uint32_t before = object.lObjAttribs3;
    object.lObjAttribs3 = static_cast<uint32_t>(value);
    // The XOR leaves the bits that changed, and a message goes out only if one of them is in bits
    // 21 to 31. Toggling 0x00200000 is sent; toggling 0x00000001 stays local.
    if ((before ^ object.lObjAttribs3) & kAttr3NetworkedBits)
        writeHostObjectMessage(object, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(object)});
}

void writeColor(_OBJECT& object, int32_t value)
{
    // Writing the colour the object already has sends no message.
    if (object.lColor == value)
        return;
    object.lColor = value;
    writeHostObjectMessage(object, NetMsg<NETMSG_SETOBJECTLONG>{uint8_t(kLongColor), value});
}

void writeActive(_OBJECT& object, int32_t value)
{
    // Only a change of state calls do_obj_setOnMap, so writing the same state again does nothing.
    // Any value other than 0 counts as active.
    const bool onMap = !(object.lObjAttribs3 & kAttr3Inactive);
    if (value == 0 && onMap)
        do_obj_setOnMap(&object, false, true);
    else if (value != 0 && !onMap)
        do_obj_setOnMap(&object, true, true);
}

void writeMember(_OBJECT& object, int32_t member, int32_t value)
{
    switch (member) {
    case CScriptVarObject::M_DRIVEDIRECTION:
        object.sDriveDirection = static_cast<int16_t>(value);
        break;
    case CScriptVarObject::M_AIMDIRECTION:
        object.sAimDirection = static_cast<int16_t>(value);
        break;
    case CScriptVarObject::M_X:
        // The position must be stored before the refiling, which works out the cells from it. The
        // same holds for y.
        object.fSubX = static_cast<float>(value);
        refileInPartyGrid(object);
        break;
    case CScriptVarObject::M_Y:
        object.fSubY = static_cast<float>(value);
        refileInPartyGrid(object);
        break;
    case CScriptVarObject::M_ANIMCNT:
        object.mainAnim.sAnimCnt = static_cast<int16_t>(value);
        break;
    case CScriptVarObject::M_GROUP:
        object.sGroup = static_cast<int16_t>(value);
        break;
    case CScriptVarObject::M_ATTRIBS3:
        writeAttribs3(object, value);
        break;
    case CScriptVarObject::M_SELECTED:
        object.bSelected = value;
        break;
    case CScriptVarObject::M_ENERGY:
        writeEnergy(object, value);
        break;
    case CScriptVarObject::M_LOCKEDFORTHREAD:
        object.lLockedForThreadId = value;
        break;
    case CScriptVarObject::M_SORTVALUE:
        object.lSortValue = value;
        break;
    case CScriptVarObject::M_COLOR:
        writeColor(object, value);
        break;
    case CScriptVarObject::M_ACTIVE:
        writeActive(object, value);
        break;
    case CScriptVarObject::M_SQ_IMPULSEID:
    case CScriptVarObject::M_SQ_BATTLEZONEID:
    case CScriptVarObject::M_SQ_STATE:
    case CScriptVarObject::M_SQ_PRIORITY:
    case CScriptVarObject::M_SQ_PURPOSE:
        setExtensionValue(object, member, value);
        break;
    default:  // lUniqueId and sObjNr: ignored
        break;
    }
}

}  // namespace

CScriptVarObject::~CScriptVarObject()
{
    opsId = -1;
    follow = false;
}

// A following variable whose object was reused, re-keyed or flagged for deletion takes the live
// object that carries its opsid now; without one it keeps its old reference.
void CScriptVarObject::refresh()
{
    if (!follow)
        return;
    // While the record still carries the unique id, is not flagged for deletion and has the same
    // masked opsid, the reference stays as it is and no search is made.
    const _OBJECT* record = objNr >= 0 ? objectWorld().mainObject(objNr) : nullptr;
    if (record && record->lUniqueId == unique && !record->bDeleted && (record->sOpsId & kOpsIdMask) == opsId)
        return;
    // With no opsid known there is nothing to search by, so the variable keeps its reference even
    // though it follows.
    if (opsId == -1)
        return;
    const _OBJECT* carrier = objectWorld().opsIds.find(opsId);
    if (!carrier || carrier->bDeleted)
        return;
    // The number and the unique id must change together, since every later check compares the
    // pair. opsId stays, because it is the key the carrier was found by.
    objNr = carrier->sObjNr;
    unique = carrier->lUniqueId;
}

_OBJECT* CScriptVarObject::live()
{
    // The refresh comes first, so even a plain read can move a following variable to another
    // object for good.
    refresh();
    return liveObject(objNr, unique);
}

_OBJECT* CScriptVarObject::resolved()
{
    refresh();
    _REFOBJ ref;
    ref.sObjNr = objNr;
    ref.lUniqueId = unique;
    return getRefObject(ref);
}

_OBJECT* CScriptVarObject::readableRecord()
{
    if (_OBJECT* object = live())
        return object;
    // live() may have changed objNr and unique, so the record is looked up only now. The test for
    // unique >= 0 keeps a variable without an object from matching a record. Reads may use such a
    // dying record; writes go through live() and do not.
    _OBJECT* record = objNr >= 0 ? objectWorld().mainObject(objNr) : nullptr;
    if (record && unique >= 0 && record->lUniqueId == unique && (record->bDeleted || record->bDestroyed))
        return record;
    return nullptr;
}

void CScriptVarObject::assign(const _OBJECT* object)
{
    objNr = object ? object->sObjNr : int16_t(-1);
    unique = object ? object->lUniqueId : -1;
    opsId = object ? (object->sOpsId & kOpsIdMask) : -1;
}

void CScriptVarObject::pointToLeader(bool on)
{
    follow = on;
    const _OBJECT* record = objNr >= 0 ? objectWorld().mainObject(objNr) : nullptr;
    // The opsid is taken afresh from the record on every call, also when following is switched
    // off. If the reference no longer resolves it becomes -1, and refresh() then has nothing to
    // search for.
    opsId = record && unique >= 0 && record->lUniqueId == unique ? (record->sOpsId & kOpsIdMask) : -1;
}

int32_t CScriptVarObject::getValue()
{
    const int32_t handle = objectToHandle(live());
    // A following variable without a live object gives plain 0, without the follow bit, so scripts
    // can test the value against 0.
    if (!handle)
        return 0;
    return follow ? static_cast<int32_t>(static_cast<uint32_t>(handle) | kObjectHandleFollowBit) : handle;
}

bool CScriptVarObject::setValue(int32_t value)
{
    // Bit 31 is the sign bit of the script's integer, so the flag is split off in unsigned
    // arithmetic: 0x80000012 is handle 0x12 with following on.
    const uint32_t bits = static_cast<uint32_t>(value);
    // The flag is set before the handle is checked: an invalid handle leaves the object reference
    // untouched but has already changed follow.
    follow = (bits & kObjectHandleFollowBit) != 0;
    const uint32_t handle = bits & ~kObjectHandleFollowBit;
    if (handle == 0) {
        assign(nullptr);
        return true;
    }
    ObjectHandleRef ref;
    if (!objectHandleToRef(handle, ref)) {
        scriptRaise("invalid object assignment. object o = 0x%08X.", handle);
        return false;
    }
    const _OBJECT* record = objectWorld().mainObject(ref.objNr);
    objNr = ref.objNr;
    unique = ref.uniqueId;
    // A handle whose record has since been reused is still accepted, but without an opsid: it
    // reads as no object, and following cannot find a successor.
    opsId = record && ref.uniqueId == record->lUniqueId ? (record->sOpsId & kOpsIdMask) : -1;
    return true;
}

int32_t CScriptVarObject::getMemberValue(int32_t member)
{
    _OBJECT* object = readableRecord();
    return object ? readMember(*object, member) : 0;
}

bool CScriptVarObject::setMemberValue(int32_t member, int32_t value)
{
    if (member < 0 || member >= M_COUNT)
        return false;
    _OBJECT* object = live();
    // Writing to a variable without a live object succeeds and does nothing. This comes before the
    // read-only test, so a read-only member raises only when there is an object.
    if (!object)
        return true;
    if (const char* text = readOnlyText(member)) {
        scriptRaise("%s", text);
        return false;
    }
    writeMember(*object, member, value);
    return true;
}

bool CScriptVarObject::save(_datastream& stream)
{
    // The opsid is not saved; load() takes it from the object again. The sizes 2 + 2 + 4 + 1 add
    // up to kSavedSize.
    stream << objNr << uint16_t(0) << unique << uint8_t(follow ? 1 : 0);
    return !stream.hasFailed();
}

bool CScriptVarObject::load(_datastream& stream)
{
    // Starting from no object lets each early return below leave the variable in a valid state.
    assign(nullptr);
    follow = false;
    if (stream.getRemaining() < kSavedSize) {
        dbgLog("[script] object variable: short saved form, loaded as no object\n");
        // What is left is consumed, and the load still counts as successful.
        stream.skip(stream.getRemaining());
        return true;
    }
    int16_t number = -1;
    uint16_t padding = 0;
    int32_t id = -1;
    uint8_t followByte = 0;
    stream >> number >> padding >> id >> followByte;
    if (followByte > 1) {
        dbgLog("[script] object variable: follow byte %d, loaded as following\n", int(followByte));
        followByte = 1;
    }
    follow = followByte == 1;
    // All 9 bytes have been read by now, so a bad number costs only this variable and the stream
    // stays in step. The follow flag read above is kept.
    if (number < -1 || number >= kMainPoolSize) {
        dbgLog("[script] object variable: object number %d outside the pool, loaded as no object\n", int(number));
        return true;
    }
    objNr = number;
    // Number -1 forces the unique id to -1 as well, whatever the stream held, so the pair always
    // agrees on "no object".
    unique = number == -1 ? -1 : id;
    // The opsid can be taken only if the object is already live in the world at this point;
    // otherwise it stays -1 and a following variable has nothing to search by.
    if (const _OBJECT* object = liveObject(objNr, unique))
        opsId = object->sOpsId & kOpsIdMask;
    return true;
}

void CScriptVarObject::membersInit(CScriptClassRow* row)
{
    row->ensureMembers().fill(M_COUNT, nullptr, kMemberNames);
}

CScriptVarObject* scriptObjectVar(CScriptVar* var)
{
    // The cast looks at the variable that var refers to, not at var itself, so a parameter passed
    // by reference gives the script's own object variable.
    return var ? dynamic_cast<CScriptVarObject*>(var->getReferencedVar()) : nullptr;
}

}  // namespace zq
