#pragma once
// Test support for kills, deconstruction and reference vectors: a host and a client world with a
// few types (a trooper with a leader slot, a transporter, a depot with a price, a main store and a
// holder answering request 12 with what it holds), objects created on the host and announced to
// the client, and the opcodes the host has written.

#include "behaviour/buildings/hubrelease.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <vector>

namespace zq::test {

inline constexpr int16_t kKillTrooper = 1;      // class 3, supply 2, a leader slot (column 31)
inline constexpr int16_t kKillTransporter = 4;  // class 3, supply 3
inline constexpr int16_t kKillHolder = 5;       // holds groups of 3, answers request 12
// The hub (kTypeCuHub) is a plain building.
inline constexpr int16_t kKillStore = 9;        // the party's main store, storage 1000
inline constexpr int16_t kKillDepot = 20;       // class 4, price 100 blue and 40 red, 10 s to build
inline constexpr int16_t kKillSettingsRow = 524;

// Request 12 of the holder: how many it holds.
inline RequestAnswer holderRequests(_OBJECT* object, _OBJECT*, int32_t code, int32_t)
{
    if (code == kReqHeldCount)
        return RequestAnswer::integer(do_obj_getColCount(object, 0));
    return RequestAnswer::none();
}

class KillWorlds : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        const int32_t requests = handlerTable().add(HandlerKind::Request, &holderRequests, "holderRequests");
        TypeTable()
            .set(kKillTrooper, 98, {3})
            .set(kKillTrooper, 1, {300})
            .set(kKillTrooper, 29, {2})
            .set(kKillTrooper, 31, {1, 2})
            .set(kKillTransporter, 98, {3})
            .set(kKillTransporter, 1, {900})
            .set(kKillTransporter, 29, {3})
            .set(kKillHolder, 98, {4})
            .set(kKillHolder, 1, {900})
            .set(kKillHolder, 346, {0, 0, 3})
            .set(kKillHolder, 362, {requests})
            .set(kTypeCuHub, 98, {4})
            .set(kKillStore, 96, {1})
            .set(kKillStore, 107, {1})
            .set(kKillStore, 117, {1000})
            .set(kKillDepot, 98, {4})
            .set(kKillDepot, 1, {500})
            .set(kKillDepot, 4, {10})
            .set(kKillDepot, 80, {100})
            .set(kKillDepot, 81, {40})
            .setFloats(kKillSettingsRow, 570, {60000.0f, 0.75f, 0.5f, 0.25f})
            .load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        p.clientShell.logMode = 2;
        hostWorld.createSectorGrids(4096, 4096);
        clientWorld.createSectorGrids(4096, 4096);
        firedEvents().clear();
        setGameTime(5000);
    }
    void TearDown() override
    {
        resNetworks().deleteAll();
        _message::getInstance().dispatchAll(kVoiceChannel);
        setGameTime(0);
        HostClientWorlds::TearDown();
        g_itemDb.clear();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
    }

    // An object of the host with its copy at the client.
    _OBJECT* shared(int16_t type, int16_t party = 1, int16_t x = 300, int16_t y = 400)
    {
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->sHostObjNr = object->sObjNr;
        netmsgWrite(p.host, NetStream::Scheduled,
                    NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type), party, x, y, 0});
        deliver();
        return object;
    }
    // What fn answers with the client's world installed (the stores a client copy's handles name).
    template <typename Fn>
    auto onClient(Fn&& fn)
    {
        useClient();
        auto answer = fn();
        useHost();
        return answer;
    }
    // The holder holds the objects (mirrored), and they know it.
    void load(_OBJECT* holder, const std::vector<_OBJECT*>& objects)
    {
        for (_OBJECT* object : objects) {
            do_col_add(holder, 0, object, true);
            do_obj_addHolder(object, holder);
        }
    }
    // The messages the host has written to its scheduled stream since the last flush, without the
    // object prefixes.
    std::vector<std::vector<uint8_t>> hostMessages()
    {
        std::vector<std::vector<uint8_t>> out;
        const NetMsgWriteBuffer& b = p.host.buffer(NetStream::Scheduled);
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            if (!netmsgIsObjectPrefix(uint16_t(msg[0] | (msg[1] << 8))))
                out.emplace_back(msg, msg + length);
            at += length;
        }
        return out;
    }
    std::vector<uint16_t> hostOpcodes()
    {
        std::vector<uint16_t> out;
        for (const std::vector<uint8_t>& msg : hostMessages())
            out.push_back(uint16_t(msg[0] | (msg[1] << 8)));
        return out;
    }
    int32_t hostSent(uint16_t opcode)
    {
        const std::vector<uint16_t> all = hostOpcodes();
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }
    // The events fired on an object since the record was last cleared.
    static std::vector<int32_t> eventsOf(const _OBJECT* object)
    {
        std::vector<int32_t> out;
        for (const auto& [number, event] : firedEvents()) {
            if (number == object->sObjNr)
                out.push_back(event);
        }
        return out;
    }

    static constexpr int16_t kVoiceChannel = 40;
};

}  // namespace zq::test
