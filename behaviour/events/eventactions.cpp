// The client's actions of the event, timer, animation and dme messages: each applies the host's
// values through the object's own operation, without sending anything back.
#include "behaviour/events/eventactions.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objecttimers.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"

namespace zq {

namespace {

// Turns a typed apply function into a plain dispatcher action. Op fixes the record to decode and
// Apply receives exactly that record, so each pair yields one function whose address can be
// registered.
template <uint16_t Op, void (*Apply)(_OBJECT&, const NetMsg<Op>&)>
void objectAction(NetMsgContext& ctx)
{
    NetMsg<Op> msg;
    // The object is tested first, so without one the message is not even decoded. A failed read
    // drops the message, and a half-filled record never reaches Apply.
    if (ctx.object && netmsgRead(ctx.msg, ctx.length, msg))
        Apply(*ctx.object, msg);
}

void animStart(_OBJECT& o, const NetMsg<NETMSG_DO_ANIMSTART>& m)
{
    // The record's last word, w4, goes in as the first value after the object, followed by w0 to
    // w3. Keep this order when touching the record.
    do_obj_doAnimStart(&o, int16_t(m.w4), int16_t(m.w0), int16_t(m.w1), int16_t(m.w2), int16_t(m.w3), false);
}
void animInit(_OBJECT& o, const NetMsg<NETMSG_DO_ANIMINIT>& m)
{
    do_obj_doAnimInit(&o, m.w0, m.w1);
}
void timerStart(_OBJECT& o, const NetMsg<NETMSG_TIMER_START>& m)
{
    applyTimerStart(&o, m.timer, m.period, m.flag);
}
void timerStop(_OBJECT& o, const NetMsg<NETMSG_TIMER_STOP>& m)
{
    applyTimerStop(&o, m.timer);
}
void spawnHeight(_OBJECT& o, const NetMsg<NETMSG_SETOBJHEIGHT>& m)
{
    // The height is held twice, as an integer and as a float; both are written together so that
    // they agree.
    o.sHeight = m.height;
    o.fHeight = float(m.height);
}
void dmeSet(_OBJECT& o, const NetMsg<NETMSG_DME_SET>& m)
{
    // The value is narrowed to 16 bits, as the dme operation takes it.
    applyDmeSet(&o, m.entry, int16_t(m.value));
}
void dmeReset(_OBJECT& o, const NetMsg<NETMSG_DME_RESET>&)
{
    // The message serves only to select the object, so its record goes unused.
    applyDmeReset(&o);
}
void animStateSet(_OBJECT& o, const NetMsg<NETMSG_ANIMSTATE_SET>& m)
{
    applyAnimStateSet(&o, m.state);
}
void tgStart(_OBJECT& o, const NetMsg<NETMSG_TG_ANIMSTATE_START>& m)
{
    applyTgAnimStateStart(&o, m.state, int16_t(m.value));
}
void tgStop(_OBJECT& o, const NetMsg<NETMSG_TG_ANIMSTATE_STOP>& m)
{
    applyTgAnimStateStop(&o, m.state);
}
void killBaseGround(_OBJECT& o, const NetMsg<NETMSG_TG_KILLBASEGROUND>&)
{
    do_tg_killBaseGround(&o);
}
void initFrames(_OBJECT& o, const NetMsg<NETMSG_INIT_DOASFRAMES>&)
{
    applyInitAnimStateFrames(&o);
}

}  // namespace

void RegisterEventActions(CNetMsgDispatcher& d)
{
    // Every action goes into the client family. The opcode appears twice per line: the compiler
    // ties the template's opcode to the apply function, but nothing ties it to the key given to
    // setAction, so a mismatch there would decode the wrong record.
    const NetFamily c = NetFamily::Client;
    d.setAction(c, NETMSG_DO_ANIMSTART, &objectAction<NETMSG_DO_ANIMSTART, animStart>);
    d.setAction(c, NETMSG_DO_ANIMINIT, &objectAction<NETMSG_DO_ANIMINIT, animInit>);
    d.setAction(c, NETMSG_TIMER_START, &objectAction<NETMSG_TIMER_START, timerStart>);
    d.setAction(c, NETMSG_TIMER_STOP, &objectAction<NETMSG_TIMER_STOP, timerStop>);
    d.setAction(c, NETMSG_SETOBJHEIGHT, &objectAction<NETMSG_SETOBJHEIGHT, spawnHeight>);
    d.setAction(c, NETMSG_DME_SET, &objectAction<NETMSG_DME_SET, dmeSet>);
    d.setAction(c, NETMSG_DME_RESET, &objectAction<NETMSG_DME_RESET, dmeReset>);
    d.setAction(c, NETMSG_ANIMSTATE_SET, &objectAction<NETMSG_ANIMSTATE_SET, animStateSet>);
    d.setAction(c, NETMSG_TG_ANIMSTATE_START, &objectAction<NETMSG_TG_ANIMSTATE_START, tgStart>);
    d.setAction(c, NETMSG_TG_ANIMSTATE_STOP, &objectAction<NETMSG_TG_ANIMSTATE_STOP, tgStop>);
    d.setAction(c, NETMSG_TG_KILLBASEGROUND, &objectAction<NETMSG_TG_KILLBASEGROUND, killBaseGround>);
    d.setAction(c, NETMSG_INIT_DOASFRAMES, &objectAction<NETMSG_INIT_DOASFRAMES, initFrames>);
}

}  // namespace zq
