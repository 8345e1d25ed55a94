// Tests of the probe objects: creation, the threat their registered units bring, the damage a type
// would receive there, the attack evaluation, the flying and suicide figures and the battle estimate.
#include "behaviour/combat/battleestimate.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/probeobjects.h"
#include "map/level/levelcalls.h"
#include "movement/simbattle.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/targetsearch.h"
#include "objects/world/objectptrs.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kProbeType = 13;
constexpr int16_t kGun = 40;       // 10 per second, range 500, always accepted
constexpr int16_t kArmour = 41;
constexpr int16_t kFlyer = 321;    // flies in every mode
constexpr int16_t kBigGun = 42;    // 30 per second
constexpr int16_t kTinyGun = 43;   // 0.001 per second
constexpr int16_t kTinyGun2 = 44;  // 0.002 per second

// The hook is a plain function pointer and cannot carry state, so the text has to land in a
// global. Each call appends, hence SetUp empties it, and a test that wants the text of one call
// alone clears it again first.
std::string g_log;
void collectLog(const char* text)
{
    g_log += text;
}

// The map size and the log hook are global, so TearDown puts both back and other tests do not
// inherit them. The type table stays a member because tests add columns to it and load it again;
// the columns set in SetUp remain in force then.
class ProbeTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        savedMap = g_mapPixelSize;
        g_mapPixelSize = {4096, 4096};
        // Column 128 pairs a damage figure with a time in milliseconds: kGun's 10 in 1000 is 10
        // per second, kTinyGun's 1 in 1,000,000 is 0.001. Columns 145 to 147 are the armour
        // factors called f0, f1 and f2 further down, and a unit type names its armour row in
        // column 144.
        table.set(kProbeType, 98, {5})
            .set(kGun, 98, {2})
            .set(kGun, 128, {10, 1000, 1})
            .set(kGun, 129, {0, 500})
            .set(kGun, 327, {1})
            .set(kBigGun, 98, {2})
            .set(kBigGun, 128, {30, 1000, 1})
            .set(kBigGun, 129, {0, 500})
            .set(kTinyGun, 98, {2})
            .set(kTinyGun, 128, {1, 1000000, 1})
            .set(kTinyGun2, 98, {2})
            .set(kTinyGun2, 128, {2, 1000000, 1})
            .set(kTank, 144, {kArmour})
            .set(kSoldier, 144, {kArmour})
            .setFloat(kArmour, 145, 1.0f)
            .setFloat(kArmour, 146, 0.5f)
            .setFloat(kArmour, 147, 0.25f)
            .set(kFlyer, 98, {3})
            .set(kFlyer, 3, {kGun})
            .set(kFlyer, 144, {kArmour});
        table.load();
        g_log.clear();
        setLogOutputHook(&collectLog);
    }
    void TearDown() override
    {
        // The hook goes first, so nothing the base teardown logs ends up in g_log.
        setLogOutputHook(nullptr);
        g_mapPixelSize = savedMap;
        GroupWorldTest::TearDown();
    }
    _OBJECT* probe(int16_t party = 1, int32_t x = 1000, int32_t y = 1000)
    {
        return do_probe_create(x, y, kProbeType, party, 0);
    }
    // The weapon is written straight into the record, so one unit type serves for all the guns.
    // The default spot lies 100 pixels from the default probe, well inside kGun's range of 500.
    _OBJECT* armed(int16_t weapon, int16_t party = 2, int16_t x = 1100, int16_t y = 1000)
    {
        _OBJECT* unit = create(kTank, party, x, y);
        unit->sWeaponType = weapon;
        return unit;
    }
    float threat(const _OBJECT* p, bool air, ThreatVariant variant, int32_t kind)
    {
        return probeThreat(*p, threatIndex(air, variant, kind));
    }
    // Adds up the whole threat array, the two kind sums included. As no threat in these tests is
    // negative, a total equal to the buckets checked one by one proves that no other bucket was
    // touched.
    float total(const _OBJECT* p)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < kThreatValues; ++i)
            sum += probeThreat(*p, i);
        return sum;
    }

    TypeTable table;
    MapPixelSize savedMap;
};

TEST_F(ProbeTest, AProbeStandsOnlyInTheProbeGridUnarmedUnselectableAndUndamageable)
{
    _OBJECT* p = do_probe_create(1000, 1200, kProbeType, 3, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->lObjAttribs4 & kAttr4Probe);
    EXPECT_TRUE(isThreatProbe(p));
    EXPECT_NE(p->sFilingX[kGridProbe], kNotFiled);
    EXPECT_FALSE(p->lObjAttribs3 & (kAttr3InPartyGrid | kAttr3InOpsIdGrid));
    // Bit 19 decides whether a unit can be attacked. The tests of do_probe_calcValue set it by
    // hand on valid targets and clear it on the one that must be passed over.
    EXPECT_FALSE(p->lObjAttribs2 & (1u << 19)) << "cannot be damaged";
    EXPECT_FALSE(p->lObjAttribs2 & (1u << 31));
    EXPECT_EQ(p->sWeaponType, 0);
    EXPECT_EQ(p->sOperatingMode, 1);
    EXPECT_EQ(total(p), 0.0f);
    EXPECT_FALSE(world().noGrid) << "the no-grid switch is put back";

    // The list is borrowed from a pool: it is locked and emptied before the search fills it, then
    // cleared and released, or the entry would stay taken.
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(list);
    EXPECT_TRUE(collectPbObjectsInRadius(list, 1000, 1200, 50, 3));
    EXPECT_EQ(list->lObjectCnt, 1);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
}

// Valid coordinates run from 0 to 4095 on the map size set in SetUp. Each case puts one coordinate
// just outside and keeps the other valid, so both ends of both axes are tried apart, and the last
// pixel, 4095, must still work.
TEST_F(ProbeTest, AProbeOffTheMapIsRefused)
{
    const struct {
        int32_t x, y;
    } cases[] = {{-1, 10}, {10, -1}, {4096, 10}, {10, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(do_probe_create(c.x, c.y, kProbeType, 1, 0), nullptr) << c.x << "," << c.y;
    EXPECT_NE(do_probe_create(4095, 4095, kProbeType, 1, 0), nullptr);
}

TEST_F(ProbeTest, ABothWaysKind3WeaponAddsThreeTimesItsFigureToTheGroundAndAirBuckets)
{
    // kGun's 10 per second times 3 gives 30, entered once for ground and once for air because
    // column 469 is 2. The second values of columns 473 and 478 reach the two sums unscaled, as 4
    // and 6, which makes 30 + 30 + 4 + 6 = 70.
    table.set(kGun, 469, {2}).set(kGun, 138, {3}).set(kGun, 473, {0, 4}).set(kGun, 478, {0, 6}).load();
    _OBJECT* p = probe();
    do_probe_addThreat(p, armed(kGun));
    EXPECT_FLOAT_EQ(threat(p, false, ThreatVariant::Plain, 3), 30.0f);
    EXPECT_FLOAT_EQ(threat(p, true, ThreatVariant::Plain, 3), 30.0f);
    EXPECT_FLOAT_EQ(probeThreat(*p, kThreatKind3Sum), 4.0f);
    EXPECT_FLOAT_EQ(probeThreat(*p, kThreatKind2Sum), 6.0f);
    EXPECT_FLOAT_EQ(total(p), 70.0f) << "nothing else";
}

// Column 469 picks the side: 0 is ground, 1 air, 2 both, and the 5 matches none. Column 474
// outranks 470 when both are set, as the fourth case shows. Kind 7 has no bucket and adds nothing.
TEST_F(ProbeTest, TheWeaponsColumnsChooseTheGroupsItsThreatGoesTo)
{
    const struct {
        int32_t engages, c470, c474, kind;
        bool ground, air;
        ThreatVariant variant;
        // Threat expected in each bucket that applies: 10 per second times 1 for kind 0, times 2
        // for kind 1 and times 1.5 for kind 2.
        float figure;
    } cases[] = {
        {0, 0, 0, 0, true, false, ThreatVariant::Plain, 10.0f},
        {1, 0, 0, 1, false, true, ThreatVariant::Plain, 20.0f},
        {2, 1, 0, 2, true, true, ThreatVariant::Col470, 15.0f},
        {0, 1, 1, 0, true, false, ThreatVariant::Col474, 10.0f},
        {5, 0, 0, 0, false, false, ThreatVariant::Plain, 0.0f},
        {0, 0, 0, 7, false, false, ThreatVariant::Plain, 0.0f},
    };
    for (const auto& c : cases) {
        // All four columns are written in each pass because the table keeps the values of the pass
        // before. The probe is made anew as well, since threat accumulates on it.
        table.set(kGun, 469, {c.engages}).set(kGun, 470, {c.c470}).set(kGun, 474, {c.c474}).set(kGun, 138, {c.kind});
        table.load();
        _OBJECT* p = probe();
        do_probe_addThreat(p, armed(kGun));
        // Kind 7 has no bucket to ask for, so the one of kind 0 is read instead. That case expects
        // 0 there anyway, as its ground and air are both false.
        const int32_t kind = c.kind > 3 ? 0 : c.kind;
        EXPECT_FLOAT_EQ(threat(p, false, c.variant, kind), c.ground ? c.figure : 0.0f) << c.engages << c.kind;
        EXPECT_FLOAT_EQ(threat(p, true, c.variant, kind), c.air ? c.figure : 0.0f) << c.engages << c.kind;
        // The two bools count as 0 or 1, so a weapon for both sides must give twice its figure: 2
        // x 15 = 30 in the third case.
        EXPECT_FLOAT_EQ(total(p), (c.ground + c.air) * c.figure) << c.engages << c.kind;
    }
}

// The probe notes a registered unit in its vector 0, and a unit already there adds nothing more. A
// second unit with the same weapon does count, so the total goes 10, still 10, then 20.
TEST_F(ProbeTest, AUnitRegistersOnceAndTheRoutePlannersProbesTakeNoThreat)
{
    _OBJECT* p = probe();
    _OBJECT* unit = armed(kGun);
    do_probe_addThreat(p, unit);
    do_probe_addThreat(p, unit);
    EXPECT_FLOAT_EQ(total(p), 10.0f);
    EXPECT_EQ(do_obj_getColCount(p, 0), 1);
    do_probe_addThreat(p, armed(kGun, 2, 1200, 1000));
    EXPECT_FLOAT_EQ(total(p), 20.0f);

    // A route-planning probe carries the same attribute bit but is not in the probe grid.
    _OBJECT* planner = create(kTank, 1, 900, 900);
    planner->lObjAttribs4 |= kAttr4Probe;
    // Comparing the whole record with a copy catches a write to any field, not just to the threat
    // values. The attribute bit alone must not make a unit count as a threat probe.
    const _OBJECT before = *planner;
    do_probe_addThreat(planner, unit);
    EXPECT_EQ(std::memcmp(&before, planner, sizeof before), 0);
    EXPECT_EQ(do_obj_getColCount(planner, 0), 0);
}

TEST_F(ProbeTest, TheProbeGridSearchOfAnArmedEnemyRegistersItsThreat)
{
    g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
    _OBJECT* p = probe(1);
    p->partyVisibility[2] = 1;
    _OBJECT* enemy = armed(kGun, 2, 1200, 1000);
    // The friendly unit stands exactly where the enemy does, so only its party keeps it out; the
    // far one is hostile but 800 pixels away against a range of 500. One entry and a total of 10
    // show that the enemy alone was registered, by findTarget itself.
    _OBJECT* friendly = armed(kGun, 1, 1200, 1000);
    _OBJECT* far = armed(kGun, 2, 1800, 1000);
    EXPECT_EQ(findTarget(enemy, -1, nullptr, true), nullptr) << "a probe is never the target";
    findTarget(friendly, -1, nullptr, true);
    findTarget(far, -1, nullptr, true);
    EXPECT_EQ(do_obj_getColCount(p, 0), 1);
    EXPECT_TRUE(do_col_contains(p, 0, enemy));
    EXPECT_FLOAT_EQ(total(p), 10.0f);
}

TEST_F(ProbeTest, TheDamageReceivedWeighsTheGroupsByTheArmourAndTheTypesFlags)
{
    // Ground buckets: plain (1, 2, 4), column 470 (8, 16, 32), column 474 (64, 128, 256); the air
    // groups the same times 10. Defences f0 = 1, f1 = 0.5, f2 = 0.25.
    _OBJECT* p = probe();
    for (int32_t v = 0; v < 3; ++v) {
        for (int32_t k = 0; k < 3; ++k) {
            // Powers of two give each bucket its own weight, so a bucket that is left out, counted
            // twice or put in the wrong group changes the sum. The index is variant times 3 plus
            // kind, with the air half starting at 9.
            const float value = float(1 << (v * 3 + k));
            setProbeThreat(*p, v * 3 + k, value);
            setProbeThreat(*p, 9 + v * 3 + k, 10.0f * value);
        }
    }
    // The second bucket of a group is weighed by f2 and the third by f1, not in column order. That
    // gives plain 1 + 0.5 + 2 = 3.5, column 470 8 + 4 + 16 = 28 and column 474 64 + 32 + 128 =
    // 224.
    const auto sum = [](float a, float b, float c) { return a * 1.0f + b * 0.25f + c * 0.5f; };
    const float plain = sum(1, 2, 4), c470 = sum(8, 16, 32), c474 = sum(64, 128, 256);
    const struct {
        int32_t col467, col468, scale;
        bool flying;
        // In order these are 255.5, 2555, 287.5, 3115 and 31.5. With 467 set, a scale of 0 leaves
        // the column-470 group whole. With 467 at 0, a scale of 3 turns only 32 x 0.5 = 16 into 48
        // on the ground, while in the air it turns the whole 28 into 84.
        float expected;
    } cases[] = {
        // Passes the armour test (468 = 0) with 467 set: every group counts fully.
        {1, 0, 0, false, c474 + c470 + plain},
        {1, 0, 0, true, 10.0f * (c474 + c470 + plain)},
        // 467 = 0: the armour test passes; the column-470 kind-1 product alone is scaled on the ground.
        {0, 0, 3, false, c474 + (8 * 1.0f + 16 * 0.25f + 32 * 0.5f * 3) + plain},
        {0, 0, 3, true, 10.0f * (c474 + c470 * 3 + plain)},
        // 467 set and 468 = 1: the armour test fails, the column-474 group is left out.
        {1, 1, 0, false, c470 + plain},
    };
    for (const auto& c : cases) {
        table.set(kTank, 467, {c.col467}).set(kTank, 468, {c.col468}).set(kSettingsRow, 477, {c.scale}).load();
        EXPECT_FLOAT_EQ(do_probe_getDamageReceived(p, kTank, c.flying), c.expected)
            << c.col467 << c.col468 << c.flying;
    }
    // Without the settings row the scale is 0.
    EXPECT_FLOAT_EQ(do_probe_getDamageReceived(nullptr, kTank, false), 0.0f);
}

TEST_F(ProbeTest, TheBestTargetIsTheFirstOfEqualRatingsAndTheValueFollowsTheFigures)
{
    _OBJECT* p = probe(1, 1000, 1000);
    setProbeThreat(*p, 0, 50.0f);  // ground plain kind 0: flyers are not hurt by it
    setProbeThreat(*p, 9, 4.0f);   // air plain kind 0: 4 x f0 (1.0)
    _OBJECT* self = create(kFlyer, 1, 1000, 1600);
    _OBJECT* first = create(kTank, 2, 1100, 1000);
    _OBJECT* second = create(kTank, 2, 1000, 1100);
    // Both targets are visible to party 1, can be damaged and stand 100 pixels from the probe, so
    // they rate the same and only their place in the list decides.
    for (_OBJECT* t : {first, second}) {
        t->partyVisibility[1] = 1;
        t->lObjAttribs2 |= 1u << 19;
    }
    // The null entry in front must be skipped without ending the search.
    _OBJECT* const targets[] = {nullptr, first, second};
    // K = 10 x f0 = 10; L = 4; s = 20000 (speed 0); the line is clear without a grid.
    const ProbeValue v = do_probe_calcValue(self, p, 0, 0.0f, targets, 0.001f, 0, 0, false);
    // Gain 10, loss 4, travel 20000 x 0.001 = 20, then 1000 + 200 that come only with a target and
    // 500 for the clear line: 1686.
    EXPECT_EQ(v, (ProbeValue{int32_t(10.0f - 4.0f - 20.0f + 1000 + 200 + 500), kTank, first->sOpsId}));

    // With a speed the travel time is the distance from the pushed squad point over it.
    const ProbeValue moving = do_probe_calcValue(self, p, 0, 10.0f, targets, 1.0f, 0, 200, false);
    // The squad stands 600 pixels from the probe. Pushed 200 towards it, 400 are left, which take
    // 40 seconds at speed 10; times the factor 1.0 that costs 40, so the value is 1666.
    EXPECT_EQ(moving.value, int32_t(10.0f - 4.0f - 40.0f + 1000 + 200 + 500));
}

TEST_F(ProbeTest, WithoutAnAttackableTargetTheValueIsTheLossTheTravelAndTheClearLine)
{
    _OBJECT* p = probe(1, 1000, 1000);
    setProbeThreat(*p, 9, 4.0f);
    _OBJECT* self = create(kFlyer, 1, 1000, 1600);
    // Each of the two units fails on one point: this one is visible and damageable but about 2,800
    // pixels off, the other is near but has bit 19 cleared. The answer then names type 0 and key
    // -1, with -4 - 200 + 500 = 296.
    _OBJECT* far = create(kTank, 2, 3000, 3000);
    far->partyVisibility[1] = 1;
    far->lObjAttribs2 |= 1u << 19;
    _OBJECT* undamageable = create(kTank, 2, 1100, 1000);
    undamageable->partyVisibility[1] = 1;
    undamageable->lObjAttribs2 &= ~(1u << 19);
    _OBJECT* const targets[] = {far, undamageable};
    EXPECT_EQ(do_probe_calcValue(self, p, 0, 0.0f, targets, 0.01f, 0, 0, true),
              (ProbeValue{int32_t(-4.0f - 200.0f + 500), 0, -1}));
    // With the last argument true the call logs its figures: loss 4.00, gain 0.00, 20000.00
    // seconds and the result 296.00.
    EXPECT_NE(g_log.find("addOtao 0x8005 1000 1000 \\r4.00;\\g0.00;secs:20000.00;\\b=296.00"), std::string::npos)
        << g_log;
}

TEST_F(ProbeTest, AGroundTypeWithoutAPathIsUnreachableAFlyerSkipsTheCheck)
{
    _OBJECT* p = probe(1, 1000, 1000);
    _OBJECT* walker = create(kTank, 1, 1000, 1600);
    g_log.clear();
    // An unreachable place is answered by -10000 with -1 for type and key. The function returns
    // before it writes its log text, although the last argument asks for it.
    EXPECT_EQ(do_probe_calcValue(walker, p, 0, 0.0f, {}, 0.0f, 0, 0, true), (ProbeValue{-10000, -1, -1}));
    EXPECT_EQ(g_log.find("addOtao"), std::string::npos) << "no debug text";
    _OBJECT* flyer = create(kFlyer, 1, 1000, 1600);
    // Without threat, target or travel factor, the 500 for the clear line is all that remains.
    EXPECT_EQ(do_probe_calcValue(flyer, p, 0, 0.0f, {}, 0.0f, 0, 0, false).value, 500);
    EXPECT_EQ(do_probe_calcValue(nullptr, p, 0, 0.0f, {}, 0.0f, 0, 0, false), ProbeValue{});
}

TEST_F(ProbeTest, AValueThatIsNoNumberBecomesZeroAndHugeOnesSaturate)
{
    _OBJECT* p = probe(1, 1000, 1000);
    _OBJECT* flyer = create(kFlyer, 1, 1000, 1600);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The factor multiplies the 20000 seconds, so a NaN or an infinity reaches the final sum, and
    // converting such a float to int32_t is undefined in C++. Travel is subtracted, which is why
    // plus infinity ends at the lowest value and minus infinity at the highest.
    EXPECT_EQ(do_probe_calcValue(flyer, p, 0, 0.0f, {}, nan, 0, 0, false).value, 0);
    EXPECT_EQ(do_probe_calcValue(flyer, p, 0, 0.0f, {}, inf, 0, 0, false).value, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(do_probe_calcValue(flyer, p, 0, 0.0f, {}, -inf, 0, 0, false).value, std::numeric_limits<int32_t>::max());
}

// Runs without the fixture and loads no type table. Types 709 and 715 depend on the mode: they fly
// in mode 1 but not in mode 0.
TEST(TypeFigures, FlyingTypesByMode)
{
    const struct {
        int32_t type, mode;
        bool flying;
    } cases[] = {{321, 0, true}, {350, 1, true}, {352, 0, true}, {472, 0, true}, {579, 2, true},
                 {709, 0, false}, {709, 1, true}, {715, 0, false}, {715, 1, true}, {5, 0, false}, {5, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(do_type_isFlying(c.type, c.mode), c.flying) << c.type << " " << c.mode;
}

// Types 348 and 714 multiply column 346 by the member count: 7 x 3 = 21 and 5 x 2 = 10. Type 848
// ignores the count: its 400 over the divisor 4 from row 850 is 100 even for 9 members. In mode 0
// the same squad of type 348 gets 0.
TEST_F(ProbeTest, TheSuicideFigureOfASquad)
{
    table.set(348, 346, {7}).set(714, 346, {5}).set(848, 1, {400}).set(848, 98, {0}).setFloats(850, 128, {1.0f, 4.0f});
    table.load();
    const struct {
        int32_t mode, type, members;
        float figure;
    } cases[] = {{1, 348, 3, 21.0f}, {0, 348, 3, 0.0f}, {1, 714, 2, 10.0f}, {1, 472, 4, 0.0f},
                 {1, 848, 9, 100.0f}, {1, 5, 3, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(do_type_getSquadSuicideDps(c.mode, c.type, c.members), c.figure) << c.type;

    // A divisor of 0 gives no figure instead of a division by it; so does a database of 850 rows.
    table.setFloats(850, 128, {1.0f, 0.0f}).load();
    EXPECT_FLOAT_EQ(do_type_getSquadSuicideDps(1, 848, 1), 0.0f);
    // The highest row set is 849, so row 850, which holds the divisor, does not exist and the
    // lookup has to give up.
    TypeTable().set(848, 1, {400}).set(849, 1, {1}).load();
    EXPECT_FLOAT_EQ(do_type_getSquadSuicideDps(1, 848, 1), 0.0f);
}

// The answer is given from the first squad's side. On 900 energy the gun with 30 per second needs
// 30 seconds and the one with 10 needs 90, so swapping the arguments turns true into false.
TEST_F(ProbeTest, TheBattleEstimate)
{
    _OBJECT* ours = armed(kBigGun, 1, 500, 500);
    _OBJECT* theirs = armed(kGun, 2, 700, 500);
    ours->sEnergy = theirs->sEnergy = 900;
    EXPECT_TRUE(do_squad_estimateBattle(ours, theirs));
    EXPECT_FALSE(do_squad_estimateBattle(theirs, ours));
    // Nobody can harm anybody: stuck, and the tie counts as won.
    ours->sWeaponType = 0;
    theirs->sWeaponType = 0;
    EXPECT_TRUE(do_squad_estimateBattle(ours, theirs));
    // A missing opponent is answered with false, unlike the tie above.
    EXPECT_FALSE(do_squad_estimateBattle(ours, nullptr));
}

// At 0.002 per second 900 energy last 450,000 seconds, at 0.001 twice as long, so only the share
// lost so far can decide. Ours has lost half as much as theirs.
TEST_F(ProbeTest, ABattleThatWouldLastForeverEndsAfterAThousandStepsOnItsLossShares)
{
    // 0.002 against 0.001 per second on 900 energy each: neither side falls within 1,000 steps.
    _OBJECT* ours = armed(kTinyGun2, 1, 500, 500);
    _OBJECT* theirs = armed(kTinyGun, 2, 700, 500);
    ours->sEnergy = theirs->sEnergy = 900;
    EXPECT_TRUE(do_squad_estimateBattle(ours, theirs));
    EXPECT_FALSE(do_squad_estimateBattle(theirs, ours));
}

TEST_F(ProbeTest, TheBattleSimulationWeighsAirAndGround)
{
    _simBattle battle;
    auto* ground = new _sbsquad();
    ground->unitCount = 2;
    ground->strength = 100.0f;
    ground->type = kTank;
    ground->weaponA = kGun;  // column 469 = 0: ground only
    auto* air = new _sbsquad();
    air->unitCount = 1;
    air->strength = 100.0f;
    air->type = kTank;
    air->weaponA = kGun;
    // Apart from size and side, these flags are the only difference from the ground squad, and
    // they put this squad out of reach of a gun that takes ground targets only.
    air->weaponAFlag = 1;
    air->chosenWeaponFlag = 1;
    air->side = 1;
    battle.addChild(ground);
    battle.addChild(air);
    battle.start();
    EXPECT_FALSE(battle.isStuck()) << "the first call after start";
    // 10 per second over 5,000 ms takes 50 of the ground squad's 100 strength, the 0.5 expected
    // below. The ground squad finds no target, so the other share stays 0.
    battle.process(5000);
    EXPECT_FALSE(battle.isStuck()) << "the flyer still hits the ground squad";
    EXPECT_EQ(ground->target, nullptr);
    EXPECT_EQ(air->target, ground);
    EXPECT_FLOAT_EQ(battle.getResult(1), 0.5f);
    EXPECT_FLOAT_EQ(battle.getResult(2), 0.0f);
    // Once the flyer has no gun, neither side can hit the other, and the battle counts as stuck
    // after the next step.
    air->weaponA = 0;
    battle.process(5000);
    EXPECT_TRUE(battle.isStuck());
}

}  // namespace
