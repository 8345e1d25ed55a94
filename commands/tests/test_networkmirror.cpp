// The resource networks of a host and a client world kept alike: buildings joining and leaving,
// payments and refunds on the host leave the client with an equal network list.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/worldmessages.h"
#include "commands/session/sessioncheck.h"
#include "commands/tests/hostclientworlds.h"
#include "map/buildgrid/buildinggrid.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zq {
namespace {

constexpr int16_t kStore = 9;   // main store, storage 1000
constexpr int16_t kDepot = 10;  // storage 100
constexpr int16_t kLink = 11;   // a member without storage

class NetworkMirror : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        test::HostClientWorlds::SetUp();
        test::TypeTable()
            .set(kStore, 96, {1})
            .set(kStore, 107, {1})
            .set(kStore, 117, {1000})
            .set(kDepot, 96, {1})
            .set(kDepot, 117, {100})
            .set(kLink, 96, {1})
            .load();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        RegisterObjectReplicationActions(p.client.dispatcher());
        installWorldMessages(p.client);
        grid.create(4096, 4096);
        setBuildingGrid(&grid);
    }
    void TearDown() override
    {
        setBuildingGrid(nullptr);
        test::HostClientWorlds::TearDown();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_itemDb.clear();
    }

    // A building of the party in the host's world, its copy in the client's, joined on the host.
    _OBJECT* build(int16_t type, int16_t x, int16_t y, int16_t party = 1)
    {
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->sHostObjNr = object->sObjNr;
        EXPECT_TRUE(netmsgWrite(p.host, NetStream::Scheduled,
                                NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type),
                                                         static_cast<int16_t>(party), x, y, 0}));
        object->lNetFlags |= kNetFlagAnnounced;
        resNetworks().addObject(object);
        return object;
    }
    void remove(_OBJECT* object) { resNetworks().removeObject(object); }
    // Each slot: empty, or party, stock and members by host number.
    std::string describe(CObjectWorld& world)
    {
        setObjectWorld(&world);
        std::ostringstream out;
        const CResNetworks& networks = world.networks();
        for (int32_t i = 0; i < networks.size(); ++i) {
            const CResNetwork* n = networks.network(i);
            out << i << ":";
            if (!n) {
                out << " -\n";
                continue;
            }
            const _PRICE& s = n->stock;
            out << " p" << n->sParty << " nr" << n->sNr << " (" << s.fGreen << "," << s.fRed << "," << s.fBlue << ","
                << s.fYellow << ") cap " << n->getCapacity() << " [";
            for (const _REFOBJ& ref : n->members.entries()) {
                const _OBJECT* member = getRefObject(ref);
                out << (member ? member->sHostObjNr : -1) << (member && member->sResNetIndex == i ? "" : "!") << " ";
            }
            out << "]\n";
        }
        useHost();
        return out.str();
    }
    void expectEqualLists(const char* step)
    {
        SCOPED_TRACE(step);
        deliver();
        const std::string host = describe(hostWorld);
        const std::string client = describe(clientWorld);
        EXPECT_EQ(client, host);
        EXPECT_NE(host, "");
    }

    CBuildingGrid grid;
};

TEST_F(NetworkMirror, BuildsRemovalsPaymentsAndRefundsLeaveEqualLists)
{
    _OBJECT* store = build(kStore, 1000, 1000);
    _OBJECT* far = build(kDepot, 2600, 1000);
    resNetworks().network(store->sResNetIndex)->stock = _PRICE(0, 0, 0, 0);
    _PRICE start(600, 200, 0, 50);
    ASSERT_TRUE(resNetworks().addToParty(1, start));
    expectEqualLists("two networks; the main one credited");

    _OBJECT* bridge = build(kLink, 1700, 1000);  // joins both: a fresh network
    build(kDepot, 1000, 1600);
    build(kStore, 3000, 3000, 2);
    expectEqualLists("a join of two networks and another party's store");

    ASSERT_TRUE(resNetworks().payFromParty(_PRICE(100, 20, 0, 10), 1));
    expectEqualLists("a payment");

    remove(bridge);  // the far depot splits off empty
    expectEqualLists("a split");

    ASSERT_TRUE(resNetworks().payFromParty(_PRICE(50, 0, 0, 0), 1));
    _PRICE refund(70, 0, 0, 5000);  // more than the store holds: capped
    ASSERT_TRUE(resNetworks().addToParty(1, refund));
    expectEqualLists("a payment and a capped refund after the split");

    remove(store);
    expectEqualLists("the main store gone");
    EXPECT_NE(far->sResNetIndex, -1);
}

// The members of a split join again where the host has them. A client's copy of a moving member
// may stand elsewhere (its movement is its own simulation, behind or ahead of the host's): the
// client still makes the host's networks, under the host's numbers, and takes every update.
TEST_F(NetworkMirror, ASplitMakesTheHostsNetworksWhereverTheClientsCopiesStand)
{
    struct Case {
        const char* name;
        bool deleteOnHost;  // the host deletes the store (its sweep) instead of removing it
    };
    p.client.dispatcher().setLevelStarted(true);  // a table the client cannot follow is a desync
    resetSessionDesync();
    for (const Case& c : {Case{"the store removed", false}, Case{"the store deleted", true}}) {
        SCOPED_TRACE(c.name);
        _OBJECT* store = build(kStore, 1000, 1000);
        _OBJECT* mover = build(kLink, 1600, 1000);  // within reach of the store and the depot
        _OBJECT* depot = build(kDepot, 2200, 1000);
        build(kStore, 3000, 3000, 2);
        _PRICE start(500, 100, 0, 0);
        ASSERT_TRUE(resNetworks().addToParty(1, start));
        expectEqualLists("one chain");
        ASSERT_EQ(mover->sResNetIndex, depot->sResNetIndex);

        // On the host the mover went far away; the client's copy still stands beside the depot.
        mover->fSubX = 1000;
        mover->fSubY = 2600;
        if (c.deleteOnHost) {
            store->bDeleted = 1;
            sweepDeletedObjects(hostWorld, &hostWorld.mainUsed, &hostWorld.mainFree);
        } else {
            remove(store);
        }
        ASSERT_NE(mover->sResNetIndex, depot->sResNetIndex) << "the host splits the chain in two";
        expectEqualLists("split by the host's positions");
        EXPECT_EQ(sessionDesyncCount(), 0);

        // Later joins find the same numbers on both sides.
        build(kDepot, 1000, 2000);
        build(kStore, 2200, 1400);
        expectEqualLists("joins after the split");

        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            w->deleteAllObjects();
        }
        p.client.dispatcher().reset();
        useHost();
    }
    resetSessionDesync();
}

}  // namespace
}  // namespace zq
