// Tests of an object's looks: the sprite-effect state kept in the record, the gfx points of its
// type turned about the pivot, and the smoke of damaged objects.
#include "objecttestworld.h"

#include "objects/drawing/objectgfx.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqgen_lib/time/gametime.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kType = 1;
constexpr int16_t kTypeWithoutPoints = 2;
constexpr int16_t kColClass = 98;

// Type 1: pivot (10, 0, 0); base points (20, 0, 0) and (0, 40, 10); one alternate point; two smoke
// points.
const MeshVertex kPivot[] = {{10, 0, 0}};
const MeshVertex kBase[] = {{20, 0, 0}, {0, 40, 10}};
const MeshVertex kAlternate[] = {{30, 0, 0}};
const MeshVertex kSmoke[] = {{0, 0, 0}, {20, 0, 0}};

TypePoints lookup(int16_t type, TypePointSet set)
{
    if (type != kType)
        return {};
    switch (set) {
    case TypePointSet::Pivot:
        return {kPivot, 1};
    case TypePointSet::Gfx:
        return {kBase, 2};
    case TypePointSet::GfxAlternate:
        return {kAlternate, 1};
    case TypePointSet::Smoke:
        return {kSmoke, 2};
    default:
        return {};
    }
}

struct Smoke {
    int x = 0;
    int y = 0;
    unsigned param = 0;
};

class ObjectGfxTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        TypeTable().set(kType, kColClass, {1}).set(kTypeWithoutPoints, kColClass, {1}).load();
        std::memset(static_cast<void*>(&m_object), 0, sizeof m_object);
        m_object.sGroup = kType;
        m_object.fSubX = 100.0f;
        m_object.fSubY = 200.0f;
        m_object.sAnchorX = 4;
        m_object.sAnchorY = -8;
        setTypePointLookup(&lookup);
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
        setGameTime(0);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        setTypePointLookup(nullptr);
        ObjectWorldTest::TearDown();
    }

    // The smoke puffs logged since the last call.
    std::vector<Smoke> puffs()
    {
        std::vector<Smoke> made;
        for (const std::string& line : CapturedLog::calls()) {
            unsigned code = 0;
            Smoke s;
            if (std::sscanf(line.c_str(), "addOtao 0x%X %d %d %u", &code, &s.x, &s.y, &s.param) == 4 &&
                code == kOtaoSmoke)
                made.push_back(s);
        }
        CapturedLog::clear();
        return made;
    }

    // Lets ms of game time pass and emits.
    std::vector<Smoke> emitAfter(int32_t ms, int16_t direction = 0)
    {
        advanceGameTime(ms);
        emitObjectEffects(&m_object, direction);
        return puffs();
    }

    _OBJECT m_object;
};

TEST_F(ObjectGfxTest, TheSpriteEffectLivesInTheRecordAndStepsByTheFrameTime)
{
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_FADEIN | OGFX_HIGHLIGHT);
    storeObjectGfxEffect(m_object, effect);
    stepObjectGfxEffect(m_object, 70);
    const ObjectGfxEffect stepped = objectGfxEffect(m_object);
    EXPECT_EQ(stepped.words[2], 10u) << "fade-in: one level per 7 ms";
    EXPECT_EQ(stepped.flags, uint32_t(OGFX_FADEIN | OGFX_HIGHLIGHT));
    stepObjectGfxEffect(m_object, 30);
    EXPECT_EQ(objectGfxEffect(m_object).flags, uint32_t(OGFX_FADEIN)) << "the highlight ends after 100 ms";

    // The hit flash starts at the object's own phase: its position y.
    ObjectGfxEffect read = objectGfxEffect(m_object);
    resetObjectGfxEffect(read, OGFX_HITFLASH);
    EXPECT_EQ(read.words[1], 600u);

    // Without effect bits nothing is touched.
    _OBJECT plain{};
    stepObjectGfxEffect(plain, 1000);
    EXPECT_EQ(objectGfxEffect(plain).flags, 0u);
}

TEST_F(ObjectGfxTest, GfxPointsTurnAboutThePivotAndGiveMapCoordinates)
{
    MeshPoint3D point;
    ASSERT_TRUE(objectGfxPoint(point, m_object, 0));
    EXPECT_NEAR(point.x, 20.0f, 1e-4f);
    // Half a turn mirrors the point through the pivot.
    m_object.sFirePointIndex = 1;
    ASSERT_TRUE(objectGfxPoint(point, m_object, 16));
    EXPECT_NEAR(point.x, 20.0f, 1e-3f);
    EXPECT_NEAR(point.y, -40.0f, 1e-3f);
    EXPECT_NEAR(point.z, 10.0f, 1e-6f);
    // Negative directions wrap; the index wraps by the number of points.
    MeshPoint3D wrapped;
    m_object.sFirePointIndex = 3;
    ASSERT_TRUE(objectGfxPoint(wrapped, m_object, -16));
    EXPECT_NEAR(wrapped.x, point.x, 1e-3f);
    EXPECT_NEAR(wrapped.y, point.y, 1e-3f);

    // Map x adds tenths; map y lifts by z / 1.176 and half of y.
    EXPECT_NEAR(gfxPointMapX(1, 0, m_object), 104.0f, 1e-3f);
    EXPECT_NEAR(gfxPointMapY(1, 0, m_object), 192.0f - (10.0f / 1.176f + 20.0f) / 10.0f, 1e-3f);
    EXPECT_NEAR(gfxPointOffset(m_object), 4.0f, 1e-5f) << "point 1's y / 10 less the pivot's";

    // The alternate form takes its own list; a form without a list has no points.
    m_object.sOperatingMode = 1;
    EXPECT_NEAR(gfxPointMapX(0, 0, m_object), 107.0f, 1e-3f);
    m_object.sOperatingMode = 2;
    EXPECT_FALSE(objectGfxPoint(point, m_object, 0));
    EXPECT_FLOAT_EQ(gfxPointMapX(-1, -1, m_object), 104.0f) << "the object's map point";
    EXPECT_FLOAT_EQ(gfxPointMapY(-1, -1, m_object), 192.0f);
    EXPECT_FLOAT_EQ(gfxPointOffset(m_object), 0.0f);
}

TEST_F(ObjectGfxTest, SelectingAGfxPointTakesTheBurstIndexModuloThePoints)
{
    m_object.sBurstShotIndex = 5;
    selectGfxPoint(m_object);
    EXPECT_EQ(m_object.sFirePointIndex, 1);
    m_object.sGroup = kTypeWithoutPoints;
    selectGfxPoint(m_object);
    EXPECT_EQ(m_object.sFirePointIndex, 0);
}

TEST_F(ObjectGfxTest, DamagedObjectsSmokeFasterTheLessEnergyTheyHave)
{
    m_object.sMaxEnergy = 300;
    m_object.partyVisibility[1] = 1;  // the local party sees it

    m_object.sEnergy = 200;  // two thirds: no smoke
    EXPECT_TRUE(emitAfter(1000).empty());

    m_object.sEnergy = 199;  // below two thirds: every 125 ms less up to 19
    EXPECT_TRUE(emitAfter(105).empty());
    const std::vector<Smoke> two = emitAfter(20);
    ASSERT_EQ(two.size(), 2u) << "one puff per smoke point";
    for (const Smoke& s : two) {
        EXPECT_EQ(s.param & 0xFFFF, 3u);
        EXPECT_GE(s.param >> 16, 70u);
        EXPECT_LT(s.param >> 16, 100u);
    }
    // Smoke point 0 turned about the pivot by direction 0 stays at the map point, spread by ±10.
    EXPECT_GE(two[0].x, 104 - 10);
    EXPECT_LT(two[0].x, 104 + 10);
    EXPECT_GE(two[0].y, 192 - 10);
    EXPECT_LT(two[0].y, 192 + 10 + 1) << "lifted by (height - 1) / 1.176";

    m_object.sEnergy = 99;  // below a third: every 50 ms less up to 19
    m_object.lSmokeAccumulator = 0;
    EXPECT_TRUE(emitAfter(30).empty());
    EXPECT_EQ(emitAfter(20).size(), 2u);

    // Unseen, destroyed or without smoke points: nothing.
    m_object.partyVisibility[1] = 0;
    EXPECT_TRUE(emitAfter(1000).empty());
    m_object.partyVisibility[1] = 1;
    m_object.bDestroyed = 1;
    EXPECT_TRUE(emitAfter(1000).empty());
    m_object.bDestroyed = 0;
    m_object.sGroup = kTypeWithoutPoints;
    EXPECT_TRUE(emitAfter(1000).empty());
    // A maximum too small to have thirds does not smoke.
    m_object.sGroup = kType;
    m_object.sMaxEnergy = 2;
    m_object.sEnergy = 0;
    EXPECT_TRUE(emitAfter(1000).empty());
}

}  // namespace
