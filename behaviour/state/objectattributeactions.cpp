// The client's actions of the mirrored object attribute messages and the host's action of the
// upgrade-slot request: each applies the received value through the same operation, mirroring off.
#include "behaviour/combat/energy.h"
#include "behaviour/handlers/sentslave.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/groundtargets.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// Turns received messages into changes on objects. RegisterObjectAttributeActions ties each
// message code to an action; for most of them objectAction reads the message for the context's
// current object and hands both to a small Apply type. These call the shared setters, with
// mirroring off where the setter has such a parameter, or write the field directly. Unlocking and
// the upgrade request instead carry an object number in the message and look the object up
// themselves. A message that cannot be read, or whose object is not found, changes nothing.
constexpr uint32_t kAttribs3KeptBits = 0x001FFFFFu;
// Keeps bits 0 to 26 of the client's own word; bits 27 to 31 follow the message.
constexpr uint32_t kAttribs4KeptBits = 0x07FFFFFFu;
constexpr int32_t kMainPoolObjects = 8192;
constexpr int32_t kParties = 9;

// Reads the message of the current object; null when there is none or the message is short.
template <uint16_t Op>
_OBJECT* readForObject(NetMsgContext& ctx, NetMsg<Op>& msg)
{
    // The object is tested first, so without one the message is not read at all.
    return ctx.object && netmsgRead(ctx.msg, ctx.length, msg) ? ctx.object : nullptr;
}

// The client's copy of a host object number; null for -1 and numbers outside 0..8191.
_OBJECT* localObject(NetMsgContext& ctx, int32_t hostObjNr)
{
    // Rejects the -1 that stands for no object, along with numbers beyond the pool, before the
    // dispatcher is asked.
    if (hostObjNr < 0 || hostObjNr >= kMainPoolObjects)
        return nullptr;
    return ctx.layer.dispatcher().resolveHostObject(ctx.layer, hostObjNr);
}

template <uint16_t Op, typename Apply>
NetMsgAction objectAction()
{
    // The lambda captures nothing and Apply is created anew for each message, so an Apply type
    // cannot carry state from one message to the next.
    return [](NetMsgContext& ctx) {
        NetMsg<Op> msg;
        if (_OBJECT* object = readForObject(ctx, msg))
            Apply{}(object, msg, ctx);
    };
}

struct ApplyAllDirections {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETALLDIRECTIONS>& m, NetMsgContext&) const
    {
        do_obj_setAllDirections(o, m.direction, false);
    }
};
struct ApplyDriveWanted {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETDRIVEDIRECTIONWANTED>& m, NetMsgContext&) const
    {
        do_obj_setDriveDirectionWanted(o, m.direction, false);
    }
};
struct ApplyAimWanted {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETAIMDIRECTIONWANTED>& m, NetMsgContext&) const
    {
        do_obj_setAimDirectionWanted(o, m.direction, false);
    }
};
struct ApplyAimSpeed {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETCHANGEAIMDIRSPEED>& m, NetMsgContext&) const
    {
        // This setter has no mirror parameter, unlike the direction setters above; the same holds
        // for the other setters called here without a flag.
        do_obj_setChangeAimDirSpeed(o, m.speed);
    }
};
struct ApplyDriveSpeed {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETCHANGEDRIVEDIRSPEED>& m, NetMsgContext&) const
    {
        do_obj_setChangeDriveDirSpeed(o, m.speed);
    }
};
struct ApplySightRange {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETSIGHTRANGE>& m, NetMsgContext&) const
    {
        // The setter sends its second value first, so range2 goes back in as the first argument
        // and range as the second.
        do_obj_setSightRange(o, m.range2, m.range);
    }
};
struct ApplyOperatingMode {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETOPERATINGMODE>& m, NetMsgContext&) const
    {
        // Has to be worked out before the setter overwrites the old mode. Only a change into mode
        // 1 counts, so a repeated message does not take the speed limit again.
        const bool sent = m.mode == 1 && o->sOperatingMode != 1;
        do_obj_setOperatingMode(o, m.mode);
        if (sent)
            do_slave_takeSentSpeedLimit(o);  // as the host did when it sent the slave
    }
};
struct ApplyWeapon {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETCURRENTWEAPON>& m, NetMsgContext&) const
    {
        do_obj_setCurrentWeapon(o, m.weapon);
    }
};
struct ApplyProgress {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETPROGRESSFACTOR>& m, NetMsgContext&) const
    {
        // Reverses the byte scale: 255 gives exactly 1.0, while values between are only as fine as
        // steps of 1/255.
        do_obj_setProgressFactor(o, float(m.progress) / 255.0f);
    }
};
struct ApplyParent {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETPARENT>& m, NetMsgContext& ctx) const
    {
        // An unknown or negative number gives null, which clears the parent.
        do_obj_setParent(o, localObject(ctx, m.hostObjNr));
    }
};
struct ApplyBuildStatus {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETCURRBUILDSTATUS>& m, NetMsgContext&) const
    {
        // The message holds a total but the setter adds, so the difference is passed: 700 received
        // over a local 500 adds 200. Unsigned subtraction lets the difference wrap without signed
        // overflow, matching the wrapping addition in the setter.
        do_obj_addBuildStatus(o, int32_t(uint32_t(m.status) - uint32_t(o->lBuildPointsReceived)));
    }
};
struct ApplyScnt {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETSCNT>& m, NetMsgContext&) const
    {
        do_obj_setScnt(o, m.counter, m.value);
    }
};
struct ApplySelectable {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETSELECTABLE>& m, NetMsgContext&) const
    {
        do_obj_setSelectable(o, m.selectable);
    }
};
struct ApplyAttribs3 {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETATTRS3>& m, NetMsgContext&) const
    {
        // Bits 21 to 31 are taken from the message, so one that is clear there is cleared here;
        // bits 0 to 20 keep their local state. The flags are shifted to bit 16: 0x8000 in the
        // message becomes bit 31.
        o->lObjAttribs3 = (o->lObjAttribs3 & kAttribs3KeptBits) | (uint32_t(m.highFlags) << 16);
    }
};
struct ApplyAttribs4 {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETATTRS4>& m, NetMsgContext&) const
    {
        o->lObjAttribs4 = (o->lObjAttribs4 & kAttribs4KeptBits) | (uint32_t(m.highFlags) << 24);
    }
};
struct ApplyAddEnergy {
    void operator()(_OBJECT* o, NetMsg<NETMSG_ADDENERGY>& m, NetMsgContext&) const
    {
        do_obj_addEnergy(o, m.amount);
    }
};
struct ApplySubEnergy {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SUBENERGY>& m, NetMsgContext&) const
    {
        // The message holds the amount to take away; negating it lets loss and gain share one
        // operation.
        do_obj_addEnergy(o, -int32_t(m.amount));
    }
};
struct ApplySetEnergy {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETENERGY>& m, NetMsgContext&) const
    {
        // An absolute value is turned into a difference so that it takes the same path as gains
        // and losses: 300 received at 450 adds -150. The cast reads the received energy as 0 to
        // 65535, never as negative.
        do_obj_addEnergy(o, int32_t(uint16_t(m.energy)) - int32_t(o->sEnergy));
    }
};
struct ApplyLockParty {
    void operator()(_OBJECT* o, NetMsg<NETMSG_LOCKOBJECT>& m, NetMsgContext&) const
    {
        do_obj_setLockPartySingle(o, m.lockParty);
    }
};

// A party outside 0..8 is logged and changes nothing; the change itself is not sent back.
void setReceivedParty(_OBJECT* o, int32_t party, bool alsoDisguise, NetMsgContext& ctx)
{
    // Checked here because the value comes straight from the message and would otherwise reach
    // do_obj_setParty unchecked.
    if (party < 0 || party >= kParties) {
        ctx.layer.netLog("NETMSG_SETOBJECTLONG party %d invalid; message skipped\n", int(party));
        return;
    }
    do_obj_setParty(o, party, alsoDisguise, false);
}

// One message type serves many attributes: the code decides whether the 32-bit value is a plain
// number, an object number, a truth value or two packed 16-bit halves.
struct ApplyObjectLong {
    void operator()(_OBJECT* o, NetMsg<NETMSG_SETOBJECTLONG>& m, NetMsgContext& ctx) const
    {
        switch (m.code) {
        case kLongColor:
            o->lColor = m.value;
            break;
        case kLongParty:
        case kLongPartyAndDisguise:
            setReceivedParty(o, m.value, m.code == kLongPartyAndDisguise, ctx);
            break;
        case kLongPosition:
            // The low word is x and the high word y. Each half goes through int16_t to regain its
            // sign, so 0xFFFF becomes -1 and not 65535.
            o->fSubX = float(int16_t(uint32_t(m.value) & 0xFFFF));
            o->fSubY = float(int16_t(uint32_t(m.value) >> 16));
            break;
        case kLongGuardRef:
            do_obj_setGuardRef(o, localObject(ctx, m.value));
            break;
        case kLongActivity:
            // The message has no period, so the object's present lActivityPeriod is passed on.
            do_obj_setActivity(-1, int16_t(m.value), o, o->lActivityPeriod);
            break;
        case kLongHandlerWord:
            do_obj_setHandlerWord(o, int16_t(m.value));
            break;
        case kLongPush:
            // Packed like the position but in hundredths: 150 gives 1.5, and 0xFF9C gives -1.0.
            o->fPushX = float(int16_t(uint32_t(m.value) & 0xFFFF)) / 100.0f;
            o->fPushY = float(int16_t(uint32_t(m.value) >> 16)) / 100.0f;
            break;
        case kLongRallyPoint:
            // The factory's delivery point packed as the position: y in the high word, x in the low
            // word; no target.
            CGroupCmdUtils::setObjectLong(int16_t(uint32_t(m.value) >> 16), int16_t(uint32_t(m.value) & 0xFFFF), o,
                                          nullptr);
            break;
        case kLongParamWord4:
            do_obj_setParamWord4(o, m.value);
            break;
        case kLongLocked:
            // The flag comes before the object here, but after it in the shield call below.
            do_squad_setLockedFlag(m.value != 0, o);
            break;
        case kLongShield:
            do_squad_setShieldFlag(o, m.value != 0);
            break;
        default:
            break;  // sub-codes of other subsystems
        }
    }
};

void onUnlockObject(NetMsgContext& ctx)
{
    // The object is named in the message, so ctx.object is not consulted and the action does not
    // go through objectAction.
    NetMsg<NETMSG_UNLOCKOBJECT> msg;
    if (!netmsgRead(ctx.msg, ctx.length, msg))
        return;
    if (_OBJECT* object = localObject(ctx, msg.hostObjNr))
        object->sLockParty = -1;
}

// A client's request: the named object must still be the one meant and belong to the sender's party.
void onUpgradeSlotRequest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_UPGRADEUPGRADESLOT> msg;
    // The sender's slot must be checked here, since it is used further down as an index into the
    // session's players.
    if (!netmsgRead(ctx.msg, ctx.length, msg) || !netPlayerSlotValid(ctx.senderSlot))
        return;
    // This runs on the host, whose own numbers the message uses, so no translation through
    // resolveHostObject is needed.
    _OBJECT* object = ctx.layer.dispatcher().objectByNumber(msg.hostObjNr);
    // The number alone is not enough: the unique id must match too, so that a request meant for an
    // earlier holder of that number is dropped.
    if (!object || object->lUniqueId != msg.uniqueId)
        return;
    // A player can upgrade only objects of their own party; other requests are dropped without an
    // answer.
    if (ctx.layer.session().players[size_t(ctx.senderSlot)].sParty != object->sParty)
        return;
    do_obj_upgradeSlot(int32_t(msg.slot), object);
}

}  // namespace

// The message code appears twice in most entries, once as the key and once as the template
// argument that selects the record to read. The two must agree, or a message would be read with
// another message's layout.
void RegisterObjectAttributeActions(CNetMsgDispatcher& d)
{
    const NetFamily c = NetFamily::Client;
    d.setAction(c, NETMSG_SETALLDIRECTIONS, objectAction<NETMSG_SETALLDIRECTIONS, ApplyAllDirections>());
    d.setAction(c, NETMSG_SETDRIVEDIRECTIONWANTED, objectAction<NETMSG_SETDRIVEDIRECTIONWANTED, ApplyDriveWanted>());
    d.setAction(c, NETMSG_SETAIMDIRECTIONWANTED, objectAction<NETMSG_SETAIMDIRECTIONWANTED, ApplyAimWanted>());
    d.setAction(c, NETMSG_SETCHANGEAIMDIRSPEED, objectAction<NETMSG_SETCHANGEAIMDIRSPEED, ApplyAimSpeed>());
    d.setAction(c, NETMSG_SETCHANGEDRIVEDIRSPEED, objectAction<NETMSG_SETCHANGEDRIVEDIRSPEED, ApplyDriveSpeed>());
    d.setAction(c, NETMSG_SETSIGHTRANGE, objectAction<NETMSG_SETSIGHTRANGE, ApplySightRange>());
    d.setAction(c, NETMSG_SETOPERATINGMODE, objectAction<NETMSG_SETOPERATINGMODE, ApplyOperatingMode>());
    d.setAction(c, NETMSG_SETCURRENTWEAPON, objectAction<NETMSG_SETCURRENTWEAPON, ApplyWeapon>());
    d.setAction(c, NETMSG_SETPROGRESSFACTOR, objectAction<NETMSG_SETPROGRESSFACTOR, ApplyProgress>());
    d.setAction(c, NETMSG_SETPARENT, objectAction<NETMSG_SETPARENT, ApplyParent>());
    d.setAction(c, NETMSG_SETCURRBUILDSTATUS, objectAction<NETMSG_SETCURRBUILDSTATUS, ApplyBuildStatus>());
    d.setAction(c, NETMSG_SETSCNT, objectAction<NETMSG_SETSCNT, ApplyScnt>());
    d.setAction(c, NETMSG_SETSELECTABLE, objectAction<NETMSG_SETSELECTABLE, ApplySelectable>());
    d.setAction(c, NETMSG_SETATTRS3, objectAction<NETMSG_SETATTRS3, ApplyAttribs3>());
    d.setAction(c, NETMSG_SETATTRS4, objectAction<NETMSG_SETATTRS4, ApplyAttribs4>());
    d.setAction(c, NETMSG_ADDENERGY, objectAction<NETMSG_ADDENERGY, ApplyAddEnergy>());
    d.setAction(c, NETMSG_SUBENERGY, objectAction<NETMSG_SUBENERGY, ApplySubEnergy>());
    d.setAction(c, NETMSG_SETENERGY, objectAction<NETMSG_SETENERGY, ApplySetEnergy>());
    d.setAction(c, NETMSG_LOCKOBJECT, objectAction<NETMSG_LOCKOBJECT, ApplyLockParty>());
    d.setAction(c, NETMSG_SETOBJECTLONG, objectAction<NETMSG_SETOBJECTLONG, ApplyObjectLong>());
    // Registered directly, as these two handlers find their object themselves.
    d.setAction(c, NETMSG_UNLOCKOBJECT, &onUnlockObject);
    // The one entry of the host family: this message travels from client to host, against the
    // direction of the others.
    d.setAction(NetFamily::Host, NETMSG_UPGRADEUPGRADESLOT, &onUpgradeSlotRequest);
}

}  // namespace zq
