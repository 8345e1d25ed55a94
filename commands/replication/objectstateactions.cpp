// The client actions of the object state messages.
#include "commands/replication/objectstateactions.h"

#include "behaviour/combat/objectkill.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/groundtargets.h"
#include "behaviour/weapons/preferredtargets.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "hud/screenfader.h"
#include "objects/drawing/objectanimation.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zq {

namespace {

// Host object numbers run from 0 to 8191; namedObject refuses anything outside that range before
// it asks the dispatcher.
constexpr int32_t kHostObjects = 8192;
// Timer numbers 0 to 6 pass validTimer; 7 is the first one refused.
constexpr int32_t kTimers = 7;
// The bit onBuildList sets in g_interfaceRefresh after a build list has changed.
constexpr uint32_t kRefreshBuildList = 0x100;
constexpr int16_t kStateDriveToDestination = 3;
constexpr int16_t kStateDestroyedBuilding = 110;

// Only writes the log line. It does not stop the action, so every caller has to return, or hand
// back null, false or -1, on its own.
void skip(NetMsgContext& ctx, const char* what, int32_t value)
{
    ctx.layer.netLog("%s %d invalid; message skipped\n", what, int(value));
}

// A message of the current object: nothing to do without one or on a short read.
template <uint16_t Op, void (*Apply)(NetMsgContext&, _OBJECT&, const NetMsg<Op>&)>
void objectAction(NetMsgContext& ctx)
{
    // Apply is a template argument, not a runtime one, so each instantiation is a plain function
    // that can be registered as an action. The object is tested before the read, so without a
    // current object the message is not even decoded. Handlers get a reference and need no null
    // check of their own.
    NetMsg<Op> msg;
    if (ctx.object && netmsgRead(ctx.msg, ctx.length, msg))
        Apply(ctx, *ctx.object, msg);
}

// An effect or emitter message of the current object: without one it is dropped with a log line.
template <uint16_t Op, void (*Apply)(NetMsgContext&, _OBJECT&, const NetMsg<Op>&)>
void effectAction(NetMsgContext& ctx)
{
    // Unlike objectAction, this reads first: a short message ends here, and the missing-object
    // line is logged only for a message that was read completely.
    NetMsg<Op> msg;
    if (!netmsgRead(ctx.msg, ctx.length, msg))
        return;
    if (!ctx.object) {
        // The logged value is the opcode, which tells which of the effect messages was dropped.
        skip(ctx, "effect message of no object", int32_t(Op));
        return;
    }
    Apply(ctx, *ctx.object, msg);
}

// A message that names its object: the client's copy of a host number, or null (logged).
_OBJECT* namedObject(NetMsgContext& ctx, int32_t hostObjNr)
{
    // The number comes off the wire, so it is bounded before the lookup: 8191 goes on to the
    // dispatcher, while 8192 and -1 are logged and give null. Callers must test the result in
    // either case.
    if (hostObjNr < 0 || hostObjNr >= kHostObjects) {
        ctx.layer.netLog("hostobjnr %d invalid...\n", int(hostObjNr));
        return nullptr;
    }
    return ctx.layer.dispatcher().resolveHostObject(ctx.layer, hostObjNr);
}

// The object a targeting message names, when its unique id matches; null (logged) otherwise.
_OBJECT* namedObjectWithId(NetMsgContext& ctx, int32_t hostObjNr, int32_t uniqueId, const char* what)
{
    _OBJECT* object = namedObject(ctx, hostObjNr);
    // The host number alone does not settle which object is meant; the copy found under it must
    // also carry the sent id. A null object skips this test, so a failed lookup does not log a
    // second line about the id.
    if (object && object->lUniqueId != uniqueId) {
        skip(ctx, what, uniqueId);
        return nullptr;
    }
    return object;
}

// The column base + byte of a column message; -1 (logged) when the type has no such column.
int32_t columnOf(NetMsgContext& ctx, int32_t base, uint8_t byte)
{
    // The sum is made in 32 bits, so a byte of up to 255 cannot wrap it. Callers test for a result
    // >= 0 before they use it as a column.
    const int32_t column = base + byte;
    if (column >= g_itemDb.propertyCount) {
        // Logs the full column, not the byte from the message; subtract the base to get back to
        // the byte.
        skip(ctx, "column", column);
        return -1;
    }
    return column;
}

// The byte is unsigned, so the upper bound is the only one needed. The reference vector handlers
// call this first, because the vector number is then passed on as an index.
bool validVector(NetMsgContext& ctx, uint8_t vector)
{
    if (vector < kReferenceVectors)
        return true;
    skip(ctx, "collection", vector);
    return false;
}

bool validTimer(NetMsgContext& ctx, uint8_t timer)
{
    if (timer < kTimers)
        return true;
    skip(ctx, "timer", timer);
    return false;
}

// ---- hits, kills, weapons ---------------------------------------------------------------------

void objectHit(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_OBJECTHIT>&)
{
    // The hit is stamped with the client's own game tick; nothing from the message is used, which
    // is why its parameter has no name.
    o.lLastDamageTick = ctx.layer.shell().gameTick();
}

void killObject(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_KILLOBJECT>& m)
{
    // Any nonzero flag byte becomes 1, so do_obj_kill sees only 0 or 1.
    do_obj_kill(&o, m.flag != 0 ? 1 : 0);
}

// A destroyed building: its state and its animation accumulator.
void destroyYourself(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_DESTROYYOURSELF>&)
{
    // Writes the state directly and does not go through do_obj_kill; resetting the accumulator
    // makes the main animation count from zero in the new state.
    o.sState = kStateDestroyedBuilding;
    o.mainAnim.lTime = 0;
}

void resetReload(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_RESETRELOADTIX>&)
{
    o.lReloadElapsed = 0;
}

// The two characters of the complex code, kept in the object's control code.
void complexType(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_SETCOMPLEXTYPE>& m)
{
    // The size is that of the destination field, so m.code must hold at least that many bytes. The
    // bytes are copied raw and no terminator is added.
    std::memcpy(o.controlCode, m.code.data(), sizeof(o.controlCode));
}

// ---- animation -------------------------------------------------------------------------------

// The sprite animation record: a known mode and frames that are no negative indices.
void startAnimation(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_STARTOBJECTANIMATION>& m)
{
    // The words are read as signed 16-bit values, so 0xFFFF becomes -1 and is caught by the checks
    // below instead of passing as frame 65535.
    const auto frame = int16_t(m.w0);
    const auto mode = int16_t(m.w1);
    const auto first = int16_t(m.w2);
    const auto last = int16_t(m.w3);
    // Treats the modes from kSpriteAnimOnce to kSpriteAnimThereAndBack as one unbroken run; a mode
    // added outside these two ends would be refused here.
    if (mode < kSpriteAnimOnce || mode > kSpriteAnimThereAndBack) {
        skip(ctx, "animation mode", mode);
        return;
    }
    if (frame < 0 || first < 0 || last < 0) {
        // One line covers all three frames by logging the smallest: with frame 4, first -1 and
        // last 9 it shows -1.
        skip(ctx, "animation frame", std::min({frame, first, last}));
        return;
    }
    setObjectAnimation(o, frame, mode, first, last, m.w4, m.w5);
}

// ---- command groups and formation -------------------------------------------------------------

void appendGroup(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_APPENDCMDGROUP>& m)
{
    // The two calls build a single log line, since the first has no line break. It is written
    // before the leader is looked up, so it appears even when the lookup fails.
    ctx.layer.netLog("NETMSG_APPENDCMDGROUP                ");
    ctx.layer.netLog("-> %d\n", int(m.leaderHostObjNr));
    // The current object of the stream is the one that joins; the message names only the leader.
    // If the leader does not resolve, the object's group is left as it was.
    if (_OBJECT* leader = namedObject(ctx, m.leaderHostObjNr))
        appendToCmdGroup(&o, leader, true, false, false);
}

void releaseGroup(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_RELEASEFROMCMDGROUP>&)
{
    releaseFromCmdGroup(&o);
}

void formationPos(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_SETFORMATIONPOS>& m)
{
    objExtSetLastPos(getObjExt(&o), m.x, m.y);
}

void formationData(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_SETFORMATIONDATA>& m)
{
    // An object can lack the extension record; the message then ends without a log line.
    _OBJEXT* ext = getObjExt(&o);
    if (!ext)
        return;
    objExtSetAngle(ext, m.angle);
    ext->sFormationKind = int16_t(m.value);
}

// ---- reference vectors -----------------------------------------------------------------------

void colAdd(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_COL_ADD>& m)
{
    // The vector is checked before the entry is resolved, so a bad vector costs one log line and
    // no lookup.
    if (!validVector(ctx, m.vector))
        return;
    if (_OBJECT* entry = namedObject(ctx, m.hostObjNr))
        do_col_add(&o, m.vector, entry, false);
}

void colRemove(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_COL_REMOVE>& m)
{
    if (!validVector(ctx, m.vector))
        return;
    // The entry to remove is identified by its object, not by a position, so a host number that
    // does not resolve removes nothing.
    if (const _OBJECT* entry = namedObject(ctx, m.hostObjNr))
        do_col_remove(&o, m.vector, entry, false);
}

void colClear(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_COL_CLEAR>& m)
{
    if (validVector(ctx, m.vector))
        do_col_clear(&o, m.vector, false);
}

void colRemoveAt(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_COL_REMOVEAT>& m)
{
    ctx.layer.netLog("NETMSG_COL_REMOVE\n");
    if (!validVector(ctx, m.vector))
        return;
    // The count can only be asked for once the vector number is known to be valid, hence the order
    // of the checks. With three entries, position 2 is the last one accepted and 3 is logged; an
    // empty vector refuses position 0 as well.
    if (m.position >= do_obj_getColCount(&o, m.vector)) {
        skip(ctx, "collection position", m.position);
        return;
    }
    do_col_removeAt(&o, m.vector, m.position);
}

void colCollapse(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_COL_COLLAPSE>& m)
{
    if (validVector(ctx, m.vector))
        do_col_collapse(&o, m.vector, false);
}

// ---- timers ----------------------------------------------------------------------------------

void timerPause(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_TIMER_PAUSE>& m)
{
    if (validTimer(ctx, m.timer))
        do_timer_pause(&o, m.timer);
}

void timerResume(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_TIMER_RESUME>& m)
{
    if (validTimer(ctx, m.timer))
        do_timer_resume(&o, m.timer);
}

// ---- directions and destinations -------------------------------------------------------------

void setDirections(NetMsgContext&, _OBJECT& o, const NetMsg<NETMSG_SETDIRECTIONS>& m)
{
    // The quotient is the drive direction and the remainder the aim direction: 1300 gives 5 and
    // 20. A negative value keeps its sign in both parts, so -300 gives -1 and -44, where a shift
    // and a mask would give -2 and 212.
    const std::div_t split = std::div(int(m.packed), 256);  // both rounded toward zero
    o.sDriveDirection = int16_t(split.quot);
    o.sAimDirection = int16_t(split.rem);
}

void driveToDestination(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_DRIVETODESTINATION>& m)
{
    ctx.layer.netLog("%d ", int(m.x));
    ctx.layer.netLog("%d\n", int(m.y));
    // Only stores the destination and the state; no path is worked out and nothing is moved in
    // this action.
    o.sRouteX = m.x;
    o.sRouteY = m.y;
    o.sState = kStateDriveToDestination;
}

// ---- effects and emitters --------------------------------------------------------------------

void fxCast(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_FXE_CAST>& m)
{
    // The slot byte counts from kFxColumnBase. A slot beyond the type's columns has already been
    // logged by columnOf, so the -1 is simply dropped here.
    if (const int32_t column = columnOf(ctx, kFxColumnBase, m.slot); column >= 0)
        do_fx_start(&o, column, false);
}

void fxStop(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_FXE_STOP>& m)
{
    if (const int32_t column = columnOf(ctx, kFxColumnBase, m.slot); column >= 0)
        do_fx_stop(&o, column);
}

// The emitter column of a message byte; -1 (logged) when the byte names no slot.
int32_t emitterColumn(NetMsgContext& ctx, uint8_t byte)
{
    // The mapping decides which bytes name a slot. The log shows base plus byte, because the -1
    // itself would not tell which byte was sent.
    const int32_t column = emitterColumnFromByte(byte);
    if (column < 0)
        skip(ctx, "emitter column", kEmitterColumnBase + byte);
    return column;
}

int32_t particleColumn(NetMsgContext& ctx, uint8_t byte)
{
    const int32_t column = particleColumnFromByte(byte);
    if (column < 0)
        skip(ctx, "particle emitter column", kParticleColumnBase + byte);
    return column;
}

// The run values travel as 16 bits with their sign (-1 endless, -2 a particle strobe).
void emitterStart(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_EMITTER_START>& m)
{
    // The cast keeps the special values intact: 0xFFFF arrives as -1 and not as a run of 65535.
    if (const int32_t column = emitterColumn(ctx, m.emitter); column >= 0)
        do_emitter_start(column, &o, int16_t(m.value));
}

void emitterStop(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_EMITTER_STOP>& m)
{
    if (const int32_t column = emitterColumn(ctx, m.emitter); column >= 0)
        do_emitter_stop(column, &o);
}

void particleStart(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_PEMITTER_START>& m)
{
    // The same signed cast as in emitterStart, needed here for -2 as well as -1.
    if (const int32_t column = particleColumn(ctx, m.emitter); column >= 0)
        do_pemitter_start(column, &o, int16_t(m.value));
}

void particleStop(NetMsgContext& ctx, _OBJECT& o, const NetMsg<NETMSG_PEMITTER_STOP>& m)
{
    if (const int32_t column = particleColumn(ctx, m.emitter); column >= 0)
        do_pemitter_stop(column, &o);
}

// ---- messages that name their object ---------------------------------------------------------

void onUpgradeSlot(NetMsgContext& ctx)
{
    // This action and the others registered without a wrapper take their object from the message,
    // so they also work when the stream has no current object.
    NetMsg<NETMSG_UPGRADEUPGRADESLOT> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    if (_OBJECT* object = namedObjectWithId(ctx, m.hostObjNr, m.uniqueId, "NETMSG_UPGRADEUPGRADESLOT uniqueid"))
        CGroupCmdUtils::upgradeUpgradeSlot(object, m.slot);
}

void onPreferredTargetGroup(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPREFERREDTARGETGROUP> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    if (_OBJECT* object = namedObjectWithId(ctx, m.hostObjNr, m.uniqueId, "NETMSG_SETPREFERREDTARGETGROUP uniqueid"))
        do_obj_setPreferredTargetGroup(m.group, object, true);
}

// The ground target (258) or ground line (259) of the named object's squad; coordinates must be
// map coordinates.
template <uint16_t Op>
void onGroundPoint(NetMsgContext& ctx)
{
    // Both records have the same field names, so one body serves the two opcodes; Op selects the
    // record, the log text and the final call at compile time.
    NetMsg<Op> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    const char* what = Op == NETMSG_SETGROUNDTARGET ? "NETMSG_SETGROUNDTARGET uniqueid" : "NETMSG_SETGROUNDLINE uniqueid";
    _OBJECT* object = namedObjectWithId(ctx, m.hostObjNr, m.uniqueId, what);
    if (!object)
        return;
    // The calls below take 16-bit coordinates. Without this check a value such as 40000 would be
    // narrowed to -25536.
    if (m.x > INT16_MAX || m.y > INT16_MAX) {
        skip(ctx, "ground point x", m.x);
        return;
    }
    if constexpr (Op == NETMSG_SETGROUNDTARGET)
        do_obj_setGroundTarget(m.mode, object, int16_t(m.x), int16_t(m.y), true);
    else
        do_obj_setGroundLine(m.mode, object, int16_t(m.x), int16_t(m.y), true);
}

void onPreferredTarget(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPREFERREDTARGET> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    _OBJECT* object = namedObjectWithId(ctx, m.hostObjNr, m.uniqueId, "NETMSG_SETPREFERREDTARGET uniqueid");
    if (!object)
        return;
    _OBJECT* target = nullptr;
    // A target number of -1 means no target, and null is passed on for it. It has to be tested
    // before the lookup, which would log -1 as invalid.
    if (m.targetHostObjNr != -1) {
        target = namedObjectWithId(ctx, m.targetHostObjNr, m.targetUniqueId,
                                   "NETMSG_SETPREFERREDTARGET target uniqueid");
        // A target that fails to resolve ends the action. Going on with null would turn a bad
        // message into one that names no target.
        if (!target)
            return;
    }
    do_obj_setPreferredTarget(target, object, true);
}

template <uint16_t Op>
void onBuildList(NetMsgContext& ctx)
{
    NetMsg<Op> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    // These messages are matched by host number alone; there is no unique id check as in the
    // targeting messages.
    _OBJECT* object = namedObject(ctx, m.hostObjNr);
    if (!object)
        return;
    // The type is signed and is used as an item row, so both ends are checked: 0 to itemCount - 1
    // is accepted.
    if (m.unitType < 0 || m.unitType >= g_itemDb.itemCount) {
        skip(ctx, "build-list type", m.unitType);
        return;
    }
    // Mind the argument order: the object comes second when adding but last when subtracting.
    if constexpr (Op == NETMSG_ADDUNIT2BUILDLIST)
        addUnit2BuildList(m.unitType, object, 0, 0);
    else
        subUnitFromBuildList(m.unitType, 0, object);
    // The bit is OR-ed in so that other pending refresh requests survive. Skipped messages return
    // earlier and leave it alone.
    g_interfaceRefresh |= kRefreshBuildList;
}

void onFxCastFree(NetMsgContext& ctx)
{
    NetMsg<NETMSG_FXE_CAST_FREE> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    ctx.layer.netLog("NETMSG_FXE_CAST_FREE                ");
    ctx.layer.netLog("< %d >\n", int(m.row));
    // The effect is given by item row and map point instead of by an object, so the row needs its
    // own bound here; the last valid one is itemCount - 1.
    if (m.row >= g_itemDb.itemCount) {
        skip(ctx, "effect row", m.row);
        return;
    }
    if (const int32_t column = columnOf(ctx, kFxColumnBase, m.slot); column >= 0)
        do_fx_startAt(float(m.x), float(m.y), m.row, column);
}

}  // namespace

void RegisterObjectStateActions(CNetMsgDispatcher& d)
{
    // Captures the dispatcher by reference, which is fine because the lambda is used only during
    // this call. Each opcode is written twice below: the first is the key for dispatch, the second
    // picks the record to decode. The compiler checks the handler against the second only, so a
    // differing first one would still build and decode messages with the wrong record.
    const auto client = [&d](uint16_t opcode, NetMsgAction action) { d.setAction(NetFamily::Client, opcode, action); };
    client(NETMSG_UPGRADEUPGRADESLOT, &onUpgradeSlot);
    // objectAction is for messages about the current object that may be dropped silently when
    // there is none.
    client(NETMSG_STARTOBJECTANIMATION, &objectAction<NETMSG_STARTOBJECTANIMATION, startAnimation>);
    client(NETMSG_OBJECTHIT, &objectAction<NETMSG_OBJECTHIT, objectHit>);
    client(NETMSG_KILLOBJECT, &objectAction<NETMSG_KILLOBJECT, killObject>);
    client(NETMSG_SETCOMPLEXTYPE, &objectAction<NETMSG_SETCOMPLEXTYPE, complexType>);
    client(NETMSG_DESTROYYOURSELF, &objectAction<NETMSG_DESTROYYOURSELF, destroyYourself>);
    client(NETMSG_RESETRELOADTIX, &objectAction<NETMSG_RESETRELOADTIX, resetReload>);
    client(NETMSG_APPENDCMDGROUP, &objectAction<NETMSG_APPENDCMDGROUP, appendGroup>);
    client(NETMSG_RELEASEFROMCMDGROUP, &objectAction<NETMSG_RELEASEFROMCMDGROUP, releaseGroup>);
    client(NETMSG_SETFORMATIONPOS, &objectAction<NETMSG_SETFORMATIONPOS, formationPos>);
    client(NETMSG_SETFORMATIONDATA, &objectAction<NETMSG_SETFORMATIONDATA, formationData>);
    client(NETMSG_COL_ADD, &objectAction<NETMSG_COL_ADD, colAdd>);
    client(NETMSG_COL_REMOVE, &objectAction<NETMSG_COL_REMOVE, colRemove>);
    client(NETMSG_COL_CLEAR, &objectAction<NETMSG_COL_CLEAR, colClear>);
    client(NETMSG_COL_REMOVEAT, &objectAction<NETMSG_COL_REMOVEAT, colRemoveAt>);
    client(NETMSG_COL_COLLAPSE, &objectAction<NETMSG_COL_COLLAPSE, colCollapse>);
    client(NETMSG_TIMER_PAUSE, &objectAction<NETMSG_TIMER_PAUSE, timerPause>);
    client(NETMSG_TIMER_RESUME, &objectAction<NETMSG_TIMER_RESUME, timerResume>);
    // One template is registered under two opcodes; its Op argument decides between adding and
    // subtracting.
    client(NETMSG_ADDUNIT2BUILDLIST, &onBuildList<NETMSG_ADDUNIT2BUILDLIST>);
    client(NETMSG_SUBUNITFROMBUILDLIST, &onBuildList<NETMSG_SUBUNITFROMBUILDLIST>);
    client(NETMSG_SETPREFERREDTARGETGROUP, &onPreferredTargetGroup);
    client(NETMSG_SETPREFERREDTARGET, &onPreferredTarget);
    client(NETMSG_SETGROUNDTARGET, &onGroundPoint<NETMSG_SETGROUNDTARGET>);
    client(NETMSG_SETGROUNDLINE, &onGroundPoint<NETMSG_SETGROUNDLINE>);
    client(NETMSG_SETDIRECTIONS, &objectAction<NETMSG_SETDIRECTIONS, setDirections>);
    client(NETMSG_DRIVETODESTINATION, &objectAction<NETMSG_DRIVETODESTINATION, driveToDestination>);
    // effectAction is used where a missing current object should leave a log line.
    client(NETMSG_FXE_CAST, &effectAction<NETMSG_FXE_CAST, fxCast>);
    client(NETMSG_FXE_STOP, &effectAction<NETMSG_FXE_STOP, fxStop>);
    // Registered without effectAction, since this effect starts at a point and must not be dropped
    // for want of a current object.
    client(NETMSG_FXE_CAST_FREE, &onFxCastFree);
    client(NETMSG_EMITTER_START, &effectAction<NETMSG_EMITTER_START, emitterStart>);
    client(NETMSG_EMITTER_STOP, &effectAction<NETMSG_EMITTER_STOP, emitterStop>);
    client(NETMSG_PEMITTER_START, &effectAction<NETMSG_PEMITTER_START, particleStart>);
    client(NETMSG_PEMITTER_STOP, &effectAction<NETMSG_PEMITTER_STOP, particleStop>);
}

}  // namespace zq
