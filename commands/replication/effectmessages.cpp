// Receivers of the effect, in-game video and route-map debug messages.
#include "commands/replication/effectmessages.h"

#include "behaviour/effects/effectspawner.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "gfx/display/igvtable.h"
#include "movement/routeserver.h"
#include "platform/files/path.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <string>

namespace zq {

namespace {

// Replays the host's effects, in-game videos and debug map copies on a client, and writes the
// host's video messages. Each receiver decodes its message first and drops it if that fails; only
// then does it call the effect, video or map code. CGameIgvMessages goes the other way: the video
// table holds it as its writer, and its calls become messages on the scheduled stream.
// installEffectMessages must have run on a layer before its dispatcher knows these receivers.
constexpr int32_t kLaserJitter = 2;
constexpr int32_t kDebugMapCells = 128;
// An effect whose parameter is the address of a text on the sender: never made from the wire.
constexpr uint16_t kOtaoTextCode = 0x8005;

// Judges the decoded effect code, so the callers run it only after a successful read. A refused
// code leaves a log line and creates nothing.
bool creatableEffect(NetMsgContext& ctx, uint16_t code)
{
    if (code != kOtaoTextCode)
        return true;
    ctx.layer.netLog("netmsg: effect 0x%04X from the wire: skipped\n", unsigned(code));
    return false;
}

// ---- effects ----

void onAddOtao(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDOTAO> msg;
    if (netmsgReadReceived(ctx, msg) && creatableEffect(ctx, msg.effectCode))
        addOtao(msg.x, msg.y, msg.effectCode);
}

void onAddOtaoParam(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDOTAO_PARAM> msg;
    if (netmsgReadReceived(ctx, msg) && creatableEffect(ctx, msg.effectCode))
        addOtao(msg.x, msg.y, msg.effectCode, msg.parameter);
}

void onSetOtaoParent(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETOTAOPARENT> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    const CNetMsgDispatcher& dispatcher = ctx.layer.dispatcher();
    // A negative host number skips the lookup, and a negative result of the lookup counts the
    // same. Both set a null parent instead of leaving the previous one in force.
    const int16_t mapped = msg.parentHostObjNr < 0 ? -1 : dispatcher.mappedObject(msg.parentHostObjNr);
    setOtaoParent(mapped < 0 ? nullptr : dispatcher.objectByNumber(mapped));
}

// The draw is a visual one: it never touches the game's generator.
int32_t spreadOffset(int32_t spread)
{
    // With spread 2 a non-negative draw modulo 5 gives 0 to 4, so the offset runs from -2 to 2;
    // spread 0 gives 0.
    return visualRandom().next() % (2 * spread + 1) - spread;
}

void onAddOtaoMulti(NetMsgContext& ctx)
{
    NetMsg<NETMSG_ADDOTAO_PARAM_MULTI> msg;
    if (!netmsgReadReceived(ctx, msg) || !creatableEffect(ctx, msg.effectCode))
        return;
    for (int32_t i = 0; i < msg.count; ++i) {
        // The vertical offset takes the first draw and the horizontal one the second, anew for
        // each copy, so the copies scatter independently around the point.
        const int32_t dy = spreadOffset(msg.spread);
        const int32_t dx = spreadOffset(msg.spread);
        addOtao(int16_t(msg.x + dx), int16_t(msg.y + dy), msg.effectCode, msg.parameter);
    }
}

void onLaserImpact(NetMsgContext& ctx)
{
    NetMsg<NETMSG_VISUALISELASERIMPACT> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // Without a local object for the host's number there is nothing to show the impact on, and the
    // message ends here.
    if (_OBJECT* object = ctx.layer.dispatcher().resolveHostObject(ctx.layer, msg.hostObjNr))
        do_obj_showLaserImpact(msg.value, object, spreadOffset(kLaserJitter));
}

// ---- in-game videos ----

void onDefineIgv(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DEFINEIGV> msg;
    if (!netmsgReadReceived(ctx, msg))
        return;
    // The file must lie inside the game folder.
    std::string resolved;
    // Only the verdict of the check is used: the video table gets the name as it was sent, not the
    // resolved path.
    if (!platform::resolveInRoot(ctx.layer.shell().gameFolder(), msg.fileName.c_str(), resolved)) {
        ctx.layer.netLog("netmsg: video file %s outside the game folder: skipped\n", msg.fileName.c_str());
        return;
    }
    igv_define(msg.type, msg.fileName.c_str(), msg.value1, msg.value2, msg.id);
}

void onLoadIgv(NetMsgContext& ctx)
{
    NetMsg<NETMSG_LOADIGV> msg;
    if (netmsgReadReceived(ctx, msg))
        igv_load(msg.id);
}

void onStartIgv(NetMsgContext& ctx)
{
    NetMsg<NETMSG_STARTIGV> msg;
    if (netmsgReadReceived(ctx, msg))
        igv_start(msg.id);
}

// ---- route-map debug copies ----

// Copies the message's cells into the map from cell start / 2 on: never more than the message
// holds or than the map has after the start cell. Only a developer's game takes them.
template <typename Msg>
void copyDebugCells(NetMsgContext& ctx, const Msg& msg, uint16_t* cells, int32_t cellCount)
{
    if (ctx.layer.shell().developerLevel() <= 0)
        return;
    // The start is halved to get a cell index: start 256 means cell 128.
    const int32_t first = msg.start / 2;
    // The start itself is tested for its sign because -1 / 2 is 0 in C++ and would pass as the
    // first cell. The last test leaves at least one cell after the start for the count below.
    if (msg.start < 0 || msg.count < 0 || first >= cellCount) {
        ctx.layer.netLog("netmsg: debug map cells %d+%d outside the map: skipped\n", int(msg.start), int(msg.count));
        return;
    }
    // With 16384 cells and a first cell of 16300, a count of 128 is cut to the 84 cells left.
    const int32_t n = std::min({int32_t(msg.count), kDebugMapCells, cellCount - first});
    for (int32_t i = 0; i < n; ++i)
        cells[first + i] = getLE16(msg.cells.data() + 2 * i);
}

void onDebugRouteMap(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DBG_SETROUTEMAP> msg;
    // Without a path world there is no map to copy into, and the message is dropped.
    CPathWorld* world = routeServer().pathWorld();
    if (!netmsgReadReceived(ctx, msg) || !world)
        return;
    CRouteMap& map = world->routeMap;
    copyDebugCells(ctx, msg, map.data(), map.getWidth() * map.getHeight());
}

void onDebugAddMap(NetMsgContext& ctx)
{
    NetMsg<NETMSG_DBG_SETADDMAP> msg;
    CPathWorld* world = routeServer().pathWorld();
    if (!netmsgReadReceived(ctx, msg) || !world)
        return;
    CAddMap& map = world->costMap;
    copyDebugCells(ctx, msg, map.data(), map.getWidth() * map.getHeight());
}

}  // namespace

bool CGameIgvMessages::isHost() const
{
    // The session is asked at every call, so a layer that changes its role is seen without a new
    // installation.
    return m_layer.session().host;
}

bool CGameIgvMessages::isClient() const
{
    return m_layer.session().client;
}

void CGameIgvMessages::writeDefine(int16_t id, const std::string& fileName, int32_t value, int32_t flags, uint16_t type)
{
    NetMsg<NETMSG_DEFINEIGV> msg{id, {}, value, flags, type};
    msg.fileName.set(fileName.c_str());
    // Define, load and start are written to the same stream, which keeps a video's three steps in
    // one sequence.
    netmsgWrite(m_layer, NetStream::Scheduled, msg);
}

void CGameIgvMessages::writeLoad(int16_t id)
{
    netmsgWrite(m_layer, NetStream::Scheduled, NetMsg<NETMSG_LOADIGV>{id});
}

void CGameIgvMessages::writeStart(int16_t id)
{
    netmsgWrite(m_layer, NetStream::Scheduled, NetMsg<NETMSG_STARTIGV>{id});
}

void InstallGameIgvMessages()
{
    // Built at the first call and alive until the program ends, so the pointer the table gets
    // stays valid. Later calls install the same object again.
    static CGameIgvMessages messages(netmsgLayer());
    setIgvMessages(&messages);
}

void installEffectMessages(CNetMsgLayer& layer)
{
    CNetMsgDispatcher& d = layer.dispatcher();
    const NetFamily c = NetFamily::Client;
    // Each opcode must be paired with the receiver that reads the same message type; a mixed-up
    // pair would decode the bytes with another message's layout.
    d.setAction(c, NETMSG_ADDOTAO, &onAddOtao);
    d.setAction(c, NETMSG_ADDOTAO_PARAM, &onAddOtaoParam);
    d.setAction(c, NETMSG_SETOTAOPARENT, &onSetOtaoParent);
    d.setAction(c, NETMSG_ADDOTAO_PARAM_MULTI, &onAddOtaoMulti);
    d.setAction(c, NETMSG_VISUALISELASERIMPACT, &onLaserImpact);
    d.setAction(c, NETMSG_DEFINEIGV, &onDefineIgv);
    d.setAction(c, NETMSG_LOADIGV, &onLoadIgv);
    d.setAction(c, NETMSG_STARTIGV, &onStartIgv);
    d.setAction(c, NETMSG_DBG_SETROUTEMAP, &onDebugRouteMap);
    d.setAction(c, NETMSG_DBG_SETADDMAP, &onDebugAddMap);
}

}  // namespace zq
