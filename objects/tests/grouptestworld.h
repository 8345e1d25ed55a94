#pragma once
// Test support for squads, command lists and build lists: a world with a few unit types, a
// message layer whose session role the test sets, and helpers to read what the host wrote.

#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zq::test {

inline constexpr int16_t kSoldier = 5;     // class 3, formation kind 2
inline constexpr int16_t kMedic = 6;       // class 3 with column 102
inline constexpr int16_t kTank = 7;        // class 3, supply 4 x 3, price 10 / 20
inline constexpr int16_t kWeaponRow = 8;   // a weapon row: range 300
inline constexpr int16_t kMainStore = 9;   // a main store of the resource networks, storage 1000

class GroupWorldTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 2, {90})
            .set(kSoldier, 31, {1, 2})
            .set(kSoldier, 94, {kSoldier})
            .set(kMedic, 98, {3})
            .set(kMedic, 1, {100})
            .set(kMedic, 2, {60})
            .set(kMedic, 102, {1})
            .set(kTank, 98, {3})
            .set(kTank, 1, {900})
            .set(kTank, 27, {3})
            .set(kTank, 29, {4})
            .set(kTank, 80, {10})
            .set(kTank, 83, {20})
            .set(kWeaponRow, 128, {0, 300})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .load();
        // Soldiers are enabled for every party through their own item's state.
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 0);
            party.itemStates[kSoldier] = 2;
        }
        world().createSectorGrids(4096, 4096);
        // The objects stand on the map already: they are made active, past their entry step.
        world().initialState = 2;
        setObjectMessages(&messages);
        firedEvents().clear();
        setGameTime(5000);
    }
    void TearDown() override
    {
        world().deleteAllObjects();  // frees the group lists with their last members
        setObjectMessages(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t type = kSoldier, int16_t party = 1, int16_t x = 300, int16_t y = 400)
    {
        return createMainObject(world(), party, type, x, y);
    }
    void sweep() { sweepDeletedObjects(world(), &world().mainUsed, &world().mainFree); }
    // A main store of the party, far from everything else, forming the party's main network.
    _OBJECT* mainStore(int16_t party)
    {
        _OBJECT* store = create(kMainStore, party, 3000, 3000);
        resNetworks().addObject(store);
        return store;
    }
    void beHost() { layer.session().host = true; }
    void beClient() { layer.session().client = true; }

    // The opcodes of the messages in a stream, in order (object prefixes as 0x8000).
    std::vector<uint16_t> opcodes(NetStream stream = NetStream::Scheduled)
    {
        std::vector<uint16_t> out;
        const NetMsgWriteBuffer& b = layer.buffer(stream);
        int32_t at = kNetMsgHeaderSize;
        while (at + 2 <= b.length) {
            const uint8_t* msg = b.bytes.data() + at;
            const uint16_t word = uint16_t(msg[0] | (msg[1] << 8));
            out.push_back(netmsgIsObjectPrefix(word) ? uint16_t(0x8000) : word);
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            at += length;
        }
        return out;
    }
    // The last n bytes written to a stream.
    std::vector<uint8_t> tail(int32_t n, NetStream stream = NetStream::Scheduled)
    {
        const NetMsgWriteBuffer& b = layer.buffer(stream);
        return {b.bytes.begin() + (b.length - n), b.bytes.begin() + b.length};
    }
    // Events fired on the object, in order.
    std::vector<int32_t> eventsOf(const _OBJECT* object)
    {
        std::vector<int32_t> out;
        for (const auto& [number, event] : firedEvents())
            if (number == object->sObjNr)
                out.push_back(event);
        return out;
    }

    FakeShell shell;
    CNetMsgLayer layer{&shell};
    CNetMsgObjectMessages messages{layer};
};

}  // namespace zq::test
