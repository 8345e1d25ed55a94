// End to end on the dedicated server's path: the transporter the sample level places, loaded with
// its party's two workers, is destroyed and takes them with it (carried, they leave no wrecks); a
// Har that dies leaves its wreck for a while; the placed silo, deconstructed, refunds a share of its
// price into its party's network; two runs of each agree.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/referencevectors.h"
#include "map/level/levelcalls.h"
#include "objects/placed/opsobjects.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kTransporter = 4;
constexpr int16_t kBuildbot = 1;
constexpr int16_t kParty = 1;
// The keys of the level's party 1 transporter and its two workers (skirmish1_objects.txt).
constexpr int32_t kPlacedTransporter = 7;
constexpr int32_t kPlacedWorkers[] = {2, 3};
constexpr int32_t kTick = 40;

// The key of the level's party 2 silo.
constexpr int32_t kPlacedSilo = 17;
// The key of party 2's squad leader, a Har, and how long a unit's wreck stays (its darkening, 20 s).
constexpr int32_t kPlacedHar = 14;
constexpr int16_t kHar = 2;
constexpr int32_t kWreckTicks = 20000 / kTick;
constexpr int32_t kDmeWreck = 343;
constexpr int32_t kDmeKindDarken = 13;

struct KillRun {
    std::vector<std::string> failures;
    bool transporterDead = false;
    int32_t passengersDead = 0;
    int32_t passengersGone = 0;  // swept after their death
    int32_t heldBefore = 0;
    std::vector<uint64_t> hashes;
};

struct WreckRun {
    std::vector<std::string> failures;
    bool died = false;
    int32_t x = 0;
    int32_t y = 0;
    bool wreckShown = false;
    int16_t wreckDme = 0;
    int32_t wreckKind = 0;
    bool wreckMoved = true;
    bool wreckAtHalfTime = false;
    bool wreckGone = false;
    std::vector<uint64_t> hashes;
};

struct RefundRun {
    std::vector<std::string> failures;
    _PRICE stockBefore;
    _PRICE stockAfter;
    _PRICE price;
    bool siloDead = false;
    bool siloLeftNetwork = false;
    std::vector<uint64_t> hashes;
};

class SampleKillsTest : public test::SampleServerTest {
protected:
    void frames(int32_t n, CObjectWorld& world, std::vector<uint64_t>& hashes)
    {
        for (int32_t i = 0; i < n; ++i) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }
        uint64_t h = 0;
        forEachObjectPtr(&world.mainUsed, [&h](_OBJECT* o) {
            if (test::hashedRecord(*o))
                h = h * 31 + test::recordHash(*o);
            return 0;
        });
        hashes.push_back(h);
    }

    KillRun run()
    {
        KillRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        _OBJECT* transporter = findObjectByOpsId(kPlacedTransporter);
        if (!transporter || transporter->sGroup != kTransporter || transporter->sParty != kParty) {
            r.failures.push_back("the level's transporter is not placed");
            sample.end();
            return r;
        }
        // The party's two placed workers board: off the map and into the transporter's vector 0.
        std::vector<_REFOBJ> passengers;
        for (int32_t key : kPlacedWorkers) {
            _OBJECT* unit = findObjectByOpsId(key);
            if (!unit || unit->sGroup != kBuildbot || unit->sParty != kParty) {
                r.failures.push_back("worker " + std::to_string(key) + " is not placed");
                continue;
            }
            do_obj_setOnMap(unit, false, false);
            do_col_add(transporter, 0, unit, true);
            do_obj_addHolder(unit, transporter);
            _REFOBJ ref;
            setRefFromObject(ref, unit);
            passengers.push_back(ref);
        }
        r.heldBefore = do_obj_getColCount(transporter, 0);
        frames(10, world, r.hashes);

        // The transporter loses all its energy and is destroyed.
        do_obj_addEnergy(transporter, -100000);
        do_obj_checkDestroyed(transporter);
        r.transporterDead = transporter->bDestroyed != 0;
        for (const _REFOBJ& ref : passengers) {
            const _OBJECT* unit = getRefObject(ref);
            r.passengersDead += unit && unit->bDestroyed ? 1 : 0;
        }
        frames(10, world, r.hashes);
        for (const _REFOBJ& ref : passengers)
            r.passengersGone += getRefObject(ref) ? 0 : 1;

        frames(10, world, r.hashes);
        sample.end();
        return r;
    }

    // The leader of party 2's squad, a Har, loses its energy: it dies after its death delay and its
    // wreck stays where it fell, darkening, until the wreck's time has run.
    WreckRun wreckRun()
    {
        WreckRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        _OBJECT* har = findObjectByOpsId(kPlacedHar);
        if (!har || har->sGroup != kHar) {
            r.failures.push_back("the level's Har is not placed");
            sample.end();
            return r;
        }
        _REFOBJ ref;
        setRefFromObject(ref, har);
        do_obj_addEnergy(har, -100000);
        do_obj_checkDestroyed(har);
        for (int32_t i = 0; i < 200 && !har->bDestroyed; ++i)
            frames(1, world, r.hashes);
        r.died = har->bDestroyed != 0;
        r.x = int32_t(har->fSubX);
        r.y = int32_t(har->fSubY);
        frames(10, world, r.hashes);
        if (const _OBJECT* wreck = getRefObject(ref)) {
            r.wreckShown = !wreck->bDeleted;
            r.wreckDme = wreck->sDme;
            r.wreckKind = do_dme_getKind(wreck);
            r.wreckMoved = int32_t(wreck->fSubX) != r.x || int32_t(wreck->fSubY) != r.y;
        }
        // Half the wreck's time: still there.
        frames(kWreckTicks / 2, world, r.hashes);
        r.wreckAtHalfTime = getRefObject(ref) != nullptr;
        frames(kWreckTicks / 2 + 20, world, r.hashes);
        r.wreckGone = getRefObject(ref) == nullptr;
        sample.end();
        return r;
    }

    RefundRun refundRun()
    {
        RefundRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        _OBJECT* silo = findObjectByOpsId(kPlacedSilo);
        if (!silo || silo->sParty != 2) {
            r.failures.push_back("the level's silo is not placed");
            sample.end();
            return r;
        }
        // The sample's buildings have no complex tile groups, whose insertion sequence would enter
        // them: the silo and its party's base are entered here (as in the silo test).
        for (_OBJECT* building : {silo, findObjectByOpsId(11)}) {
            if (building && building->sState == kStateEntering)
                runEntryStep(*building);
        }
        frames(10, world, r.hashes);
        CResNetwork* network = resNetworks().mainOfParty(2);
        if (!network || silo->sResNetIndex != network->sNr) {
            r.failures.push_back("the silo is not in party 2's main network");
            sample.end();
            return r;
        }
        // Room for the refund: the stock well below the capacity.
        network->stock = _PRICE{100.0f, 100.0f, 100.0f, 100.0f};
        r.stockBefore = resNetworks().getPriceOfParty(2);
        r.price = getTypePrice(g_itemDb, silo->sGroup);
        // The silo leaves its network as it dies, which makes the network anew: the party's stock
        // over all its networks is what counts.
        do_obj_deconstruct(silo);
        r.stockAfter = resNetworks().getPriceOfParty(2);
        r.siloDead = silo->bDestroyed != 0;
        r.siloLeftNetwork = silo->sResNetIndex == -1;
        frames(20, world, r.hashes);
        sample.end();
        return r;
    }
};

TEST_F(SampleKillsTest, ALoadedTransporterDiesWithItsPassengersAlikeTwice)
{
    const KillRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.heldBefore, 2);
    EXPECT_TRUE(first.transporterDead);
    EXPECT_EQ(first.passengersDead, 2);
    EXPECT_EQ(first.passengersGone, 2);

    const KillRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(SampleKillsTest, AKilledHarLeavesAWreckThatDarkensWhereItFellAndGoesAlikeTwice)
{
    const WreckRun first = wreckRun();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_TRUE(first.died);
    EXPECT_TRUE(first.wreckShown) << "the body stays after the death";
    EXPECT_EQ(first.wreckDme, kDmeWreck);
    EXPECT_EQ(first.wreckKind, kDmeKindDarken);
    EXPECT_FALSE(first.wreckMoved) << "where it fell";
    EXPECT_TRUE(first.wreckAtHalfTime);
    EXPECT_TRUE(first.wreckGone) << "once its time has run";
    const WreckRun second = wreckRun();
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(SampleKillsTest, ADeconstructedPlacedSiloRefundsAQuarterOfItsPriceAlikeTwice)
{
    const RefundRun first = refundRun();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    // A placed building counts as finished: the refund is the settings' third factor, 0.25.
    EXPECT_GT(first.price.fBlue, 0.0f);
    EXPECT_EQ(first.stockAfter, _PRICE::sum(first.stockBefore, _PRICE::scaled(first.price, 0.25f)));
    EXPECT_TRUE(first.siloDead);
    // Its body stays until the building's own death sequence removes it.
    EXPECT_TRUE(first.siloLeftNetwork);

    const RefundRun second = refundRun();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace zq
