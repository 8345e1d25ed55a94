// End to end on the dedicated server's path: the sample level's two Har squads, sent at each
// other across open ground, fire at each other by the weapon step; every shot event makes one
// machine-gun shot of the firing Har and switches on its smoke emitter, the hits take energy off,
// Hars die and leave wrecks, which are swept from the world after a while, and two runs give the
// same records.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/events/events.h"
#include "behaviour/weapons/weapons.h"
#include "map/level/levelcalls.h"
#include "objects/motion/moverequest.h"
#include "objects/placed/opsobjects.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;
constexpr int16_t kMgShot = 26;
constexpr int16_t kSmokeEmitter = 283;
// A dead unit's wreck darkens under this dme until it goes.
constexpr int16_t kDmeWreck = 343;
constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1500;
constexpr int32_t kHashEvery = 100;

// Each squad (by its leader's opsid) is sent so that the two meet on the open ground south of the
// plateau, within the machine guns' range of each other.
struct SquadOrder {
    int32_t opsId;
    int16_t tx, ty;
};
const SquadOrder kOrders[] = {{4, 1000, 1400}, {14, 1250, 1400}};

struct BattleRun {
    std::vector<std::string> failures;
    int32_t shotsFired[3] = {};   // events 303 by party
    int32_t shotsSeen = 0;        // machine-gun shot objects made in the ticks
    int32_t shotsOfHars = 0;      // of those, shots of a Har's party whose parent is that Har
    int32_t smokeOn = 0;          // shot events after which the firing Har's smoke emitter is on
    int32_t hits = 0;             // Har energy lost in total
    int32_t died = 0;             // Hars seen out of energy, destroyed or gone at some tick
    int32_t swept = 0;            // Hars whose reference no longer resolves at the end
    int32_t wrecks = 0;           // Hars that lie there dead, darkening, at the end
    std::vector<uint64_t> hashes;
};

class SampleBattleTest : public test::SampleServerTest {
protected:
    BattleRun run()
    {
        BattleRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        std::vector<_OBJECT*> hars;
        std::vector<_REFOBJ> refs;
        int32_t energyBefore = 0;
        for (const SquadOrder& order : kOrders) {
            const _OBJECT* leader = findObjectByOpsId(order.opsId);
            if (!leader) {
                r.failures.push_back("squad " + std::to_string(order.opsId) + " missing");
                continue;
            }
            const float lx = leader->fSubX, ly = leader->fSubY;
            forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
                if (unit->sOpsId != order.opsId || unit->sGroup != kHar)
                    return 0;
                do_obj_setMoveTarget(*unit, int32_t(order.tx + (unit->fSubX - lx)), 0,
                                     int32_t(order.ty + (unit->fSubY - ly)), 0, nullptr, nullptr);
                hars.push_back(unit);
                refs.emplace_back();
                setRefFromObject(refs.back(), unit);
                energyBefore += unit->sEnergy;
                return 0;
            });
        }
        if (hars.size() != 6)
            r.failures.push_back("not two squads of three");
        std::vector<bool> destroyed(refs.size(), false);
        std::vector<int32_t> energy;
        for (const _OBJECT* har : hars)
            energy.push_back(har->sEnergy);
        for (int32_t tick = 1; tick <= kTicks; ++tick) {
            firedEvents().clear();
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            for (const auto& [number, event] : firedEvents()) {
                const _OBJECT* o = world.mainObject(number);
                if (event == kEventShotFired && o && o->sGroup == kHar && o->sParty >= 1 && o->sParty <= 2) {
                    ++r.shotsFired[o->sParty];
                    r.smokeOn += o->lEmitterRun[emitterSlotOf(kSmokeEmitter)] != 0;
                }
            }
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (o->sGroup != kMgShot || o->lPlacedTime != getGameTime())
                    return 0;
                ++r.shotsSeen;
                const _OBJECT* parent = getRefObjectLive(o->parentRef);
                r.shotsOfHars += parent && parent->sGroup == kHar && parent->sParty == o->sParty;
                return 0;
            });
            for (size_t i = 0; i < refs.size(); ++i) {
                const _OBJECT* har = getRefObject(refs[i]);
                // Out of energy it dies (after its death delay); the sweep may take it in the same tick.
                if ((!har || har->bDestroyed || har->sEnergy == 0) && !destroyed[i]) {
                    destroyed[i] = true;
                    ++r.died;
                }
                // A swept Har keeps the energy it had left when it was last seen.
                if (har)
                    energy[i] = har->sEnergy;
            }
            if (tick % kHashEvery == 0)
                r.hashes.push_back(worldHash(world));
        }
        int32_t energyAfter = 0;
        for (size_t i = 0; i < refs.size(); ++i) {
            const _OBJECT* har = getRefObject(refs[i]);
            r.swept += har ? 0 : 1;
            r.wrecks += har && har->bDestroyed && har->sDme == kDmeWreck ? 1 : 0;
            energyAfter += energy[i];
        }
        r.hits = energyBefore - energyAfter;

        sample.end();
        return r;
    }
};

TEST_F(SampleBattleTest, TheTwoHarSquadsFireAtEachOtherAndTwoRunsAgree)
{
    const BattleRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    // Both parties fire, in salvos of two.
    EXPECT_GT(first.shotsFired[1], 4);
    EXPECT_GT(first.shotsFired[2], 4);
    // Each shot is a machine-gun shot of its Har's party.
    EXPECT_EQ(first.shotsSeen, first.shotsFired[1] + first.shotsFired[2]);
    EXPECT_EQ(first.shotsOfHars, first.shotsSeen);
    // The Har's shot event list switches its smoke emitter on (the server draws nothing, so the
    // emitter never runs down there).
    EXPECT_EQ(first.smokeOn, first.shotsFired[1] + first.shotsFired[2]);
    // The shots fly from the Hars' fire points at their hit points and take energy off them.
    EXPECT_GT(first.hits, 0);
    RecordProperty("died", first.died);
    RecordProperty("energyLost", first.hits);
    // Hars run out of energy and die; each lies there as a wreck until its time has run, and is
    // then swept from the world.
    EXPECT_GT(first.died, 0) << "fired " << first.shotsFired[1] << " + " << first.shotsFired[2] << ", energy lost "
                             << first.hits << ", swept " << first.swept;
    EXPECT_EQ(first.swept + first.wrecks, first.died) << "swept " << first.swept << ", wrecks " << first.wrecks;

    const BattleRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    ASSERT_EQ(first.hashes.size(), size_t(kTicks / kHashEvery));
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.shotsFired[1], second.shotsFired[1]);
    EXPECT_EQ(first.shotsFired[2], second.shotsFired[2]);
    EXPECT_EQ(first.hits, second.hits);
    EXPECT_EQ(first.died, second.died);
    EXPECT_EQ(first.swept, second.swept);
}

}  // namespace
}  // namespace zq
