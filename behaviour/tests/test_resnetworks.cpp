// Tests of the resource networks: joins and merges with their early cuts, splits that keep only
// the main stock, payments across networks, credits, inactive members, the no-link flag, building
// grid adjacency, the host's messages and the network log.
#include "behaviour/economy/resnetworks.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "commands/gameshell.h"
#include "map/buildgrid/buildinggrid.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kDepot = 10;  // a member with storage 100
constexpr int16_t kLink = 11;   // a member without storage
constexpr int16_t kPlain = 12;  // takes no part in networks

class ResNetworksTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .set(kMainStore, 29, {0, 6})
            .set(kDepot, 96, {1})
            .set(kDepot, 117, {100})
            .set(kDepot, 29, {0, 2})
            .set(kLink, 96, {1})
            .set(kPlain, 98, {4})
            .load();
        grid.create(4096, 4096);
        setBuildingGrid(&grid);
    }
    void TearDown() override
    {
        setBuildingGrid(nullptr);
        GroupWorldTest::TearDown();
    }
    _OBJECT* place(int16_t type, int16_t x, int16_t y = 1000, int16_t party = 1)
    {
        _OBJECT* object = create(type, party, x, y);
        object->sHostObjNr = object->sObjNr;
        nets().addObject(object);
        return object;
    }
    CResNetworks& nets() { return resNetworks(); }
    CResNetwork* of(const _OBJECT* object) { return nets().network(object->sResNetIndex); }
    int32_t liveNetworks()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < nets().size(); ++i)
            n += nets().network(i) != nullptr;
        return n;
    }

    CBuildingGrid grid;
};

TEST_F(ResNetworksTest, ABuildingBetweenTwoNetworksMakesOneNewNetworkCutAtEachMerge)
{
    _OBJECT* store = place(kMainStore, 1000);
    _OBJECT* depot = place(kDepot, 2400);  // 1400 away: a network of its own
    ASSERT_EQ(store->sResNetIndex, 0);
    ASSERT_EQ(depot->sResNetIndex, 1);
    EXPECT_EQ(g_parties[1].sMainNetwork, 0);
    nets().network(0)->stock = _PRICE(1050, 0, 0, 0);  // above the store's 1000
    nets().network(1)->stock = _PRICE(30, 0, 0, 7);

    _OBJECT* bridge = place(kLink, 1700);  // 700 from both
    EXPECT_EQ(bridge->sResNetIndex, 2) << "always a fresh network";
    EXPECT_EQ(store->sResNetIndex, 2);
    EXPECT_EQ(depot->sResNetIndex, 2);
    EXPECT_EQ(nets().network(0), nullptr);
    EXPECT_EQ(nets().network(1), nullptr);
    EXPECT_EQ(g_parties[1].sMainNetwork, 2);
    // The main stock was cut to the 1000 gathered at its merge, though 1100 came together.
    EXPECT_EQ(of(bridge)->getCapacity(), 1100);
    EXPECT_EQ(of(bridge)->stock, _PRICE(1030, 0, 0, 7));
    EXPECT_TRUE(nets().checkAll());

    // A single neighbour still gives a fresh number; the old slot is free for the next.
    _OBJECT* next = place(kLink, 1700, 1500);
    EXPECT_EQ(next->sResNetIndex, 0);
    EXPECT_EQ(store->sResNetIndex, 0);
    EXPECT_EQ(liveNetworks(), 1);
}

TEST_F(ResNetworksTest, RemovingTheMiddleOfAChainKeepsOnlyTheMainStock)
{
    struct Case {
        const char* name;
        int16_t first;
        int16_t cap;   // the store's network capacity afterwards
        _PRICE stock;  // its stock afterwards
    };
    const Case cases[] = {
        {"main chain: the store's network gets the old stock up to its capacity", kMainStore, 1000,
         _PRICE(600, 0, 1000, 0)},
        {"a chain without main store loses its stock", kDepot, 0, _PRICE()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().deleteAllObjects();
        world().setUpPools();
        g_parties[1] = _PARTY{};
        _OBJECT* head = place(c.first, 1000);
        _OBJECT* middle = place(kDepot, 1700);
        _OBJECT* tail = place(kDepot, 2400);
        ASSERT_EQ(liveNetworks(), 1);
        of(head)->stock = _PRICE(600, 0, 1200, 0);

        nets().removeObject(middle);
        EXPECT_EQ(middle->sResNetIndex, -1);
        EXPECT_EQ(liveNetworks(), 2);
        EXPECT_NE(head->sResNetIndex, tail->sResNetIndex);
        EXPECT_EQ(of(tail)->stock, _PRICE()) << "a split-off network starts empty";
        EXPECT_EQ(of(head)->getCapacity(), c.cap);
        EXPECT_EQ(of(head)->stock, c.stock);
        EXPECT_TRUE(nets().checkAll());
    }
}

TEST_F(ResNetworksTest, PaymentsTakeTheCapacityShareAndLeaveTheRestToTheOthersInSlotOrder)
{
    _OBJECT* store = place(kMainStore, 1000);
    _OBJECT* far = place(kDepot, 3000);  // not the main network: no capacity of its own
    of(store)->stock = _PRICE(100, 50, 0, 0);
    of(far)->stock = _PRICE(50, 0, 0, 0);
    EXPECT_EQ(nets().getPriceOfParty(1), _PRICE(150, 50, 0, 0));
    EXPECT_EQ(nets().maxCapacityOfParty(1), 1000);

    // Too expensive or without capacity: nothing changes.
    EXPECT_FALSE(nets().payFromParty(_PRICE(151, 0, 0, 0), 1));
    EXPECT_FALSE(nets().payFromParty(_PRICE(0, 0, 0, 0), 2)) << "party 2 has no capacity";
    EXPECT_EQ(of(store)->stock, _PRICE(100, 50, 0, 0));
    EXPECT_EQ(of(far)->stock, _PRICE(50, 0, 0, 0));

    ASSERT_TRUE(nets().payFromParty(_PRICE(120, 10, 0, 0), 1));
    EXPECT_EQ(of(store)->stock, _PRICE(0, 40, 0, 0));
    EXPECT_EQ(of(far)->stock, _PRICE(30, 0, 0, 0));
}

TEST_F(ResNetworksTest, CreditsFillTheMainNetworkUpToItsCapacity)
{
    _PRICE amount(300, 0, 0, 0);
    EXPECT_FALSE(nets().addToParty(1, amount)) << "no main network";
    EXPECT_EQ(amount, _PRICE(300, 0, 0, 0));
    _OBJECT* store = place(kMainStore, 1000);
    of(store)->stock = _PRICE(900, 0, 0, 0);
    ASSERT_TRUE(nets().addToParty(1, amount));
    EXPECT_EQ(of(store)->stock, _PRICE(1000, 0, 0, 0));
    EXPECT_EQ(amount, _PRICE(200, 0, 0, 0));

    _PRICE overflow(0, 50, 0, 0);
    of(store)->addWithOverflow(overflow);
    EXPECT_EQ(overflow, _PRICE());
    EXPECT_EQ(of(store)->getFillRatio(), _PRICE(1, 0.05f, 0, 0));
    EXPECT_EQ(of(store)->getSupplyPoints(), 6);
}

TEST_F(ResNetworksTest, MembersUnderConstructionAddNoCapacity)
{
    _OBJECT* store = place(kMainStore, 1000);
    store->sState = 1;  // coming into being
    EXPECT_EQ(of(store)->getCapacity(), 0);
    EXPECT_EQ(of(store)->getSupplyPoints(), 0);
    of(store)->addCapped(_PRICE(10, 10, 10, 10));
    EXPECT_EQ(of(store)->stock, _PRICE());
    _PRICE amount(5, 0, 0, 0);
    ASSERT_TRUE(nets().addToParty(1, amount));
    EXPECT_EQ(amount, _PRICE(5, 0, 0, 0)) << "nothing fits";
}

// A member whose object went without leaving the network (its entry no longer resolves) holds the
// number's place; a new building of that number that joins takes it and adds its storage, as it
// does in a loaded game, whose list never held the gone entry.
TEST_F(ResNetworksTest, ANewMemberTakesThePlaceOfAGoneEntryOfItsNumber)
{
    _OBJECT* store = place(kMainStore, 1000);
    // The number the next object takes, held by an entry whose object is gone.
    const int16_t number = getFirstObjectPtr(&world().mainFree)->sObjNr;
    ASSERT_TRUE(of(store)->members.addStale(number));
    ASSERT_EQ(of(store)->members.size(), 2);
    ASSERT_EQ(of(store)->getCapacity(), 1000);

    _OBJECT* next = place(kDepot, 1100);
    ASSERT_EQ(next->sObjNr, number);
    EXPECT_EQ(next->sResNetIndex, store->sResNetIndex);
    EXPECT_TRUE(of(store)->members.contains(next));
    EXPECT_EQ(of(store)->members.size(), 2);
    EXPECT_EQ(of(store)->getCapacity(), 1100);
    EXPECT_TRUE(of(store)->isConsistent());
}

TEST_F(ResNetworksTest, TheNoLinkFlagKeepsABuildingInANetworkOfItsOwn)
{
    _OBJECT* store = place(kMainStore, 1000);
    _OBJECT* lonely = create(kDepot, 1, 1200, 1000);
    lonely->lObjAttribs4 |= kAttr4Bit29;
    nets().addObject(lonely);
    EXPECT_NE(lonely->sResNetIndex, store->sResNetIndex);
    _OBJECT* later = place(kDepot, 1400);  // finds the store, never the flagged one
    EXPECT_EQ(later->sResNetIndex, store->sResNetIndex);
    EXPECT_NE(lonely->sResNetIndex, store->sResNetIndex);
    EXPECT_EQ(of(store)->members.size(), 2);
    // Other parties and objects outside the networks are never found.
    _OBJECT* foreign = place(kDepot, 1100, 1000, 2);
    _OBJECT* plain = place(kPlain, 1100, 1100);
    EXPECT_EQ(of(foreign)->members.size(), 1);
    EXPECT_EQ(of(plain)->members.size(), 1);
    EXPECT_EQ(of(store)->members.size(), 2);
    EXPECT_TRUE(nets().checkAll());
}

TEST_F(ResNetworksTest, BuildingsOnDiagonalGridCellsJoinWithoutTheReachSearch)
{
    _OBJECT* a = create(kDepot, 1, 640, 640);   // cell (10, 20) of 64 x 32 cells
    _OBJECT* b = create(kDepot, 1, 704, 672);   // cell (11, 21): the diagonal neighbour
    _OBJECT* c = create(kDepot, 2, 576, 608);   // cell (9, 19): another party's
    for (_OBJECT* o : {a, b, c}) {
        o->lObjAttribs4 |= kAttr4Bit28;
        grid.setAt(o->sObjNr, int32_t(o->fSubX), int32_t(o->fSubY));
    }
    nets().addObject(c);
    nets().addObject(a);
    EXPECT_NE(a->sResNetIndex, c->sResNetIndex);
    nets().addObject(b);
    EXPECT_EQ(a->sResNetIndex, b->sResNetIndex);
    EXPECT_EQ(liveNetworks(), 2);
}

TEST_F(ResNetworksTest, RemovingAnObjectOutsideAnyNetworkDoesNothing)
{
    _OBJECT* store = place(kMainStore, 1000);
    of(store)->stock = _PRICE(5, 5, 5, 5);
    nets().setSize(3);
    _OBJECT* outside = create(kDepot, 1, 1100, 1000);
    for (int16_t number : {-1, 2, 7}) {  // none, an empty slot, past the list
        outside->sResNetIndex = number;
        nets().removeObject(outside);
    }
    nets().removeObject(nullptr);
    EXPECT_EQ(liveNetworks(), 1);
    EXPECT_EQ(nets().size(), 3);
    EXPECT_EQ(of(store)->stock, _PRICE(5, 5, 5, 5));
    EXPECT_EQ(store->sResNetIndex, 0);
    EXPECT_TRUE(nets().checkAll());
}

TEST_F(ResNetworksTest, TheHostMirrorsEveryJoinWithWhatItFoundAndAClientChangesNothingByItself)
{
    beHost();
    _OBJECT* store = place(kMainStore, 1000);
    _OBJECT* depot = create(kDepot, 1, 1500, 1000);
    depot->sHostObjNr = depot->sObjNr;
    const size_t before = opcodes().size();
    auto since = [&] {
        const std::vector<uint16_t> all = opcodes();
        return std::vector<uint16_t>(all.begin() + long(before), all.end());
    };
    nets().addObject(depot);
    // The join (object prefix, 180) with the store in reach and its network taken in, then one
    // update per network of the party.
    EXPECT_EQ(since(), (std::vector<uint16_t>{0x8000, 180, 182}));
    const uint8_t number = uint8_t(depot->sResNetIndex);
    std::vector<uint8_t> bytes{180, 0, 0xDC, 0x05, 0xE8, 0x03, 1, 0, number, 0, 1, 0, 2, 0,
                               uint8_t(store->sHostObjNr), 0, 0, 0, 182, 0, number, 0};
    bytes.resize(bytes.size() + 16);  // an empty stock
    EXPECT_EQ(tail(38), bytes);

    nets().removeObject(depot);
    // The removal (the depot is still the addressed object: no second prefix), the store's own
    // join again (its prefix, nothing in reach), one update.
    EXPECT_EQ(since(), (std::vector<uint16_t>{0x8000, 180, 182, 181, 0x8000, 180, 182}));
    ASSERT_TRUE(nets().payFromParty(_PRICE(), 1));
    EXPECT_EQ(opcodes().back(), 182);
    EXPECT_NE(store->sResNetIndex, -1);

    // A client's own calls (a kill, a deletion, a party change it runs) leave its table alone:
    // the host's messages change it.
    layer.session().host = false;
    beClient();
    const std::string table = nets().logText();
    nets().removeObject(store);
    nets().addObject(depot);
    EXPECT_EQ(nets().logText(), table);
    EXPECT_EQ(depot->sResNetIndex, -1);
}

TEST_F(ResNetworksTest, TheLogListsEveryNetworkAndEmptySlots)
{
    _OBJECT* a = place(kMainStore, 1000);
    _OBJECT* d = place(kDepot, 3000);
    _OBJECT* l = place(kLink, 1500);  // joins the store: slot 0 empties, the store moves to slot 2
    nets().network(2)->stock = _PRICE(1, 2, 3, 4);
    auto n = [](const _OBJECT* o) { return std::to_string(o->sObjNr); };
    EXPECT_EQ(nets().logText(), " -> i:0: null\n"
                                " -> i:1: no:1 (0.00,0.00,0.00,0.00) sP:1, objs(objnr): " + n(d) + ",\n"
                                " -> i:2: no:2 (3.00,1.00,4.00,2.00) sP:1, objs(objnr): " + n(l) + "," + n(a) + ",\n");
}

// What a removal leaves: the table with every stock, each object's network and links, the parties'
// main networks and the host's messages (both runs build the same world, object numbers alike).
struct RemovalOutcome {
    std::string table;
    std::vector<_PRICE> stocks;
    std::vector<int16_t> networkOf;
    std::vector<std::vector<int16_t>> links;
    std::vector<int16_t> mains;
    std::vector<uint8_t> messages;
    bool operator==(const RemovalOutcome&) const = default;
};

// A removal rebuilds the network in one pass; with the network log on (written after every
// join) its members join again one after another. Both give the same table, links, main
// networks and messages, on a lattice of two parties with holes, members that only the grid
// joins, members without links, and a network of the party standing apart that the members find
// again (it has a stock of its own).
TEST_F(ResNetworksTest, ARemovalGivesWhatItsMembersJoiningOneAfterAnotherGive)
{
    FakeShell logShell;
    const auto run = [&](int16_t logMode, bool storeGoes) {
        TearDown();
        SetUp();
        installGameShell(&logShell);
        logShell.logMode = logMode;
        uint32_t seed = 20261217;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7fffu;
        };
        std::vector<_OBJECT*> all;
        _OBJECT* store = nullptr;
        _OBJECT* below = nullptr;
        const auto put = [&](int16_t type, int16_t party, int32_t x, int32_t y, uint32_t flags) {
            _OBJECT* o = create(type, party, int16_t(x), int16_t(y));
            o->sHostObjNr = o->sObjNr;
            o->lObjAttribs4 |= flags;
            grid.setAt(o->sObjNr, x, y);
            nets().addObject(o);
            all.push_back(o);
            return o;
        };
        for (int32_t i = 0; i < 49; ++i) {
            const int32_t x = 400 + (i % 7) * 560 + int32_t(next() % 40);
            const int32_t y = 400 + (i / 7) * 560 + int32_t(next() % 40);
            if (i == 24) {
                store = put(kMainStore, 1, x, y, 0);
                continue;
            }
            // Position 31 (below the store) always holds a building that searches around it.
            if (i != 31 && next() % 4 == 0)
                continue;
            const uint32_t flags = i != 31 && next() % 9 == 0 ? kAttr4Bit29 : 0;
            _OBJECT* o = put(next() % 4 == 0 ? kLink : kDepot, 1, x, y, flags);
            if (i == 31)
                below = o;
            // A member on the diagonal grid cell, found by the grid alone.
            if (next() % 5 == 0)
                put(kDepot, 1, int32_t(o->fSubX) + 64, int32_t(o->fSubY) + 32, kAttr4Bit28);
            if (next() % 3 == 0)
                put(kDepot, 2, x + 200, y + 90, 0);
        }
        // A building that searched nothing and was found by nobody: a network of its own, which the
        // reach search finds once its flag has gone.
        _OBJECT* apart = put(kDepot, 1, int32_t(below->fSubX) + 280, int32_t(below->fSubY) - 280, kAttr4Bit28);
        apart->lObjAttribs4 &= ~kAttr4Bit28;
        if (!store || !of(store) || !of(apart) || of(apart) == of(store))
            return RemovalOutcome{};
        of(store)->stock = _PRICE(700, 50, 2000, 3);
        of(apart)->stock = _PRICE(5, 6, 7, 8);
        const int16_t apartBefore = apart->sResNetIndex;
        beHost();
        const int32_t before = layer.buffer(NetStream::Scheduled).length;
        nets().removeObject(storeGoes ? store : below);

        RemovalOutcome out;
        out.table = nets().logText();
        for (int32_t i = 0; i < nets().size(); ++i)
            out.stocks.push_back(nets().network(i) ? nets().network(i)->stock : _PRICE(-1, -1, -1, -1));
        for (const _OBJECT* o : all) {
            out.networkOf.push_back(o->sResNetIndex);
            std::vector<int16_t> links;
            if (const CObjectVector* set = world().refSets.peek(o->hRefSets[1]))
                for (const _REFOBJ& ref : set->entries())
                    links.push_back(ref.sObjNr);
            out.links.push_back(links);
        }
        for (const _PARTY& party : g_parties)
            out.mains.push_back(party.sMainNetwork);
        const NetMsgWriteBuffer& written = layer.buffer(NetStream::Scheduled);
        out.messages.assign(written.bytes.begin() + before, written.bytes.begin() + written.length);
        EXPECT_TRUE(nets().checkAll());
        EXPECT_NE(apart->sResNetIndex, apartBefore) << "the network standing apart is taken in";
        installGameShell(nullptr);
        return out;
    };
    // The main store goes (its stock goes to no network), or a depot beside it (the store's new
    // network takes in the one standing apart with its stock, up to the main network's capacity).
    for (const bool storeGoes : {true, false}) {
        SCOPED_TRACE(storeGoes ? "the main store goes" : "a depot beside the main store goes");
        const RemovalOutcome oneByOne = run(1, storeGoes);
        const RemovalOutcome onePass = run(0, storeGoes);
        ASSERT_FALSE(onePass.table.empty());
        EXPECT_GT(onePass.messages.size(), 200u);
        int32_t networks = 0;
        for (const _PRICE& stock : onePass.stocks)
            networks += !(stock == _PRICE(-1, -1, -1, -1));
        EXPECT_GE(networks, 4) << "the removal splits the lattice and the other party keeps its own";
        EXPECT_EQ(onePass.table, oneByOne.table);
        EXPECT_EQ(onePass.stocks, oneByOne.stocks);
        EXPECT_EQ(onePass.networkOf, oneByOne.networkOf);
        EXPECT_EQ(onePass.links, oneByOne.links);
        EXPECT_EQ(onePass.mains, oneByOne.mains);
        EXPECT_EQ(onePass.messages, oneByOne.messages);
        if (!storeGoes) {
            // The store's network stays the main one, with the stocks poured into it.
            const int16_t main = onePass.mains[1];
            ASSERT_GE(main, 0);
            EXPECT_FALSE(onePass.stocks[size_t(main)] == _PRICE());
        }
    }
}

}  // namespace
