// On the dedicated server's path: new units enter the map in their entry state, which turns their
// sight on, so two hostile units of the sample level in each other's sight see each other while the
// far base stays unseen.
#include "app/level/levelstart.h"
#include "app/scripts/gamescripts.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "map/level/levelcalls.h"
#include "objects/processing/objectentry.h"
#include "objects/processing/objectsight.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;
constexpr int16_t kBase = 19;

struct SightRun {
    int16_t state = 0;
    int16_t createdState = 0;
    std::vector<std::string> unitsWithoutSight;  // class-3 objects of parties 1 and 2 after 4 s
    uint8_t oneSeesTwo = 0, twoSeesOne = 0, oneSeesFarBase = 0;
};

class SampleSightTest : public test::SampleServerTest {
protected:
    SightRun run()
    {
        SightRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        r.state = g_gameState;
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        // South of the plateau, 200 apart: well inside each other's sight radius of 320.
        _OBJECT* one = createMainObject(world, 1, kHar, 1000, 1400);
        _OBJECT* two = createMainObject(world, 2, kHar, 1200, 1400);
        if (one && two && r.state == 30) {
            r.createdState = one->sState;
            for (int32_t tick = 1; tick <= 100; ++tick) {
                test::AdvanceGameFrame(40);
                RunGameScripts();
            }
            for (int32_t i = 0; i < kMainPoolSize; ++i) {
                const _OBJECT* o = world.mainObject(i);
                // Units: the shots they fire at each other (class 2) have no sight of their own.
                if (o->lUniqueId != -1 && !o->bDeleted && (o->sParty == 1 || o->sParty == 2) &&
                    o->sGroup != kBase && getTypeClass(o->sGroup) != 2 && !(o->lObjAttribs3 & kAttr3ShowsSight))
                    r.unitsWithoutSight.push_back(std::to_string(o->sObjNr) + " type " + std::to_string(o->sGroup));
            }
            r.oneSeesTwo = two->partyVisibility[1];
            r.twoSeesOne = one->partyVisibility[2];
            for (int32_t i = 0; i < kMainPoolSize; ++i) {
                const _OBJECT* o = world.mainObject(i);
                if (o->lUniqueId != -1 && o->sParty == 2 && o->sGroup == kBase)
                    r.oneSeesFarBase = o->partyVisibility[1];
            }
        }
        sample.end();
        return r;
    }
};

TEST_F(SampleSightTest, HostileUnitsInSightSeeEachOther)
{
    const SightRun r = run();
    ASSERT_EQ(r.state, 30) << "level not started";
    EXPECT_EQ(r.createdState, kStateEntering);
    EXPECT_EQ(r.unitsWithoutSight, std::vector<std::string>{});
    EXPECT_EQ(r.oneSeesTwo, 1);
    EXPECT_EQ(r.twoSeesOne, 1);
    EXPECT_EQ(r.oneSeesFarBase, 0) << "party 2's base lies far beyond party 1's sight";
}

}  // namespace
}  // namespace zq
