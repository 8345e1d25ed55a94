// The game's sound world and the actions of the received sound messages.
#include "commands/replication/soundmessages.h"

#include <algorithm>

#include "behaviour/effects/objectsounds.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/session/localparty.h"
#include "commands/protocol/netmsgcodec.h"
#include "map/fog/fowmap.h"
#include "objects/world/mainpool.h"
#include "sound/soundnet.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Offsets in a NETMSG_SNDLOADSTREAM: opcode, buffer, attributes, start sample, name length, name.
constexpr int32_t kStreamNameLengthAt = 12;
// The two-byte length occupies offsets 12 and 13, so the characters begin at 14; a name of 5
// characters lies at 14 to 18.
constexpr int32_t kStreamNameAt = 14;

void onPlaySound(NetMsgContext& ctx)
{
    NetMsg<NETMSG_PLAYSOUND> m;
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    // The message carries the host's object number, which means nothing in this pool, so it is
    // mapped to the local number before the engine sees it.
    const int16_t local = ctx.layer.dispatcher().mappedObject(static_cast<uint16_t>(m.hostObjNr));
    g_soundEngine.applyPlaySound(static_cast<int16_t>(m.sound), m.x, m.y, local);
}

// 801 and 802 name the object of the last prefix; nothing without one.
template <uint16_t Op>
void onLoopedSound(NetMsgContext& ctx)
{
    NetMsg<Op> m;
    // The object is tested first, so a message without one is dropped before it is decoded.
    if (!ctx.object || !netmsgRead(ctx.msg, ctx.length, m))
        return;
    // One body serves both opcodes: the comparison yields true for the start message and false for
    // the stop message. The object is passed by its local number.
    g_soundEngine.applyLoopedSound(Op == NETMSG_PLAYSOUNDLOOPED, static_cast<int16_t>(m.buffer), ctx.object->sObjNr);
}

void onFadeOut(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SNDFADEOUT> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_soundEngine.applyFade(false, static_cast<int16_t>(m.buffer), m.ms);
}

void onFadeIn(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SNDFADEIN> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_soundEngine.applyFade(true, static_cast<int16_t>(m.buffer), m.ms);
}

void onLoadStream(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SNDLOADSTREAM> m;
    // The reads at fixed offsets below must stay behind this check, so that a message netmsgRead
    // rejects is not indexed by hand.
    if (!netmsgRead(ctx.msg, ctx.length, m))
        return;
    // The name as sent, so that the engine sees whether it ends within its length.
    const auto length = static_cast<int16_t>(getLE16(ctx.msg + kStreamNameLengthAt));
    // The name pointer leads straight into the message buffer; no terminated copy is made here, so
    // the length has to travel with it.
    g_soundEngine.applyLoadStream(static_cast<int16_t>(m.buffer), static_cast<uint32_t>(m.attributes), m.startSample,
                                  reinterpret_cast<const char*>(ctx.msg + kStreamNameAt), static_cast<size_t>(length));
}

void onStartStream(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SNDSTART> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_soundEngine.applyStartStream(static_cast<int16_t>(m.buffer), m.volume);
}

void onFaderFadeTo(NetMsgContext& ctx)
{
    NetMsg<NETMSG_VOLFADER_FADETO> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_soundEngine.applyFaderFadeTo(m.fader, m.volume, m.ms);
}

}  // namespace

// The fallback is looked up at each call and not stored, so a world built without a layer follows
// whatever netmsgLayer() returns at that moment.
CNetMsgLayer& CGameSoundWorld::layer() const
{
    return m_layer ? *m_layer : netmsgLayer();
}

// Pairs the pool number with the object's unique id, which lets exists() notice that a slot has
// changed hands. A number without an object gives a default reference.
SoundObjectRef CGameSoundWorld::objectRef(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    return object ? SoundObjectRef{number, object->lUniqueId} : SoundObjectRef{};
}

bool CGameSoundWorld::exists(const SoundObjectRef& ref) const
{
    const _OBJECT* object = getMainPoolObject(ref.number);
    // The number alone is not enough: a reference to number 40 with id 7 fails once slot 40 holds
    // an object with id 9. An object marked as deleted also counts as gone while its record is
    // still in the pool.
    return object && object->lUniqueId == ref.uniqueId && !object->bDeleted;
}

bool CGameSoundWorld::position(int16_t number, int32_t& x, int32_t& y) const
{
    // When there is no object, x and y stay untouched, so a caller must test the result before
    // using them.
    const _OBJECT* object = getMainPoolObject(number);
    if (!object)
        return false;
    x = truncateToLong(object->fSubX);
    y = truncateToLong(object->fSubY);
    return true;
}

void CGameSoundWorld::hearingDistances(int16_t, int32_t& nearDistance, int32_t& farDistance) const
{
    nearDistance = 640;
    farDistance = 1280;
}

bool CGameSoundWorld::isSeenByLocalParty(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    const int16_t party = getLocalParty();
    // The range check protects the index into partyVisibility. Without a usable party the answer
    // depends only on whether the object exists, so a missing object is never seen.
    if (!object || party == kNoLocalParty || party < 0 || party >= kPartyRecordCount)
        return object != nullptr;
    return object->partyVisibility[party] != 0;
}

bool CGameSoundWorld::isVisibleToLocalParty(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    const int16_t party = getLocalParty();
    if (!object || party == kNoLocalParty || party < 0 || party >= kPartyRecordCount)
        return object != nullptr;
    // Wider than isSeenByLocalParty: an object whose visibility byte is 0 still counts while its
    // alert counter for the party is not 0.
    return object->partyVisibility[party] != 0 || object->sAlert[party] != 0;
}

void CGameSoundWorld::changeLoopedSoundCount(int16_t number, int32_t delta)
{
    _OBJECT* object = getMainPoolObject(number);
    if (!object)
        return;
    // The count stays within 0 to 32767: a count of 1 with a delta of -2 becomes 0, and 32767 plus
    // 1 stays 32767. The attribute bit below must change together with it, because
    // loopedSoundCount reads the word only when the bit is set.
    const int32_t count = std::clamp(object->lSoundWord + delta, 0, 0x7FFF);
    object->lSoundWord = count;
    if (count > 0)
        object->lObjAttribs2 |= kAttr2LoopedSounds;
    else
        object->lObjAttribs2 &= ~kAttr2LoopedSounds;
}

int32_t CGameSoundWorld::loopedSoundCount(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    // Without the attribute bit the word is not taken as a count, whatever it holds.
    if (!object || !(object->lObjAttribs2 & kAttr2LoopedSounds))
        return 0;
    return std::max(0, object->lSoundWord);
}

bool CGameSoundWorld::isDarkAt(int32_t x, int32_t y) const
{
    const int16_t party = getLocalParty();
    // A missing local party leads to a null map, and so to the answer "not dark".
    CFOWMap* map = party == kNoLocalParty ? nullptr : partyFowMap(party);
    return map && map->isDarkAt(x, y);
}

int16_t CGameSoundWorld::objectType(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    return object ? object->sGroup : int16_t(-1);
}

bool CGameSoundWorld::isOnMap(int16_t number) const
{
    const _OBJECT* object = getMainPoolObject(number);
    return object && !(object->lObjAttribs3 & kAttr3Inactive);
}

bool CGameSoundWorld::voicePosition(int16_t number, int32_t& x, int32_t& y) const
{
    const _OBJECT* object = getMainPoolObject(number);
    if (!object)
        return false;
    x = truncateToLong(object->fSubX);
    // The voice sits above the ground point by the height divided by 1.176, since a smaller y is
    // higher up. With y 500 and height 60 the offset is about 51.02, so the result is 448.
    y = truncateToLong(double(object->fSubY) - double(object->fHeight) / 1.176);
    return true;
}

bool CGameSoundWorld::isNetworked() const
{
    const NetSessionState& session = layer().session();
    return session.host || session.client;
}

void CGameSoundWorld::writePlaySound(uint16_t n, uint16_t x, uint16_t y, uint16_t objectNumber)
{
    netmsgWrite(layer(), NetStream::Scheduled,
                NetMsg<NETMSG_PLAYSOUND>{n, x, y, static_cast<int16_t>(objectNumber)});
}

void CGameSoundWorld::writeLoopedSound(bool start, int16_t objectNumber, uint16_t n)
{
    // The looped messages hold only the sound number, and the receiver takes the object from the
    // prefix. The object must therefore be selected on the same stream before the message is
    // written.
    layer().selectObject(NetStream::Scheduled, objectNumber);
    if (start)
        netmsgWrite(layer(), NetStream::Scheduled, NetMsg<NETMSG_PLAYSOUNDLOOPED>{n});
    else
        netmsgWrite(layer(), NetStream::Scheduled, NetMsg<NETMSG_STOPLOOPEDSOUND>{n});
}

void CGameSoundWorld::writeFaderFadeTo(int16_t fader, float factor, int32_t ms)
{
    netmsgWrite(layer(), NetStream::Scheduled, NetMsg<NETMSG_VOLFADER_FADETO>{fader, factor, ms});
}

void RegisterSoundMessageActions(CNetMsgDispatcher& dispatcher)
{
    dispatcher.setAction(NetFamily::Client, NETMSG_PLAYSOUND, &onPlaySound);
    dispatcher.setAction(NetFamily::Client, NETMSG_PLAYSOUNDLOOPED, &onLoopedSound<NETMSG_PLAYSOUNDLOOPED>);
    dispatcher.setAction(NetFamily::Client, NETMSG_STOPLOOPEDSOUND, &onLoopedSound<NETMSG_STOPLOOPEDSOUND>);
    dispatcher.setAction(NetFamily::Client, NETMSG_SNDFADEOUT, &onFadeOut);
    dispatcher.setAction(NetFamily::Client, NETMSG_SNDFADEIN, &onFadeIn);
    dispatcher.setAction(NetFamily::Client, NETMSG_SNDLOADSTREAM, &onLoadStream);
    dispatcher.setAction(NetFamily::Client, NETMSG_SNDSTART, &onStartStream);
    dispatcher.setAction(NetFamily::Client, NETMSG_VOLFADER_FADETO, &onFaderFadeTo);
}

void InstallGameSoundWorld()
{
    // The engine is given a pointer to this object, so it has to outlive the call; static storage
    // ensures that. It is built without a layer and so writes to the program's layer, the same one
    // whose dispatcher gets the actions.
    static CGameSoundWorld world;
    setSoundWorld(&world);
    RegisterSoundMessageActions(netmsgLayer().dispatcher());
}

}  // namespace zq
