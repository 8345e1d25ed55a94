// The economy of the sample level on the dedicated server's path: each party's placed base forms its
// main network holding the level's resources, a storage built beside it joins that network, a
// purchase pays from it and one the party cannot afford changes nothing; the networks stay
// consistent every tick and two runs agree object by object.
#include "app/frame/gametick.h"
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/party/party.h"
#include "commands/orders/groupcmdutils.h"
#include "map/level/levelcalls.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 300;
constexpr int32_t kHashEvery = 50;
constexpr int16_t kBase = 19;
constexpr int16_t kStorage = 1001;
constexpr int16_t kArmourUpgrade = 1003;

struct EconomyRun {
    std::vector<uint64_t> hashes;
    std::vector<std::string> failures;
};

_OBJECT* baseOf(CObjectWorld& world, int16_t party)
{
    _OBJECT* base = nullptr;
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* object) {
        if (!base && object->sGroup == kBase && object->sParty == party)
            base = object;
        return 0;
    });
    return base;
}

class SampleEconomyTest : public test::SampleServerTest {
protected:
    // The run's standard output is captured, so what it finds is collected and checked after it.
    EconomyRun run()
    {
        EconomyRun result;
        const auto check = [&result](bool ok, const std::string& what) {
            if (!ok)
                result.failures.push_back(what);
        };
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        check(g_gameState == 30, "the level runs");
        checkStart(world, check);

        // A storage beside party 2's base joins its main network and adds its capacity.
        if (_OBJECT* base = baseOf(world, 2)) {
            _OBJECT* storage =
                createMainObject(world, 2, kStorage, int16_t(base->fSubX - 200), int16_t(base->fSubY + 100));
            storage->sHostObjNr = storage->sObjNr;
            storage->sState = 2;  // built and active, past its entry step: its storage counts
            resNetworks().addObject(storage);
            check(storage->sResNetIndex == base->sResNetIndex, "the storage joins the base's network");
            check(g_parties[2].sMainNetwork == base->sResNetIndex, "which stays the main network");
            const CResNetwork* network = resNetworks().network(base->sResNetIndex);
            check(network && network->getCapacity() == 2500, "the storage adds its capacity");
            check(network && network->stock == _PRICE(400, 300, 100, 0), "the joined stock is kept");
        }
        // Party 2 pays the storage's price (blue 100, green 50).
        check(resNetworks().payFromParty(getTypePrice(g_itemDb, kStorage), 2), "party 2 pays the storage");
        check(resNetworks().getPriceOfParty(2) == _PRICE(350, 300, 0, 0), "the price is taken");
        // Party 1 cannot afford the armour upgrade (blue 200): nothing is paid or queued.
        if (_OBJECT* own = baseOf(world, 1)) {
            check(!CGroupCmdUtils::buyUpgrade(kArmourUpgrade, own, true), "party 1 cannot afford the upgrade");
            check(resNetworks().getPriceOfParty(1) == _PRICE(500, 200, 0, 0), "and pays nothing");
            check(upgradeQueueCount(g_parties[1]) == 0, "and queues nothing");
        }

        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            check(resNetworks().checkAll(), "networks consistent at tick " + std::to_string(tick));
            if (tick % kHashEvery == 0)
                result.hashes.push_back(worldHash(world));
        }
        check(resNetworks().getPriceOfParty(2) == _PRICE(350, 300, 0, 0), "nothing else is paid");
        sample.end();
        return result;
    }

    // Each base is in its party's main network, holding the level's resources and the base's storage.
    template <typename Check>
    void checkStart(CObjectWorld& world, const Check& check)
    {
        const struct {
            int16_t party;
            _PRICE stock;
        } expected[] = {{1, _PRICE(500, 200, 0, 0)}, {2, _PRICE(400, 300, 100, 0)}};
        for (const auto& e : expected) {
            const std::string party = "party " + std::to_string(e.party) + ": ";
            const _OBJECT* base = baseOf(world, e.party);
            const CResNetwork* network = base ? resNetworks().network(base->sResNetIndex) : nullptr;
            check(network != nullptr, party + "its base is in a network");
            if (!network)
                continue;
            check(g_parties[size_t(e.party)].sMainNetwork == base->sResNetIndex, party + "the main network");
            check(network->sParty == e.party, party + "of the party");
            check(network->stock == e.stock, party + "with the level's resources");
            check(network->getCapacity() == 2000, party + "and the base's storage: " +
                                                      std::to_string(network->getCapacity()));
        }
        check(resNetworks().checkAll(), "the networks are consistent at the start");
    }
};

TEST_F(SampleEconomyTest, BasesFormMainNetworksThatJoinPayAndStayConsistentAlikeInTwoRuns)
{
    const EconomyRun first = run();
    const EconomyRun second = run();
    for (const std::string& failure : first.failures)
        ADD_FAILURE() << failure;
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(second.hashes, first.hashes);
}

}  // namespace
