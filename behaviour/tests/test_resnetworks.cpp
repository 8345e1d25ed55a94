// Tests of the resource networks: joins and merges with their early cuts, splits that keep only
// the main stock, payments across networks, credits, inactive members, the no-link flag, building
// grid adjacency, the host's messages and the network log.
#include "behaviour/economy/resnetworks.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "map/buildgrid/buildinggrid.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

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

}  // namespace
