// Tests of the aim step, the attack checks, the target search and the target scan with its salvo
// timing, on a small world of two hostile parties.
#include "behaviour/party/party.h"
#include "objects/drawing/objectgfx.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/targetscan.h"
#include "objects/queries/targetsearch.h"
#include "objects/records/objext.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "objecttestworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kGun = 2;
constexpr int16_t kArmourHalf = 3;
constexpr int16_t kArmourNone = 4;
constexpr int16_t kTankA = 5;  // armour row 3
constexpr int16_t kTankB = 6;  // armour row 4
constexpr int16_t kArmourHuge = 7;
constexpr int16_t kTankHuge = 8;

class TargetingTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_partyRelations = CPartyRelations{};
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        fillDirectionTables();
        m_types.set(kUnit, 98, {3})
            .set(kUnit, 7, {16})
            .set(kGun, 98, {2})
            .set(kGun, 129, {100, 800})
            .set(kGun, 469, {2})
            .set(kGun, 327, {1})
            .set(kGun, 138, {1})
            .set(kGun, 128, {10, 1000, 2, 200})
            .setFloats(kArmourHalf, 146, {0.5f})
            .setFloats(kArmourNone, 146, {0.0f})
            .setFloats(kArmourHuge, 146, {1e30f})
            .set(kTankA, 98, {3})
            .set(kTankA, 144, {kArmourHalf})
            .set(kTankB, 98, {3})
            .set(kTankB, 144, {kArmourNone})
            .set(kTankHuge, 98, {3})
            .set(kTankHuge, 144, {kArmourHuge});
        m_types.load();
        world().createSectorGrids(4096, 4096);
        m_gunner = create(1, kUnit, 1000, 1000);
        m_gunner->sWeaponType = kGun;
    }
    void TearDown() override
    {
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_partyRelations = CPartyRelations{};
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t party, int16_t type, int16_t x, int16_t y)
    {
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        object->partyVisibility[1] = 1;
        return object;
    }
    _OBJECT* foe(int16_t x, int16_t y, int16_t type = kTankB) { return create(2, type, x, y); }

    TypeTable m_types;
    _OBJECT* m_gunner = nullptr;
};

TEST_F(TargetingTest, TheAimTurnsOneStepPerCallAndKeepsTheRest)
{
    m_gunner->lObjAttribs3 |= kAttr3AimAtTarget;
    m_gunner->fSpeed = 10.0f;
    m_gunner->sAimTurnPeriod = -1;
    m_gunner->sDriveTurnPeriod = 100;
    m_gunner->sAimDirection = 8;
    m_gunner->sDriveDirection = 8;
    m_gunner->sDriveDirectionWanted = 8;
    m_gunner->fAim[0] = 1000.0f;
    m_gunner->fAim[1] = 2.0f * 1300.0f;  // south of the gunner
    const int16_t south = CDirection32::vectorToDir32u(0.0f, 600.0f);
    turnAimToTarget(*m_gunner, 250);
    EXPECT_EQ(m_gunner->sAimDirection, CDirection32::turnTowards(1, 8, south, true));
    EXPECT_EQ(m_gunner->lTurnAccumulator, 50);
    EXPECT_EQ(m_gunner->sAimDirectionWanted, south);

    // Standing still the aim snaps to the body, which is to turn instead.
    m_gunner->fSpeed = 0.0f;
    turnAimToTarget(*m_gunner, 250);
    EXPECT_EQ(m_gunner->sAimDirection, 8);
    EXPECT_EQ(m_gunner->sDriveDirectionWanted, south);

    // Without bit 16 nothing turns.
    m_gunner->lObjAttribs3 &= ~kAttr3AimAtTarget;
    m_gunner->sDriveDirectionWanted = 8;
    turnAimToTarget(*m_gunner, 250);
    EXPECT_EQ(m_gunner->sDriveDirectionWanted, 8);
}

TEST_F(TargetingTest, TheRangeBandIsStrictAtBothEnds)
{
    struct Case {
        int16_t dx;
        bool inRange;
    };
    for (const Case& c : {Case{100, false}, Case{101, true}, Case{799, true}, Case{800, false}}) {
        _OBJECT* target = foe(int16_t(1000 + c.dx), 1000);
        EXPECT_EQ(isInWeaponRange(target, m_gunner), c.inRange) << c.dx;
        EXPECT_EQ(canAttack(m_gunner, target), c.inRange) << c.dx;
        target->bDeleted = 1;
    }
    // Unseen targets cannot be attacked.
    _OBJECT* hidden = foe(1300, 1000);
    hidden->partyVisibility[1] = 0;
    EXPECT_FALSE(canAttack(m_gunner, hidden));
}

TEST_F(TargetingTest, TargetScoresAddDistanceDefenceAndBonuses)
{
    _OBJECT* a = foe(1200, 1000, kTankA);
    _OBJECT* b = foe(1300, 1000, kTankB);
    _OBJECT* huge = foe(1400, 1000, kTankHuge);
    struct Case {
        const _OBJECT* candidate;
        int32_t preferredKey;
        bool linked;
        int64_t score;
    };
    const Case cases[] = {
        {a, -1, false, 4096 - 200 + 12288},
        {b, -1, false, 4096 - 300 + 8192},
        {b, b->sOpsId, false, 4096 - 300 + 8192 + 0x4000000},
        {b, -1, true, 4096 - 300 + 8192 + 0x8000000},
        {huge, -1, false, INT32_MAX},  // (1 + f) x 8192 saturates, and so does the sum
    };
    for (const Case& c : cases) {
        if (c.linked)
            setLinkedObject(m_gunner, const_cast<_OBJECT*>(c.candidate));
        else
            dropLinkedObject(m_gunner);
        EXPECT_EQ(scoreTarget(*m_gunner, *c.candidate, c.preferredKey), c.score);
    }
}

TEST_F(TargetingTest, TheSearchTakesTheBestTierUpToTenCandidates)
{
    // Twelve equal foes: one tier; the gunner's selector word picks among the first ten.
    std::vector<_OBJECT*> foes;
    for (int16_t i = 0; i < 12; ++i)
        foes.push_back(foe(int16_t(1200 + 10 * i), 1000));
    struct Case {
        int16_t selector;
        int32_t expected;  // index into foes (nearest first)
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{11, 1}, Case{9, 9}}) {
        writeRecordView<int16_t>(*m_gunner, 36, c.selector);
        EXPECT_EQ(findTarget(m_gunner, -1, nullptr, false), foes[size_t(c.expected)]) << c.selector;
    }
    // The linked target lifts its tier above the rest: it is the only candidate left.
    setLinkedObject(m_gunner, foes[7]);
    EXPECT_EQ(findTarget(m_gunner, -1, nullptr, false), foes[7]);
    // An object to avoid is never answered.
    writeRecordView<int16_t>(*m_gunner, 36, int16_t(0));
    EXPECT_EQ(findTarget(m_gunner, -1, foes[7], false), foes[0]);
    // Friends, unseen foes and foes inside the minimum range are no candidates.
    world().deleteAllObjects();
    m_gunner = create(1, kUnit, 1000, 1000);
    m_gunner->sWeaponType = kGun;
    create(1, kTankB, 1200, 1000);
    foe(1050, 1000);
    foe(1300, 1000)->partyVisibility[1] = 0;
    EXPECT_EQ(findTarget(m_gunner, -1, nullptr, false), nullptr);
}

TEST_F(TargetingTest, TheFirstScanRunsAtOnceAndEveryFourthIsFull)
{
    _OBJECT* weak = foe(1300, 1000, kTankB);
    _OBJECT* strong = foe(1200, 1000, kTankA);  // nearer and better armoured: scored higher
    m_gunner->lScanAccumulator = 200;
    EXPECT_FALSE(scanForTargets(m_gunner, 100));  // not due
    m_gunner->lScanAccumulator = -1;
    EXPECT_TRUE(scanForTargets(m_gunner, 10));    // the first scan runs at once
    EXPECT_EQ(getLinkedObject(m_gunner), strong);
    EXPECT_EQ(m_gunner->lScanCounter, 1);

    // With the weaker foe linked, scans keep it quietly; scans 4, 8 and 12 search in full and link
    // anew: the current target's bonus keeps it the best.
    std::vector<int32_t> relinked;
    for (int32_t scan = 2; scan <= 12; ++scan) {
        setLinkedObject(m_gunner, weak);
        if (scanForTargets(m_gunner, kScanPeriod)) {
            EXPECT_EQ(getLinkedObject(m_gunner), weak);
            relinked.push_back(m_gunner->lScanCounter);
        }
    }
    EXPECT_EQ(relinked, (std::vector<int32_t>{4, 8, 12}));
}

TEST_F(TargetingTest, AnUnattackableTargetIsDroppedAndTheNextScanRunsAtOnce)
{
    _OBJECT* target = foe(1300, 1000);
    setLinkedObject(m_gunner, target);
    EXPECT_TRUE(keepsLinkedTarget(m_gunner));
    m_gunner->lScanAccumulator = 0;
    target->partyVisibility[1] = 0;  // lost from sight
    EXPECT_FALSE(keepsLinkedTarget(m_gunner));
    EXPECT_EQ(getLinkedObject(m_gunner), nullptr);
    EXPECT_EQ(m_gunner->lScanAccumulator, kScanDelayAfterDrop);
    target->partyVisibility[1] = 1;
    EXPECT_TRUE(scanForTargets(m_gunner, 1));
    EXPECT_EQ(getLinkedObject(m_gunner), target);
    // A target flagged for removal is let go and the scan restarts.
    target->bDeleted = 1;
    EXPECT_FALSE(keepsLinkedTarget(m_gunner));
    EXPECT_EQ(m_gunner->lScanAccumulator, -1);
}

TEST_F(TargetingTest, AStaleOrderedTargetClearsThePreferredTargetAndStillKeysTheSearch)
{
    m_types.set(kGun, 537, {1}).set(kGun, 454, {1});
    m_types.load();
    _OBJECT* target = foe(1300, 1000);
    _OBJEXT* ext = getObjExt(m_gunner);
    ASSERT_NE(ext, nullptr);
    objExtSetPreferredTarget(ext, target);
    ext->lWord124 = 987654;  // names no object
    m_gunner->lScanAccumulator = -1;
    EXPECT_FALSE(scanForTargets(m_gunner, 10));
    EXPECT_EQ(ext->lWord124, -1);
    EXPECT_FALSE(ext->preferredTarget.isSet());
    // The search ran with the stale key: the foe in range was not linked.
    EXPECT_EQ(getLinkedObject(m_gunner), nullptr);
    // The next full search has no ordered target: key 2147483647 finds nothing either.
    EXPECT_FALSE(scanForTargets(m_gunner, kScanPeriod));
}

TEST_F(TargetingTest, ATwoShotSalvoFiresAtTheLoadAnd200msLater)
{
    _OBJECT* target = foe(1300, 1000);
    setLinkedObject(m_gunner, target);
    m_gunner->lObjAttribs3 |= kAttr3AimAtTarget;
    m_gunner->lObjAttribs4 |= kAttr4WeaponReady;
    m_gunner->fAim[0] = 1300.0f;
    m_gunner->fAim[1] = 2000.0f;
    m_gunner->sAimDirection = CDirection32::vectorToDir32u(300.0f, 0.0f);
    std::vector<int32_t> shots;
    for (int32_t t = 50; t <= 2500; t += 50) {
        reloadWeaponStep(m_gunner, 50);
        if (fireAtTargetStep(m_gunner, target, 50)) {
            shots.push_back(t);
            EXPECT_EQ(rememberedTarget(m_gunner), target);
        }
    }
    EXPECT_EQ(shots, (std::vector<int32_t>{1000, 1200, 2000, 2200}));
    // Aimed elsewhere nothing leaves.
    m_gunner->sAimDirection = int16_t((m_gunner->sAimDirection + 4) % 32);
    m_gunner->lObjAttribs2 |= kAttr2WeaponLoaded;
    EXPECT_FALSE(fireAtTargetStep(m_gunner, target, 50));
}

// A target type with two gfx points off its centre, left and right of it and 5 units up.
const MeshVertex kFoePoints[] = {{-200, 0, 50}, {200, 0, 50}};

TypePoints foePoints(int16_t type, TypePointSet set)
{
    return type == kTankB && set == TypePointSet::Gfx ? TypePoints{kFoePoints, 2} : TypePoints{};
}

TEST_F(TargetingTest, TheShotSolutionAimsAtTheNearestGfxPointAsTheTargetFacesWhereTheHitTestLooks)
{
    setTypePointLookup(&foePoints);
    _OBJECT* target = foe(1000, 1300);  // south of the gunner; the gun's shots hit at once
    target->sAimTurnPeriod = -1;  // its points turn with its body
    for (const int16_t facing : {0, 8, 16, 24}) {
        SCOPED_TRACE(facing);
        target->sDriveDirection = facing;
        ASSERT_TRUE(solveShot(*m_gunner, *target));
        // Each point as the hit test places it; the aim takes the one nearest the gunner.
        const GfxAimPoint a = gfxAimPoint(0, *target);
        const GfxAimPoint b = gfxAimPoint(1, *target);
        const auto away = [&](const GfxAimPoint& p) { return std::hypot(p.x - 1000.0f, p.y2 - 2000.0f); };
        const GfxAimPoint nearest = away(a) <= away(b) ? a : b;
        EXPECT_FLOAT_EQ(m_gunner->fAim[0], nearest.x);
        EXPECT_FLOAT_EQ(m_gunner->fAim[1], nearest.y2);
        EXPECT_FLOAT_EQ(m_gunner->fAim[2], float(target->sHeight) - 1.0f + 5.0f);
    }
    // Turned a quarter, the points lie north and south of the target: the aim is on the near one,
    // 20 units short of the target's centre, not beside it where the unturned point would be.
    target->sDriveDirection = 8;
    ASSERT_TRUE(solveShot(*m_gunner, *target));
    EXPECT_NEAR(m_gunner->fAim[0], 1000.0f, 0.01f);
    EXPECT_LT(m_gunner->fAim[1], 2.0f * 1300.0f);
    setTypePointLookup(nullptr);
}

}  // namespace
