// The add-object announcement of an object's whole state.
#include "objects/messages/objectannounce.h"

#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"

namespace zq {

namespace {

constexpr int32_t kResourceClass = 1;

int32_t g_announced = 0;

uint16_t prefixOf(const _OBJECT& object)
{
    // Bit 15 is set above the low 15 bits of the object number, so object 5 gives the prefix
    // 0x8005.
    return uint16_t(0x8000 | (uint16_t(object.sObjNr) & 0x7FFF));
}

// The object prefix written whatever the stream's last object was, which stays as it is.
void writePrefixAlways(CNetMsgLayer& layer, const _OBJECT& object)
{
    layer.begin(NetStream::Immediate, prefixOf(object));
}

}  // namespace

int32_t writeObjectStateMessage(_OBJECT* object, CNetMsgLayer* layer)
{
    if (!object)
        return 1;
    if (!layer)
        layer = objectMessages()->messageLayer();
    if (layer) {
        const NetStream imm = NetStream::Immediate;
        netmsgWrite(*layer, imm,
                    NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(object->sGroup),
                                             object->sParty, int16_t(object->fSubX), int16_t(object->fSubY), 1});
        // The receiver's current object is the new one from here on: so is the writer's.
        layer->selectObject(imm, object->sObjNr);
        // The attribute messages below carry only their values, no object number. They belong to
        // the object just selected, so they must follow the add message in the same stream.
        if (object->bSelectable) {
            netmsgWrite(*layer, imm, NetMsg<NETMSG_SETSELECTABLE>{1});
            netmsgWrite(*layer, imm, NetMsg<NETMSG_SETALLDIRECTIONS>{uint8_t(object->sDriveDirection)});
        }
        if (typeLong(object->sGroup, kColSpecialKind) == 1) {
            writePrefixAlways(*layer, *object);
            netmsgWrite(*layer, imm, NetMsg<NETMSG_INITBGOBJECT>{});
        }
        // Energies go out for this one type class only; both are narrowed to 16 bits.
        if (getTypeClass(object->sGroup) == kResourceClass) {
            netmsgWrite(*layer, imm, NetMsg<NETMSG_SETENERGY>{int16_t(object->sEnergy)});
            netmsgWrite(*layer, imm, NetMsg<NETMSG_SETMAXENERGY>{int16_t(object->sMaxEnergy)});
        }
    }
    // The flag and the counter change even when there is no layer and nothing was written.
    object->lNetFlags |= kNetFlagAnnounced;
    // The count is raised before the test, so the first flush comes with the tenth object, not the
    // first. After a reset, 23 objects flush here at the 10th and 20th, and the last three are not
    // flushed here.
    if (++g_announced % kAnnounceFlushEvery == 0 && layer)
        layer->flush(NetStream::Immediate);
    return 1;
}

int32_t announcedObjectCount()
{
    return g_announced;
}

void resetAnnouncedObjectCount()
{
    // Zeroing the count also restarts the flush rhythm.
    g_announced = 0;
}

}  // namespace zq
