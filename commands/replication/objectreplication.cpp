// The client actions of the object replication messages.
#include "commands/replication/objectreplication.h"

#include "behaviour/weapons/shotflight.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "hud/screenfader.h"
#include "movement/movcmdqueue.h"
#include "objects/impact/clientshot.h"
#include "objects/motion/aiming.h"
#include "objects/motion/heldpath.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/placed/backgroundobjects.h"
#include "objects/records/gpetable.h"
#include "objects/records/replicatedviews.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace zq {

namespace {

// Applies the host's object messages to a client's own copies. Creating an object maps its host
// number to the local one and makes it the stream's current object, on which the actions using
// ctx.object then work; deleting it undoes both. Path changes and the speed factor of the
// scheduled stream can be held back until the copy's movement reaches the package's date, and a
// queued movement command marks that moment. Where a value is checked, the check comes before the
// first change, so a skipped message leaves the object as it was.
constexpr int32_t kHostObjects = 8192;
constexpr int32_t kParties = 9;
constexpr int16_t kNewObjectDirection = 28;
constexpr int32_t kShotClass = 2;
constexpr float kDyingLimit = 20.0f;
constexpr uint16_t kGpeWirePermanent = 0xFFFF;
constexpr int32_t kPathCapacity = 1024;
constexpr int32_t kDirections = 32;
// The dialogs' refresh bit of the interface-refresh word.
constexpr uint32_t kRefreshDialogs = 0x400;

// Per client layer: the command record the last NETMSG_ADDCOMMANDTOLIST created.
std::unordered_map<const CNetMsgLayer*, uint32_t>& lastReceivedCommands()
{
    // Keyed by layer, so that texts arriving on one layer are not attached to a command received
    // on another. It keeps handles, not pointers, and the command is looked up again at each use.
    static std::unordered_map<const CNetMsgLayer*, uint32_t> commands;
    return commands;
}

void skip(NetMsgContext& ctx, const char* what, int32_t value)
{
    ctx.layer.netLog("%s %d invalid; message skipped\n", what, int(value));
}

bool validParty(int32_t party)
{
    return party >= 0 && party < kParties;
}

bool validType(int32_t type)
{
    return type >= 0 && type < g_itemDb.itemCount;
}

// Reads the message of the current object; false (nothing to do) without one or on a short read.
template <uint16_t Op>
bool readForObject(NetMsgContext& ctx, NetMsg<Op>& m)
{
    // The object is tested first, so without one the bytes are not read. After a true result the
    // callers use ctx.object without a test of their own.
    return ctx.object && netmsgRead(ctx.msg, ctx.length, m);
}

void writeWaypointDir(_OBJECT& object, float x, float y)
{
    writeRecordView<float>(object, kMovementVectorX, x);
    writeRecordView<float>(object, kMovementVectorY, y);
}

// ---- creation and deletion -------------------------------------------------------------------

void onAddObject(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDOBJECT> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    // Dropped without a log line, which is why it comes before the checks that would report the
    // type as invalid.
    if (m.type == kNoReplicaType)
        return;
    if (m.hostObjNr < 0 || m.hostObjNr >= kHostObjects) {
        ctx.layer.netLog("hostobjnr %d invalid...\n", int(m.hostObjNr));
        return;
    }
    if (!validType(m.type) || !validParty(m.party)) {
        skip(ctx, "NETMSG_ADDOBJECT type/party", m.type);
        return;
    }
    CObjectWorld& world = objectWorld();
    // The preset holds for this one creation. It goes back to -1 before the null test, so that a
    // failed creation does not leave the host's id for the next object.
    world.presetUniqueId = m.uniqueId;
    _OBJECT* object = createMainObject(world, m.party, int16_t(m.type), m.x, m.y);
    world.presetUniqueId = -1;
    if (!object)
        return;
    object->sHostObjNr = m.hostObjNr;
    object->sState = m.state;
    object->sDriveDirection = object->sAimDirection = kNewObjectDirection;
    // Later messages find the copy through this mapping from the host's number to the local one.
    ctx.layer.dispatcher().mapObject(m.hostObjNr, object->sObjNr);
    // Messages that follow in the same stream now act on the new object without naming it again.
    ctx.layer.dispatcher().setCurrentHostObject(ctx.scheduled, m.hostObjNr);
}

void onDeleteObject(NetMsgContext& ctx)
{
    if (!ctx.object)
        return;
    CObjectWorld& world = objectWorld();
    // Read before the deletion, because the number is still needed afterwards to clear the
    // mapping.
    const int16_t host = ctx.layer.dispatcher().currentHostObject(ctx.scheduled);
    // Done while the object still exists, since the held steps are found through the object
    // itself.
    forgetHeldPathSteps(*ctx.object);
    deleteObject(world, ctx.object->sObjNr, &world.mainUsed, &world.mainFree);
    // With no current host number there is no mapping to clear; the object is deleted all the
    // same.
    if (host >= 0)
        ctx.layer.dispatcher().mapObject(host, -1);
    // Later object messages of the stream hit nothing until the next prefix.
    ctx.layer.dispatcher().setCurrentHostObject(ctx.scheduled, -1);
}

// One body serves both shot messages. Only NETMSG_ADDSHOTOBJECT carries a gravity, which is
// checked and taken; the other message leaves the gravity at the default of ClientShotFlight.
template <uint16_t Op>
void onAddShot(NetMsgContext& ctx)
{
    NetMsg<Op> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    if (m.shotHostObjNr < 0 || m.shotHostObjNr >= kHostObjects) {
        ctx.layer.netLog("hostobjnr %d invalid...\n", int(m.shotHostObjNr));
        return;
    }
    // The range test comes first, so the class of a type number outside the item table is never
    // looked up.
    if (!validType(m.shotType) || getTypeClass(m.shotType) != kShotClass) {
        skip(ctx, "shot type", m.shotType);
        return;
    }
    ClientShotFlight flight;
    if constexpr (Op == NETMSG_ADDSHOTOBJECT) {
        // A NaN or infinite gravity would spread through the flight's later arithmetic, so the
        // whole shot is dropped.
        if (!std::isfinite(m.gravity)) {
            skip(ctx, "shot gravity of shooter", m.shooterHostObjNr);
            return;
        }
        flight.gravity = m.gravity;
    }
    CNetMsgDispatcher& dispatcher = ctx.layer.dispatcher();
    // An unknown shooter does not stop the shot: only the clearing of its loaded flag is left out.
    // The flag is cleared before the shot is made, so it goes even if the creation below fails.
    if (m.shooterHostObjNr >= 0 && m.shooterHostObjNr < kHostObjects && dispatcher.mappedObject(m.shooterHostObjNr) >= 0) {
        if (_OBJECT* shooter = dispatcher.objectByNumber(dispatcher.mappedObject(m.shooterHostObjNr)))
            shooter->lObjAttribs2 &= ~kAttr2WeaponLoaded;  // the shot took the load
    }
    flight.x = float(m.x);
    flight.y3 = float(m.y2);
    flight.z = float(m.height);
    flight.dx = float(m.dirX) / kShotDirXScale;
    flight.dy = float(m.dirY) / kShotDirYScale;
    flight.dz = float(m.dirZ100) / kShotDirZScale;
    // The launch leaves the height slope equal to the vertical direction and starts the height
    // offset at the start height.
    flight.heightSlope = flight.dz;
    flight.heightOffset = flight.z;
    // The heading comes from the message's own direction bytes, not from the scaled slopes above.
    flight.direction = int16_t(shotDirection32(m.dirX, m.dirY));
    _OBJECT* shot = createClientShot(m.shotType, m.shotHostObjNr, flight);
    if (!shot)
        return;
    // The shot is mapped but not made the stream's current object, unlike in onAddObject: the
    // object messages that follow still go to the object that was current before.
    dispatcher.mapObject(m.shotHostObjNr, shot->sObjNr);
    ctx.layer.netLog("%d shoots: %d\n", int(m.shooterHostObjNr), int(m.shotHostObjNr));
}

// ---- paths and movement ----------------------------------------------------------------------

// The command's time: the low 16 bits of the tick, counted from the object's last processed tick.
int32_t movCmdTime(const _OBJECT& object, int32_t tick)
{
    // The signed 16-bit difference stays right when the low half wraps: tick 65540 (low half 4)
    // after a last tick of 65530 gives 10. A tick before the last one gives a negative time. Both
    // hold while the two are less than 32768 ticks apart.
    return int32_t(int16_t(uint16_t(tick) - uint16_t(object.lLastProcessTime)));
}

// A path message of the host's scheduled stream: the host made the change after its object's
// movement up to the package's date, so a moving copy that has not moved that far takes it when its
// own movement gets there (objects/motion/heldpath.h); otherwise at once.
void pathStep(NetMsgContext& ctx, HeldPathStep step)
{
    _OBJECT& o = *ctx.object;
    const int32_t date = ctx.layer.executingStamp();
    // A step from the immediate stream, or one whose package has the stamp 0, has no date to wait
    // for and goes straight to applyPathStep, as does one for a copy that need not wait.
    if (ctx.scheduled && date != 0 && holdsPathChange(o, date)) {
        // On false nothing more is queued here; only on true does the step need a movement command
        // of its own.
        if (!holdPathStep(o, date, std::move(step)))
            return;
        // The command's time places the held step among the copy's other movement commands,
        // counted from its last processed tick.
        if (tryInsertMovCmd(o, movCmdTime(o, date), MOVCMD_HELDPATH, 0.0f))
            return;
        // Applies the steps held before as well as the new one, so that the new one does not
        // overtake them.
        applyAllHeldPathSteps(o);  // the copy's queue is full: now rather than never
        return;
    }
    applyPathStep(o, step);
}

void onAddNavPoints(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDNAVPOINTS> m;
    if (!readForObject(ctx, m))
        return;
    _OBJECT& o = *ctx.object;
    const std::vector<NetPoint16>& added = m.points.items;
    // With a path index of 1000, 24 more points just fit and 25 are refused. A negative index
    // counts as 0; cast to size_t unchanged, it would become a huge number.
    if (added.size() + size_t(std::max<int16_t>(o.sPathIndex, 0)) > size_t(kPathCapacity)) {
        skip(ctx, "NETMSG_ADDNAVPOINTS count", int32_t(added.size()));
        return;
    }
    // The braces give the kind, points, count and two floats. A Cut uses points and count, a
    // Position both floats, a SpeedFactor only the last; what a kind does not use stays empty or
    // 0.
    HeldPathStep step{HeldPathStep::Kind::Points, {}, 0, 0.0f, 0.0f};
    step.points.reserve(added.size());
    for (const NetPoint16& p : added)
        step.points.push_back({float(p.x), float(p.y)});
    // An empty list changes nothing, so it takes up neither a held step nor a place in the
    // movement queue.
    if (!step.points.empty())
        pathStep(ctx, std::move(step));
}

void onCutPath(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CUTPATH> m;
    if (!readForObject(ctx, m) || m.count == 0)
        return;
    // No more can be cut than the path index counts: with an index of 5, counts from 1 to 5 pass.
    // A count of 0 was already dropped above without a log line.
    if (m.count < 0 || m.count > ctx.object->sPathIndex) {
        skip(ctx, "NETMSG_CUTPATH count", m.count);
        return;
    }
    HeldPathStep step{HeldPathStep::Kind::Cut, {{float(m.x), float(m.y)}}, m.count, 0.0f, 0.0f};
    // A cut keeps its place behind held changes; alone it is taken at once.
    if (hasHeldPathSteps(*ctx.object))
        pathStep(ctx, std::move(step));
    else
        applyPathStep(*ctx.object, step);
}

void onFreeNavPoints(NetMsgContext& ctx)
{
    // The message carries nothing this action needs, so no bytes are read and the object alone
    // decides. The step goes through pathStep, so it keeps its order with held path changes.
    if (ctx.object)
        pathStep(ctx, HeldPathStep{HeldPathStep::Kind::Clear, {}, 0, 0.0f, 0.0f});
}

void onSetPathPos(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPATHPOS> m;
    if (!readForObject(ctx, m))
        return;
    if (!std::isfinite(m.speed)) {
        skip(ctx, "NETMSG_SETPATHPOS speed of object", ctx.object->sObjNr);
        return;
    }
    pathStep(ctx, HeldPathStep{HeldPathStep::Kind::Position, {}, 0, float(m.remaining), m.speed});
}

void onSpeedWanted(NetMsgContext& ctx)
{
    NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED> m;
    // The wanted speed changes through the movement queue, at the message's own tick rather than
    // on arrival.
    if (readForObject(ctx, m))
        tryInsertMovCmd(*ctx.object, movCmdTime(*ctx.object, m.tick), MOVCMD_SETSPEEDWANTED, float(m.speed));
}

// Queues the same command as onSpeedWanted, with the speed 0 implied by the opcode instead of
// sent.
void onSpeedWanted0(NetMsgContext& ctx)
{
    NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED0> m;
    if (readForObject(ctx, m))
        tryInsertMovCmd(*ctx.object, movCmdTime(*ctx.object, m.tick), MOVCMD_SETSPEEDWANTED, 0.0f);
}

void onSpeed0(NetMsgContext& ctx)
{
    // Sets the current speed at once, past the movement queue; the wanted speed is not touched
    // here.
    if (ctx.object)
        ctx.object->fSpeed = 0.0f;
}

void onPositionImm(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETPOSITION_IMM> m;
    if (!readForObject(ctx, m))
        return;
    // Path changes made before the placing come first.
    applyAllHeldPathSteps(*ctx.object);
    ctx.object->fSubX = float(m.x);
    ctx.object->fSubY = float(m.y);
    // A shot flies on from there (a rocket turning above its target).
    if (getTypeClass(ctx.object->sGroup) == 2)
        do_shot_setFlightPoint(ctx.object, float(m.x), float(m.y));
}

void onStartDying(NetMsgContext& ctx)
{
    NetMsg<NETMSG_STARTOBJECTDYING> m;
    if (!readForObject(ctx, m))
        return;
    if (!std::isfinite(m.x) || !std::isfinite(m.y)) {
        skip(ctx, "NETMSG_STARTOBJECTDYING of object", ctx.object->sObjNr);
        return;
    }
    // Each component is held within -20 to 20, so 35 becomes 20. The finite test above is still
    // needed, because std::clamp hands a NaN through unchanged.
    writeWaypointDir(*ctx.object, std::clamp(m.x, -kDyingLimit, kDyingLimit), std::clamp(m.y, -kDyingLimit, kDyingLimit));
}

// ---- values and flags ------------------------------------------------------------------------

void onSetMaxEnergy(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETMAXENERGY> m;
    if (readForObject(ctx, m))
        ctx.object->sMaxEnergy = uint16_t(m.maximum);
}

void onHeightWanted(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETOBJHEIGHTWANTED> m;
    // The wire carries half the height, so 45 sets 90 and only even heights can arrive.
    if (readForObject(ctx, m))
        ctx.object->sHeightWanted = int16_t(2 * m.halfHeight);
}

void onGpeSpeedFactor(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETGPESPEEDFACTOR> m;
    if (!readForObject(ctx, m))
        return;
    if (!std::isfinite(m.factor)) {
        skip(ctx, "NETMSG_SETGPESPEEDFACTOR of object", ctx.object->sObjNr);
        return;
    }
    // The host's object took the factor after its movement of the tick: so does the copy.
    _OBJECT& o = *ctx.object;
    HeldPathStep step{HeldPathStep::Kind::SpeedFactor, {}, 0, 0.0f, m.factor};
    const int32_t date = ctx.layer.executingStamp();
    // Works like pathStep but asks holdsChangeAfterMovement instead of holdsPathChange, which is
    // why the step is not simply passed to pathStep.
    if (ctx.scheduled && date != 0 && holdsChangeAfterMovement(o, date)) {
        // The queue is tried only if the step was newly held; if that fails, all held steps are
        // applied now. In each case the step is dealt with, and the return below keeps it from
        // being applied a second time.
        if (holdPathStep(o, date, std::move(step)) && !tryInsertMovCmd(o, movCmdTime(o, date), MOVCMD_HELDPATH, 0.0f))
            applyAllHeldPathSteps(o);  // the copy's queue is full: now rather than never
        return;
    }
    applyPathStep(o, step);
}

void onSetAbilities(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETABILITIES> m;
    if (!readForObject(ctx, m))
        return;
    setObjectAbilities(*ctx.object, m.abilities);
    // A selected object's panels show its abilities: they are refreshed.
    if (ctx.object->bSelected)
        g_interfaceRefresh |= kRefreshDialogs;
}

void onAimHeightDifference(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETAIMHEIGHTDIFFERENCE> m;
    if (!readForObject(ctx, m))
        return;
    if (!std::isfinite(m.difference)) {
        skip(ctx, "NETMSG_SETAIMHEIGHTDIFFERENCE of object", ctx.object->sObjNr);
        return;
    }
    setAimHeightDifference(*ctx.object, m.difference);
}

// A guided shot's target (kept relative to its position) and its heading, one of 32 directions.
void onSetWeaponData(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETWEAPONDATA> m;
    if (!readForObject(ctx, m))
        return;
    if (m.direction >= kDirections) {
        skip(ctx, "NETMSG_SETWEAPONDATA direction", m.direction);
        return;
    }
    _OBJECT& o = *ctx.object;
    const auto relative = [](int32_t target, float position) {
        // A target at 1250 seen from position 1000 is kept as 250. The clamp turns an offset of
        // 40000 into 32767, where a plain cast would wrap to a negative number and point the other
        // way.
        return int16_t(std::clamp<int32_t>(target - truncateToLong(position), INT16_MIN, INT16_MAX));
    };
    setWeaponTargetOffset(o, relative(m.targetX, o.fSubX), relative(m.targetY, o.fSubY));
    o.sDriveDirection = o.sAimDirection = int16_t(m.direction);
    // The vertical part is doubled, as shotDirection32 doubles it when it turns a vector into one
    // of the 32 directions.
    writeWaypointDir(o, CDirection32::dirX32(m.direction), 2.0f * CDirection32::dirY32(m.direction));
}

void onInitBgObject(NetMsgContext& ctx)
{
    if (ctx.object)
        initBgObject(*ctx.object);
}

// ---- command lists ---------------------------------------------------------------------------

void addCommand(NetMsgContext& ctx, uint16_t code, int32_t flags, int16_t paramA, int16_t paramB, const int16_t* dest,
                const int16_t* patrol)
{
    // Parameters A and B are the command's own point, where the host's builder put them.
    const uint32_t handle = newGroupCmd(int16_t(code), paramA, paramB);
    // The new handle may have no command behind it; the action then ends before anything is
    // appended or remembered.
    _GROUPCMD* cmd = groupCmdOf(handle);
    if (!cmd)
        return;
    cmd->lFlags = uint32_t(flags);
    // A null pointer means the message had no such point, and the fields stay as newGroupCmd left
    // them.
    if (dest) {
        cmd->lDestX = dest[0];
        cmd->lDestY = dest[1];
    }
    if (patrol) {
        cmd->lPatrolX = patrol[0];
        cmd->lPatrolY = patrol[1];
    }
    // Flags and points are filled in before the command joins the object's list, and completeCmd
    // runs once it is there.
    appendCmdToList(ctx.object, handle);
    CGroupCmdUtils::completeCmd(ctx.object, handle);
    // Remembered so that a NETMSG_SETCMDSTRING256 arriving later on this layer finds the command
    // its text belongs to.
    lastReceivedCommands()[&ctx.layer] = handle;
}

void onAddCommand(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDCOMMANDTOLIST> m;
    if (readForObject(ctx, m))
        addCommand(ctx, m.code, m.flags, m.param1, m.param2, nullptr, nullptr);
}

void onAddCommandDest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDCOMMANDTOLIST_DEST> m;
    if (!readForObject(ctx, m))
        return;
    const int16_t d[2] = {m.destX, m.destY};
    addCommand(ctx, m.code, m.flags, m.param1, m.param2, d, nullptr);
}

void onAddCommandPatrol(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDCOMMANDTOLIST_PATROL> m;
    if (!readForObject(ctx, m))
        return;
    const int16_t p[2] = {m.patrolX, m.patrolY};
    addCommand(ctx, m.code, m.flags, m.param1, m.param2, nullptr, p);
}

void onAddCommandDestPatrol(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDCOMMANDTOLIST_DESTPATROL> m;
    if (!readForObject(ctx, m))
        return;
    const int16_t d[2] = {m.destX, m.destY};
    const int16_t p[2] = {m.patrolX, m.patrolY};
    addCommand(ctx, m.code, m.flags, m.param1, m.param2, d, p);
}

void onFreeCmdList(NetMsgContext& ctx)
{
    if (ctx.object)
        freeCmdList(ctx.object, false);
}

void onCmdString(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETCMDSTRING256> m;
    // Texts are numbered 1 and 2 on the wire and stored at 0 and 1; other numbers must stop here,
    // before they are used as an index. The current object plays no part.
    if (!netmsgRead(ctx.msg, ctx.length, m) || (m.which != 1 && m.which != 2))
        return;
    const auto found = lastReceivedCommands().find(&ctx.layer);
    // Uses find, so a layer that has received no command does not get an empty entry from being
    // asked.
    _GROUPCMD* cmd = found == lastReceivedCommands().end() ? nullptr : groupCmdOf(found->second);
    if (!cmd)
        return;  // no command received before
    CObjectWorld& world = objectWorld();
    // A reference, so the new handle below lands in the command itself.
    uint32_t& slot = cmd->hTexts[m.which - 1];
    // The old text leaves the store before its handle is overwritten, as nothing here could name
    // it afterwards. A handle of 0 means no text yet.
    if (slot)
        world.cmdTexts.remove(slot);
    slot = world.cmdTexts.add(std::make_unique<std::string>(m.text.text));
}

// ---- GPE entries and timers ------------------------------------------------------------------

void gpeAdd(NetMsgContext& ctx, uint8_t key, uint16_t time, int32_t value)
{
    // The table is worked on as a local copy, and the object sees the change only once
    // storeGpeTable writes it back.
    GpeTable table = loadGpeTable(*ctx.object);
    // 0xFFFF on the wire stands for an entry without end; 0 to 65534 are taken as the time itself.
    gpeSet(table, key, time == kGpeWirePermanent ? kGpePermanent : int32_t(time), value, 0);
    storeGpeTable(*ctx.object, table);
}

void onGpeAdd(NetMsgContext& ctx)
{
    NetMsg<NETMSG_GPE_ADD> m;
    if (readForObject(ctx, m))
        gpeAdd(ctx, m.key, m.time, m.value);
}

void onGpeAddZero(NetMsgContext& ctx)
{
    NetMsg<NETMSG_GPE_ADD_ZEROPARAM> m;
    if (readForObject(ctx, m))
        gpeAdd(ctx, m.key, m.time, 0);
}

void onGpeRemove(NetMsgContext& ctx)
{
    NetMsg<NETMSG_GPE_REMOVE> m;
    if (!readForObject(ctx, m))
        return;
    // Load, erase and store belong together here too: without the last step the entry would stay
    // on the object.
    GpeTable table = loadGpeTable(*ctx.object);
    gpeErase(table, m.key);
    storeGpeTable(*ctx.object, table);
}

void onGpeSetValue(NetMsgContext& ctx)
{
    NetMsg<NETMSG_GPE_SETVALUE> m;
    // Works on the object directly, without the load and store that adding and removing need.
    if (readForObject(ctx, m))
        gpeSetValue(ctx.object, m.key, m.value);
}

}  // namespace

int32_t shotDirection32(int8_t dirX, int8_t dirY)
{
    // Dividing by 127 makes a full byte 1.0, and the vertical part counts double: the bytes 100
    // and 50 give two equal components, a diagonal.
    return CDirection32::vectorToDir32(float(dirX) / 127.0f, 2.0f * float(dirY) / 127.0f);
}

void RegisterObjectReplicationActions(CNetMsgDispatcher& d)
{
    // Fixes the family, so every action below is registered for the client side only.
    const auto client = [&d](uint16_t opcode, NetMsgAction action) { d.setAction(NetFamily::Client, opcode, action); };
    client(NETMSG_ADDOBJECT, &onAddObject);
    client(NETMSG_DELETEOBJECT, &onDeleteObject);
    // The template argument must be the opcode it is registered under, since it decides which
    // layout the bytes are read with.
    client(NETMSG_ADDSHOTOBJECT_NODZINC, &onAddShot<NETMSG_ADDSHOTOBJECT_NODZINC>);
    client(NETMSG_ADDSHOTOBJECT, &onAddShot<NETMSG_ADDSHOTOBJECT>);
    client(NETMSG_STARTOBJECTDYING, &onStartDying);
    client(NETMSG_ADDNAVPOINTS, &onAddNavPoints);
    client(NETMSG_CUTPATH, &onCutPath);
    client(NETMSG_FREENAVPOINTS, &onFreeNavPoints);
    client(NETMSG_SETPATHPOS, &onSetPathPos);
    client(NETMSG_GPE_ADD, &onGpeAdd);
    client(NETMSG_GPE_ADD_ZEROPARAM, &onGpeAddZero);
    client(NETMSG_GPE_REMOVE, &onGpeRemove);
    client(NETMSG_GPE_SETVALUE, &onGpeSetValue);
    client(NETMSG_ADDCOMMANDTOLIST, &onAddCommand);
    client(NETMSG_ADDCOMMANDTOLIST_DEST, &onAddCommandDest);
    client(NETMSG_ADDCOMMANDTOLIST_PATROL, &onAddCommandPatrol);
    client(NETMSG_ADDCOMMANDTOLIST_DESTPATROL, &onAddCommandDestPatrol);
    client(NETMSG_FREECMDLIST, &onFreeCmdList);
    client(NETMSG_SETCMDSTRING256, &onCmdString);
    client(NETMSG_SETPOSITION_IMM, &onPositionImm);
    client(NETMSG_IMC_SETNORMALSPEEDWANTED, &onSpeedWanted);
    client(NETMSG_IMC_SETNORMALSPEEDWANTED0, &onSpeedWanted0);
    client(NETMSG_SPEED_0, &onSpeed0);
    client(NETMSG_SETOBJHEIGHTWANTED, &onHeightWanted);
    client(NETMSG_SETMAXENERGY, &onSetMaxEnergy);
    client(NETMSG_SETGPESPEEDFACTOR, &onGpeSpeedFactor);
    client(NETMSG_SETABILITIES, &onSetAbilities);
    client(NETMSG_SETAIMHEIGHTDIFFERENCE, &onAimHeightDifference);
    client(NETMSG_SETWEAPONDATA, &onSetWeaponData);
    client(NETMSG_INITBGOBJECT, &onInitBgObject);
}

}  // namespace zq
