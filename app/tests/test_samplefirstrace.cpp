// The first race's handlers on the sample level, run as the dedicated server runs it: a build bot
// works on the site of its order, a second each adding its points to the site; the extractor a
// station places when built harvests the green field until it is full, the field's energy falling
// by what it carries (or delivered) less its regrowth; the site is under construction from its
// entry and the build bot's work finishes it; two runs end alike.
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/placed/opsobjects.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicks = 1500;  // a minute of game time
constexpr int16_t kTypeExtractor = 3;
constexpr int16_t kTypeBarrack = 16;
constexpr int32_t kEventBuilt = 307;

struct FirstRaceRun {
    bool siteMade = false;
    bool siteUnderConstruction = false;  // seen in state 41
    bool siteFinished = false;           // seen in state 2 afterwards
    int32_t siteWork = 0;  // build points the site received
    int32_t placedExtractors = 0;  // party 1's extractors from the level
    int32_t extractors = 0;        // the ones the base's event added
    int32_t fieldBefore = 0;
    int32_t fieldAfter = 0;
    float stockBefore = 0.0f;
    float stockAfter = 0.0f;
    int32_t carried = 0;
    uint64_t hash = 0;
};

class SampleFirstRaceTest : public test::SampleServerTest {
protected:
    FirstRaceRun run()
    {
        FirstRaceRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        test::AdvanceGameFrame(kTick);
        // The level places its stations complete, each with its extractor; a station set into the
        // grid complete makes one more with the event of that.
        const auto extractorsOfParty1 = [&] {
            std::vector<_OBJECT*> found;
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (!o->bDeleted && o->sGroup == kTypeExtractor && o->sParty == 1)
                    found.push_back(o);
                return 0;
            });
            return found;
        };
        const size_t placed = extractorsOfParty1().size();
        if (_OBJECT* base = findObjectByOpsId(1))
            do_event_fire(base, kEventBuilt, false);
        const std::vector<_OBJECT*> extractors = extractorsOfParty1();
        r.placedExtractors = int32_t(placed);
        r.extractors = int32_t(extractors.size() - placed);
        _OBJECT* builder = findObjectByOpsId(2);
        _OBJECT* field = findObjectByOpsId(21);
        const std::string name = complexNameOfType(kTypeBarrack);
        _OBJECT* site = nullptr;
        for (int32_t y = 640; y <= 1280 && !site && builder; y += 128) {
            for (int32_t x = 512; x <= 896 && !site; x += 128) {
                if (CGroupCmdUtils::complexFits(kTypeBarrack, name.c_str(), "01", x, y))
                    site = CGroupCmdUtils::addBuildBuilding(builder, 0, kTypeBarrack, x, y, true);
            }
        }
        r.siteMade = site != nullptr;
        _REFOBJ siteRef{};
        setRefFromObject(siteRef, site);
        if (field && !extractors.empty())
            CGroupCmdUtils::addHarvest(extractors.front(), field, 0);
        r.fieldBefore = field ? field->sEnergy : 0;
        const CResNetwork* home = resNetworks().mainOfParty(1);
        r.stockBefore = home ? home->stock.fGreen : 0.0f;
        for (int32_t tick = 0; tick < kTicks; ++tick) {
            test::AdvanceGameFrame(kTick);
            if (const _OBJECT* s = getRefObjectLive(siteRef)) {
                r.siteWork = std::max<int32_t>(r.siteWork, s->lBuildPointsReceived);
                r.siteUnderConstruction = r.siteUnderConstruction || s->sState == kStateActiveAgain;
                r.siteFinished = r.siteFinished || (r.siteUnderConstruction && s->sState == kStateActiveUnit);
            }
        }
        r.fieldAfter = field ? field->sEnergy : 0;
        home = resNetworks().mainOfParty(1);
        r.stockAfter = home ? home->stock.fGreen : 0.0f;
        if (!extractors.empty())
            r.carried = extractorLoad(*extractors.front(), 3);
        r.hash = worldHash(world);
        sample.end();
        return r;
    }
};

TEST_F(SampleFirstRaceTest, ABuildBotWorksOnItsSiteAndAnExtractorHarvestsTheField)
{
    const FirstRaceRun first = run();
    EXPECT_EQ(first.placedExtractors, 1) << "the level places party 1's extractor";
    EXPECT_EQ(first.extractors, 1) << "the base placed its extractor";
    EXPECT_TRUE(first.siteMade);
    EXPECT_GE(first.siteWork, 10000) << "the build bot works on its site, a second of build time each second";
    EXPECT_TRUE(first.siteUnderConstruction) << "a site enters the building grid under construction";
    EXPECT_TRUE(first.siteFinished) << "the build bot's work finishes the barrack";
    EXPECT_LT(first.fieldAfter, first.fieldBefore) << "the field's energy falls";
    EXPECT_TRUE(first.carried == 100 || first.stockAfter > first.stockBefore) << "full, or delivered";
    // The field regrows meanwhile, so it falls by less than what was taken.
    EXPECT_GE(first.stockAfter - first.stockBefore + float(first.carried), float(first.fieldBefore - first.fieldAfter))
        << "what left the field is carried or delivered";
    const FirstRaceRun second = run();
    EXPECT_EQ(first.hash, second.hash);
}

}  // namespace
