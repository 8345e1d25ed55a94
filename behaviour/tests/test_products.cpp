// Tests of products and their holders on a host and a client: creating products inside a holder,
// the exit step, production work, cargo value, the research start of labs and the vector-2 queue.
#include "behaviour/buildings/products.h"

#include "behaviour/economy/cargovalue.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/tests/killtestworlds.h"
#include "movement/routeserver.h"
#include "objects/interface/gameevents.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/world/objectvector.h"
#include "zqgen_lib/tests/raisecapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kFactory = 30;   // production building: exit (10, 20) at height 30, products face 12
constexpr int16_t kCarrier = 31;   // makes its product type in bulk
constexpr int16_t kProduct = 32;   // supply 2, three at once, anchor (4, 6), worth 100
constexpr int16_t kPricey = 33;    // worth 250
constexpr int16_t kLab = 21;
constexpr int16_t kUpgrade = 40;   // 60 s of research
constexpr int16_t kStore = 9;
// The state a product has right after its creation in a holder. It takes no orders in this state,
// so the exit step leaves it inside; a test that wants such a product released sets state 2 by
// hand.
constexpr int16_t kStateInsideHolder = 40;
constexpr int16_t kActivityResearch = 1014;
constexpr uint32_t kAttr4Working = 1u << 15;
// Set on the carrier by hand; do_obj_createAllProducts must clear it once the products are made.
constexpr uint32_t kAttr2ProductsAsked = 1u << 29;
constexpr int32_t kEventResearchStarted = 388;

// Host and client worlds stand side by side in one process. What the host does reaches the client
// through deliver(), so a check on a client copy has to follow that call, while the messages of a
// step are counted before it.
class Products : public KillWorlds {
public:
    void SetUp() override
    {
        KillWorlds::SetUp();
        // Column 4 serves twice: it is the worth of a product type and the research seconds of
        // kUpgrade. kFactory has column 104 and kCarrier has not, a contrast the tests of
        // production work and cargo value rely on.
        TypeTable()
            .set(kFactory, 98, {4})
            .set(kFactory, 1, {900})
            .set(kFactory, 104, {1})
            .set(kFactory, 21, {10, 20, 30})
            .set(kFactory, 385, {12})
            .set(kCarrier, 98, {4})
            .set(kCarrier, 1, {900})
            .set(kProduct, 98, {3})
            .set(kProduct, 1, {100})
            .set(kProduct, 4, {100})
            .set(kProduct, 9, {4, 6})
            .set(kProduct, 27, {3})
            .set(kProduct, 29, {2})
            .set(kPricey, 98, {3})
            .set(kPricey, 4, {250})
            .set(kLab, 98, {4})
            .set(kLab, 1, {900})
            .set(kLab, 96, {1})
            .set(kUpgrade, 4, {60})
            .set(kStore, 96, {1})
            .set(kStore, 107, {1})
            .set(kStore, 117, {1000})
            .set(kKillSettingsRow, 534, {2})
            .load();
        // Has to follow the load above, because the size comes from the loaded item table. Every
        // item starts with state 0 for each party, so a state found later was set by the test's
        // own calls.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
        // The route server outlives a single test, so it is emptied here and again in TearDown to
        // keep one test's routes out of the next.
        routeServer().clear();
    }
    void TearDown() override
    {
        routeServer().clear();
        KillWorlds::TearDown();
    }

    // A holder whose vector 0 holds the objects (mirrored).
    _OBJECT* holding(int16_t type, const std::vector<_OBJECT*>& held)
    {
        _OBJECT* holder = shared(type);
        load(holder, held);
        // Brings the client up to date, so that the step under test starts from the same vector on
        // both sides.
        deliver();
        return holder;
    }
    // Returns the object numbers in vector order, so a test can compare a whole vector in one go,
    // its order included.
    static std::vector<int16_t> entries(const _OBJECT* holder, int32_t vector)
    {
        std::vector<int16_t> out;
        for (int32_t i = 0, n = do_obj_getColCount(holder, vector); i < n; ++i)
            out.push_back(do_col_get(holder, vector, i).sObjNr);
        return out;
    }
    // The two worlds number their objects separately, so each entry of the client's vector is
    // turned back into the host's number through sHostObjNr and the result can be compared with
    // entries(). An entry without an object on the client becomes -1. The holder itself must have
    // been delivered before.
    std::vector<int16_t> clientEntries(const _OBJECT* hostHolder, int32_t vector)
    {
        const _OBJECT* copy = clientOf(hostHolder->sHostObjNr);
        // Runs inside onClient so that the vector calls read the client's world instead of the
        // host's.
        return onClient([&] {
            std::vector<int16_t> out;
            for (int32_t i = 0, n = do_obj_getColCount(copy, vector); i < n; ++i) {
                const _OBJECT* entry = clientWorld.mainObject(do_col_get(copy, vector, i).sObjNr);
                out.push_back(entry ? entry->sHostObjNr : int16_t(-1));
            }
            return out;
        });
    }
    // A main store forming party 1's main network, and a lab in it.
    _OBJECT* labOnMainNetwork()
    {
        // The store goes in first because it founds the network; the lab, 200 pixels away, then
        // joins it. The research tests depend on both steps, as a lab outside the main network
        // starts nothing.
        _OBJECT* store = shared(kStore, 1, 3000, 3000);
        resNetworks().addObject(store);
        _OBJECT* lab = shared(kLab, 1, 3200, 3000);
        resNetworks().addObject(lab);
        return lab;
    }
};

TEST_F(Products, AProductIsMadeInsideItsHolderAndBoundToItsQueue)
{
    _OBJECT* factory = shared(kFactory, 1, 500, 600);
    const int16_t supplyBefore = g_parties[1].sSupply;
    _OBJECT* product = do_obj_createProduct(kProduct, factory);
    ASSERT_NE(product, nullptr);
    // Holder position plus exit offset minus the product's anchor: 500 + 10 - 4 = 506 across and
    // 600 + 20 - 6 = 614 down, with 2 more added to the latter for 616.
    EXPECT_EQ(int32_t(product->fSubX), 500 + 10 - 4);
    EXPECT_EQ(int32_t(product->fSubY), 600 + 20 - 6 + 2);
    EXPECT_EQ(product->sParty, 1);
    EXPECT_EQ(product->sState, kStateInsideHolder);
    EXPECT_EQ(getRefObject(product->guardRef), factory);
    // Current and wanted height both start at the exit's 30, so the product has no reason to climb
    // or sink once it exists.
    EXPECT_EQ(product->sHeight, 30);
    EXPECT_EQ(product->sHeightWanted, 30);
    EXPECT_EQ(product->fHeight, 30.0f);
    EXPECT_TRUE(product->lObjAttribs3 & kAttr3Carried);
    EXPECT_EQ(product->sDriveDirection, 12);
    EXPECT_EQ(product->sDriveDirectionWanted, 12);
    // The queue bound its supply already: creation charges nothing more, and the key says so.
    EXPECT_EQ(g_parties[1].sSupply, supplyBefore);
    // While the mark is in the key, the unit cannot be found under its plain key. The exit step
    // takes the mark off and enters the unit, as the release test checks.
    EXPECT_TRUE(product->sOpsId & kOpsIdBoundSupply);
    EXPECT_EQ(hostWorld.opsIds.find(product->sOpsId & ~kOpsIdBoundSupply), nullptr);
    EXPECT_EQ(entries(factory, 0), std::vector<int16_t>{product->sObjNr});

    // The client learns of the product (announced), its height and its place in vector 0.
    deliver();
    const _OBJECT* copy = clientOf(product->sObjNr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sHeightWanted, 30);
    EXPECT_EQ(clientEntries(factory, 0), std::vector<int16_t>{product->sObjNr});
}

TEST_F(Products, ACarrierMakesItsBulkCountAfreshAndAnswersIt)
{
    _OBJECT* carrier = shared(kCarrier);
    // An older product sits in both vectors to show that bulk creation empties them first and does
    // not add to what is there.
    _OBJECT* old = shared(kPricey);
    load(carrier, {old});
    do_col_add(carrier, 1, old, true);
    carrier->sSpecialCounters[7] = kProduct;
    carrier->lObjAttribs2 |= kAttr2ProductsAsked;
    carrier->sState = 41;
    // The carrier names the type in sSpecialCounters[7], and the 3 is column 27 of that type.
    EXPECT_EQ(do_obj_createAllProducts(carrier), 3);
    EXPECT_EQ(do_obj_getColCount(carrier, 0), 3);
    EXPECT_EQ(do_obj_getColCount(carrier, 1), 0);
    EXPECT_FALSE(do_col_contains(carrier, 0, old));
    EXPECT_FALSE(carrier->lObjAttribs2 & kAttr2ProductsAsked);
    EXPECT_EQ(carrier->sState, 2);
    deliver();
    EXPECT_EQ(clientEntries(carrier, 0), entries(carrier, 0));

    // Without a product type nothing is made.
    carrier->sSpecialCounters[7] = 0;
    // The three products of the first call are gone from vector 0 as well: the clearing takes
    // place even when there is no type to make.
    EXPECT_EQ(do_obj_createAllProducts(carrier), 0);
    EXPECT_EQ(do_obj_getColCount(carrier, 0), 0);
}

TEST_F(Products, ABulkCountBeyondThePoolStopsAtTheFirstFailedCreation)
{
    _OBJECT* carrier = shared(kCarrier);
    carrier->sSpecialCounters[7] = kProduct;
    // Two records are left free.
    while (hostWorld.mainFree.lObjectCnt > 2)
        ASSERT_NE(hostWorld.allocObject(0, kPricey, 0, 0, 0, 0, &hostWorld.mainUsed, &hostWorld.mainFree), nullptr);
    // The capture starts after the pool has been filled, so it sees only what the bulk call
    // raises. Three products are wanted and two records are free: the third creation fails with
    // one message, and the two already made stay in the vector.
    RaiseCapture raised;
    EXPECT_EQ(do_obj_createAllProducts(carrier), 2);
    EXPECT_EQ(do_obj_getColCount(carrier, 0), 2);
    EXPECT_EQ(raised.messages().size(), 1u) << "one failed creation, no further tries";
}

// An answer of 1 means that the holder is done, because vector 0 was empty when the step began.
// Vector 1, which lists the products that have left, is emptied along with it.
TEST_F(Products, AnEmptyHolderClearsBothVectorsAndAnswersOne)
{
    _OBJECT* factory = shared(kFactory);
    _OBJECT* gone = shared(kProduct);
    do_col_add(factory, 0, gone, true);
    do_col_remove(factory, 0, gone, true);
    do_col_add(factory, 1, gone, true);
    deliver();
    // The second round finds both vectors empty already and still sends its clears, which makes 2
    // rounds x 2 vectors = 4 messages.
    for (int32_t round = 0; round < 2; ++round) {
        EXPECT_EQ(do_obj_releaseNextProduct(factory), 1);
        EXPECT_EQ(do_obj_getColCount(factory, 1), 0);
    }
    EXPECT_EQ(hostSent(NETMSG_COL_CLEAR), 4) << "two vectors in every step";
    deliver();
    EXPECT_TRUE(clientEntries(factory, 1).empty());
    EXPECT_FALSE(do_obj_holdsAny(factory));
    EXPECT_EQ(do_obj_getFirstHeld(factory), -1);
}

TEST_F(Products, AProductNotTakingOrdersStaysButTheHolderWaits)
{
    _OBJECT* product = shared(kProduct);
    product->sState = kStateInsideHolder;
    _OBJECT* factory = holding(kFactory, {product});
    // An activity other than 0 makes the pause visible: the 5 moves to sNextActivity, sActivity
    // drops to 0 and the period becomes 500. The answer stays 0, so the holder has to be asked
    // again, with the product still first in vector 0.
    factory->sActivity = 5;
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(entries(factory, 0), std::vector<int16_t>{product->sObjNr});
    EXPECT_EQ(do_obj_getColCount(factory, 1), 0);
    EXPECT_EQ(factory->sActivity, 0);
    EXPECT_EQ(factory->sNextActivity, 5);
    EXPECT_EQ(factory->lActivityPeriod, 500);
    EXPECT_TRUE(do_obj_holdsAny(factory));
    EXPECT_EQ(do_obj_getFirstHeld(factory), product->sObjNr);
}

TEST_F(Products, AReleasedProductMovesToVectorOneWithItsSupply)
{
    _OBJECT* factory = shared(kFactory, 1, 500, 600);
    factory->sRallyX = 900;
    factory->sRallyY = 700;
    // The holder's research item is passed on as sq_iPurpose of the released unit, but only while
    // the party's bRevealAll is set: the first product gets 77, the second, released after the
    // flag is cleared, gets 0.
    writeRecordView<int16_t>(*factory, kProductsResearchItemAt, 77);
    g_parties[1].bRevealAll = 1;
    _OBJECT* first = do_obj_createProduct(kProduct, factory);
    _OBJECT* second = do_obj_createProduct(kProduct, factory);
    ASSERT_TRUE(first && second);
    first->sState = second->sState = 2;  // ready to take orders
    deliver();  // the client's copies charge their supply in the party records both share
    // Known figures make the move of the supply visible. The product's 2 leave the bound figure, 4
    // to 2, and join the used one, 10 to 12, so the sum of both stays 14.
    g_parties[1].sSupply = 10;
    g_parties[1].sSupplyBound = 4;

    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(entries(factory, 0), std::vector<int16_t>{second->sObjNr});
    EXPECT_EQ(entries(factory, 1), std::vector<int16_t>{first->sObjNr});
    EXPECT_EQ(g_parties[1].sSupply, 12);
    EXPECT_EQ(g_parties[1].sSupplyBound, 2);
    EXPECT_FALSE(first->sOpsId & kOpsIdBoundSupply) << "the key names the unit again";
    EXPECT_EQ(hostWorld.opsIds.find(first->sOpsId), first);
    ASSERT_NE(objExtOf(first), nullptr);
    EXPECT_EQ(objExtOf(first)->sq_iPurpose, 77) << "the party reveals all";
    // The holder's rally point becomes the move target of the released unit.
    EXPECT_EQ(first->sMoveTargetX, 900);
    EXPECT_EQ(first->sMoveTargetY, 700);

    // The last one out names itself in a game event of kind 1.
    g_parties[1].bRevealAll = 0;
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(objExtOf(second)->sq_iPurpose, 0);
    EXPECT_EQ(do_obj_getColCount(factory, 0), 0);
    ASSERT_FALSE(hostMessages().empty());
    // The opcodes are collected before deliver(), while the messages of this step are still at
    // hand on the host.
    const std::vector<uint16_t> ops = hostOpcodes();
    EXPECT_NE(std::find(ops.begin(), ops.end(), NETMSG_ADDGAMEEVENT), ops.end());
    deliver();
    EXPECT_TRUE(clientEntries(factory, 0).empty());
    EXPECT_EQ(clientEntries(factory, 1), (std::vector<int16_t>{first->sObjNr, second->sObjNr}));
    // Both products are out, so the third step finds vector 0 empty and answers 1. Until then
    // vector 1 keeps them in the order in which they left.
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 1);
}

// A destroyed product cannot be sent out, yet at the front of vector 0 it would block all those
// behind it. The step takes it out of the vector and ends there, so the next product needs a step
// of its own.
TEST_F(Products, AProductThatDiedInsideLeavesTheVectorSoTheNextCanGo)
{
    _OBJECT* dead = shared(kProduct);
    _OBJECT* next = shared(kProduct);
    _OBJECT* factory = holding(kFactory, {dead, next});
    dead->bDestroyed = 1;
    factory->sActivity = 5;
    // Only the front entry is looked at. It is destroyed, so the answer is -1 although a live
    // product stands behind it.
    EXPECT_EQ(do_obj_getFirstHeld(factory), -1);
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(entries(factory, 0), std::vector<int16_t>{next->sObjNr});
    EXPECT_EQ(do_obj_getColCount(factory, 1), 0) << "vector 1 records nothing for it";
    EXPECT_EQ(hostSent(NETMSG_COL_REMOVEAT), 1);
    EXPECT_EQ(factory->sActivity, 5) << "another product is still inside";
    deliver();
    EXPECT_EQ(clientEntries(factory, 0), std::vector<int16_t>{next->sObjNr});

    // The next one leaves in the next step.
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(entries(factory, 1), std::vector<int16_t>{next->sObjNr});

    // A dead last product: the holder waits as after a release.
    _OBJECT* lastDead = shared(kProduct);
    load(factory, {lastDead});
    lastDead->bDestroyed = 1;
    factory->sActivity = 7;
    // The answer is 0 although the vector ends up empty: 1 comes only from a step that finds it
    // empty at the start. As nothing is left inside, activity 7 is put off for 500 just as after a
    // normal release.
    EXPECT_EQ(do_obj_releaseNextProduct(factory), 0);
    EXPECT_EQ(do_obj_getColCount(factory, 0), 0);
    EXPECT_EQ(factory->sActivity, 0);
    EXPECT_EQ(factory->sNextActivity, 7);
    EXPECT_EQ(factory->lActivityPeriod, 500);
}

// Work needs column 104 together with either a product in vector 0 or a queue entry with a count
// left. The carrier has an entry in its queue and must still answer no.
TEST_F(Products, ProductionWorkNeedsColumn104AndSomethingToDo)
{
    _OBJECT* factory = shared(kFactory);
    _OBJECT* carrier = shared(kCarrier);
    EXPECT_FALSE(do_obj_hasProductionWork(factory)) << "nothing held, nothing queued";
    ASSERT_TRUE(addUnit2BuildList(kProduct, factory, 0, 0));
    ASSERT_TRUE(addUnit2BuildList(kProduct, carrier, 0, 0));
    EXPECT_TRUE(do_obj_hasProductionWork(factory));
    EXPECT_FALSE(do_obj_hasProductionWork(carrier)) << "no column 104";
    // An entry whose count ran out is no work.
    buildListOf(factory)->sCounts[0] = 0;
    // The entry itself is still in the list here, so the answer has to come from its count and not
    // from the length of the list.
    EXPECT_FALSE(do_obj_hasProductionWork(factory));
    _OBJECT* held = shared(kProduct);
    load(factory, {held});
    EXPECT_TRUE(do_obj_hasProductionWork(factory));
}

TEST_F(Products, CargoValueCountsTheQueueAndTheUnfinishedProduct)
{
    _OBJECT* factory = shared(kFactory);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(addUnit2BuildList(kProduct, factory, 0, 0));
    ASSERT_TRUE(addUnit2BuildList(kPricey, factory, 0, 0));
    // Three queued products at 100 and one at 250 make 550.
    EXPECT_EQ(do_obj_getCargoValue(factory), 550);

    // A product still being made adds its value for the part not yet made.
    _OBJECT* inside = do_obj_createProduct(kPricey, factory);
    ASSERT_NE(inside, nullptr);
    // Half of the product is still to be made, so 250 x 0.5 = 125 comes on top of the queue's 550
    // for 675 in all.
    factory->fProgress = 0.5f;
    EXPECT_EQ(do_obj_getCargoValue(factory), 550 + 125);
    // Once one held product is finished it counts no more.
    inside->sState = 2;
    // State 2 makes the held product count as finished, and with that the 125 drop out again
    // although fProgress is still 0.5.
    EXPECT_TRUE(do_obj_holdsFinished(factory));
    EXPECT_EQ(do_obj_getCargoValue(factory), 550);
    EXPECT_EQ(do_obj_getCargoValue(shared(kCarrier)), 0) << "no column 104";
}

TEST_F(Products, ALabOnItsMainNetworkStartsTheNextQueuedUpgrade)
{
    _OBJECT* lab = labOnMainNetwork();
    ASSERT_NE(g_parties[1].sMainNetwork, -1);
    ASSERT_EQ(lab->sResNetIndex, g_parties[1].sMainNetwork);
    // The 41 only waits behind kUpgrade. It must move to the front when the lab takes the first
    // entry, and stay there when the second call starts nothing.
    g_parties[1].upgradeQueue = {kUpgrade, 41};
    // Leftovers of earlier work: the start has to set the progress back to 0 and stop the running
    // timer, or the new research would begin half done.
    lab->fProgress = 0.5f;
    lab->timers[1].start(600, true);
    // Drops the events fired while the network was set up, because the list is compared as a whole
    // below.
    firedEvents().clear();

    do_obj_startResearch(lab);
    EXPECT_EQ(eventsOf(lab), std::vector<int32_t>{kEventResearchStarted});
    EXPECT_EQ(lab->sActivity, kActivityResearch);
    EXPECT_TRUE(lab->lObjAttribs4 & kAttr4Working);
    EXPECT_EQ(lab->fProgress, 0.0f);
    EXPECT_EQ(readRecordView<int16_t>(*lab, kProductsResearchItemAt), kUpgrade);
    EXPECT_FALSE(lab->timers[1].isRunning());
    EXPECT_EQ(getItemEnableState(kUpgrade, 1), kItemStateAvailable);
    EXPECT_EQ(g_parties[1].upgradeQueue[0], 41);
    EXPECT_EQ(hostSent(NETMSG_REMOVEUPGRADEFROMQUEUE), 1);

    // While it researches nothing more starts.
    firedEvents().clear();
    // The activity set by the first call holds the second one back, so no event is fired and the
    // queue keeps its entry.
    do_obj_startResearch(lab);
    EXPECT_TRUE(eventsOf(lab).empty());
    EXPECT_EQ(g_parties[1].upgradeQueue[0], 41);
}

TEST_F(Products, ALabOffItsMainNetworkNeverStartsAndDropsItsTarget)
{
    _OBJECT* lab = shared(kLab, 1, 300, 400);  // in no network
    _OBJECT* target = shared(kProduct, 2);
    g_parties[1].upgradeQueue = {kUpgrade};
    setLinkedObject(lab, target);
    ASSERT_TRUE(hasLinkedObject(lab));
    firedEvents().clear();
    // The queue does hold an upgrade, so the missing network is what stops the lab. The entry must
    // stay in the queue, or the party would lose an upgrade that was never researched.
    do_obj_startResearch(lab);
    do_obj_checkResearchLink(lab);
    EXPECT_TRUE(eventsOf(lab).empty());
    EXPECT_NE(lab->sActivity, kActivityResearch);
    EXPECT_EQ(g_parties[1].upgradeQueue[0], kUpgrade);
    EXPECT_FALSE(hasLinkedObject(lab));

    // On the main network the link stays.
    _OBJECT* linked = labOnMainNetwork();
    // The same target as before, so the place in the main network alone decides whether the link
    // is kept.
    setLinkedObject(linked, target);
    do_obj_checkResearchLink(linked);
    EXPECT_TRUE(hasLinkedObject(linked));
}

TEST_F(Products, TheResearchPeriodIsAHundredthOfColumnFourInMilliseconds)
{
    struct Case {
        int32_t seconds;
        int32_t periodMs;
    };
    // Seconds x 1000 / 100 is seconds x 10: 60 gives 600 and 1 gives 10, while 0 stays 0.
    for (const Case& c : {Case{60, 600}, Case{500, 5000}, Case{1, 10}, Case{0, 0}}) {
        // Loads a fresh table with this single row in place of the one from SetUp.
        TypeTable().set(kUpgrade, 4, {c.seconds}).load();
        EXPECT_EQ(do_type_getResearchPeriodMs(kUpgrade), c.periodMs) << c.seconds;
    }
    TypeTable().set(kUpgrade, 4, {INT32_MAX}).load();
    // Ten times INT32_MAX is 21,474,836,470, far beyond int32_t, so the result has to stop at the
    // highest value and not wrap to a negative period.
    EXPECT_EQ(do_type_getResearchPeriodMs(kUpgrade), INT32_MAX) << "no overflow";
}

TEST_F(Products, VectorTwoKeepsItsFrontQuietly)
{
    _OBJECT* hub = shared(kFactory);
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 4; ++i)
        units.push_back(shared(kProduct));
    // The units join vector 2 in this order, which is the order they wait in. No message goes to
    // the client for it.
    for (_OBJECT* unit : units)
        do_col2_refresh(hub, unit);
    EXPECT_EQ(hostSent(NETMSG_COL_ADD), 0);
    // The look-ahead is 2 (settings column 534): a dead entry does not count.
    EXPECT_TRUE(do_col2_isInFront(hub, units[1]));
    // Units 0 and 1 fill the two places in front, so unit 2 has to wait.
    EXPECT_FALSE(do_col2_isInFront(hub, units[2]));
    units[0]->bDestroyed = units[0]->bDeleted = 1;
    // With unit 0 dead, the first two living entries are 1 and 2, even before the dead one has
    // been removed.
    EXPECT_TRUE(do_col2_isInFront(hub, units[2]));
    // A refresh drops the dead entry.
    do_col2_refresh(hub, units[3]);
    // Unit 3 was in the vector already and is not entered twice, so four entries less the dead one
    // leave 3.
    EXPECT_EQ(do_obj_getColCount(hub, 2), 3);
    do_col2_removeQuiet(hub, units[1]);
    // The second removal finds nothing and changes nothing, so the count goes from 3 to 2 only.
    // Units 2 and 3 remain, and both fit in the look-ahead of 2.
    do_col2_removeQuiet(hub, units[1]);
    EXPECT_EQ(do_obj_getColCount(hub, 2), 2);
    EXPECT_EQ(hostSent(NETMSG_COL_REMOVE), 0);
    EXPECT_TRUE(do_col2_isInFront(hub, units[3]));
}

}  // namespace
