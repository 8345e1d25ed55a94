// Tests of effect starts, the emitter switches and their messages, the emitter and particle steps
// and the particle bursts: tables of cases on a small object world, with the effect layer and the
// debris store replaced by recorders.
#include "animtestworld.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/units/objectupdate.h"
#include "commands/session/localparty.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kEffect = 300;       // an effect column of the type
constexpr int16_t kSpark = 310;        // a one-entry effect column
constexpr int16_t kParticleType = 50;  // the debris type of the particles

// The fields stand in the order in which recordSpawn fills them by position, so a new field must
// be added in both places. Parent is only compared by address.
struct Spawn {
    uint16_t code;
    int16_t x, y;
    const _OBJECT* parent;
    uint32_t tag;
    int32_t age = 0;
    int32_t param = kOtaoNoParam;
    bool attach = true;
};
std::vector<Spawn> g_spawns;
// With g_world set, each spawn takes a record as the effect layer does.
CObjectWorld* g_world = nullptr;

// A spawner receives just the place, code and param as arguments. Parent, tag, start delay and
// attachment are ambient state behind the otao getters, so they have to be read during the call:
// do_fx_start puts them back before it returns, and a test looking later would see the defaults.
bool recordSpawn(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    g_spawns.push_back({code, x, y, otaoParent(), otaoTag(), otaoStartDelay(), param, otaoAttach()});
    // The record is what lets a later do_fx_isRunning or do_fx_stop find the effect. Tests that
    // only count or compare spawns leave g_world null and take no records.
    if (g_world)
        g_world->allocObject(0, 0, x, y, 0, 0, &g_world->mainUsed, &g_world->mainFree);
    return true;
}

struct Particle {
    float x, y, z;
    int16_t type;
    int32_t angle;
};
std::vector<Particle> g_particles;

// Keeps the place, type and angle and drops the other arguments. No debris record exists behind a
// recorded particle, hence the null result.
_OBJECT* recordParticle(float x, float y, float z, int16_t type, int32_t angle, float, int32_t, float, float, int16_t,
                        int32_t, int16_t)
{
    g_particles.push_back({x, y, z, type, angle});
    return nullptr;
}

// 18 values per entry: weight and code, the rest 0.
Cells fxEntry(int32_t weight, int32_t code)
{
    // Entries are joined with + into one flat list, so entry k begins at cell 18 * k and each must
    // have exactly 18 cells, unused ones included.
    Cells cells(18, CIdbWriterCell::makeLong(0));
    cells[0] = CIdbWriterCell::makeLong(weight);
    cells[1] = CIdbWriterCell::makeLong(code);
    return cells;
}

// An effect-emitter column: way, period, frames, attachment, spread (x, y), effect column.
CIdbWriterCell emitterCell(int32_t way, int32_t period, std::vector<int32_t> frames, int32_t effect)
{
    // The period is written as an integer, which suits way 0, where it is a time in ms. Way 1
    // takes a distance as a float in the same cell, so the line test builds its column by hand.
    return CIdbWriterCell::makeList({CIdbWriterCell::makeLong(way), CIdbWriterCell::makeLong(period), longs(frames),
                                     CIdbWriterCell::makeLong(0), longs({0, 0}), CIdbWriterCell::makeLong(effect)});
}

class EmitterTest : public AnimWorldTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the world is registered before a unit can be
        // allocated. Spawner, sink, developer variables and effect lists are global, so they are
        // set afresh here for each test. The columns set at the end are defaults: a test adds or
        // replaces its own and then calls load(2).
        AnimWorldTest::SetUp();
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        fillDirectionTables();
        ResetDevVariables();
        resetEmitterLineDistances();
        clearEffectLists();
        setFxSpawner(&recordSpawn);
        setParticleSink(&recordParticle);
        g_spawns.clear();
        g_particles.clear();
        // The view is 800 by 600, so a unit at x 100 is on screen and one moved to x 5000 is off
        // it. Party 1 matches the partyVisibility entry that unit() sets; both are needed for the
        // unit to count as seen.
        shell.gameView = {0, 0, 800, 600};
        setLocalParty(1);
        set(kType, kEffect, CIdbWriterCell::makeList(fxEntry(3, 0x8001) + fxEntry(0, 0x8002) + fxEntry(1, 0x8003)));
        set(kType, kSpark, CIdbWriterCell::makeList(fxEntry(1, 0x8005)));
        set(kType, 283, emitterCell(0, 100, {-1}, kSpark));
        set(kType, 282, emitterCell(0, 100, {-1}, kSpark));
    }
    void TearDown() override
    {
        // Both g_world and the registered object world point at m_world, so they are cleared
        // before it is destroyed. The recorders are taken out too, as the globals outlive the
        // fixture.
        g_world = nullptr;
        setFxSpawner(nullptr);
        setParticleSink(nullptr);
        clearEffectLists();
        ResetDevVariables();
        setObjectWorld(nullptr);
        m_world.reset();
        AnimWorldTest::TearDown();
    }
    // A unit of the type on screen, seen by the local party.
    _OBJECT& unit()
    {
        // The unit is made at the first call and the same record is returned afterwards, so run
        // values, timers and position carry over from one case of a test to the next.
        if (!m_unit) {
            m_unit = m_world->allocObject(1, kType, 100, 100, 0, 0, &m_world->mainUsed, &m_world->mainFree);
            m_unit->sGroup = kType;
            m_unit->partyVisibility[1] = 1;
        }
        return *m_unit;
    }

    std::unique_ptr<CObjectWorld> m_world;
    _OBJECT* m_unit = nullptr;
};

// The weights are 3, 0 and 1. A draw modulo 4 of 0, 1 or 2 picks the first entry and 3 picks the
// last; the entry of weight 0 has no chance of its own but starts along with the one before it.
// Hence either 0x8001 with 0x8002, or 0x8003 alone.
TEST_F(EmitterTest, AnEffectSpawnsOneWeightedGroupOwnedAndTaggedByTheObject)
{
    load(2);
    int32_t firstGroup = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        visualRandom().seed(seed);
        // A second generator with the same seed foretells the choice. This holds only while the
        // group is picked with the first number that do_fx_start draws from visualRandom().
        CRandom same(seed);
        const bool first = same.next() % 4 < 3;
        g_spawns.clear();
        ASSERT_TRUE(do_fx_start(&unit(), kEffect, false));
        std::vector<uint16_t> codes;
        for (const Spawn& s : g_spawns) {
            codes.push_back(s.code);
            EXPECT_EQ(s.parent, &unit());
            // The tag holds the column in its upper half and the entry index in its lower half:
            // 0x8002 is entry 1 of column 300, so its tag is 0x012C0001.
            EXPECT_EQ(s.tag >> 16, uint32_t(kEffect));
        }
        EXPECT_EQ(codes, first ? (std::vector<uint16_t>{0x8001, 0x8002}) : (std::vector<uint16_t>{0x8003})) << seed;
        if (first) {
            EXPECT_EQ(g_spawns[1].tag & 0xffff, 1u);
            ++firstGroup;
        }
    }
    // Three quarters of 400 seeds is 300; the tolerance admits 276 to 324. The seeds are fixed, so
    // the count is the same in each run.
    EXPECT_NEAR(firstGroup / 400.0, 0.75, 0.06);
    // The ambient parent and broadcast setting must be back at their defaults, or the next
    // unrelated effect would inherit them.
    EXPECT_EQ(otaoParent(), nullptr);
    EXPECT_TRUE(otaoBroadcast());
    // No column or a column without a whole entry starts nothing.
    g_spawns.clear();
    EXPECT_FALSE(do_fx_start(&unit(), kEffect + 1, false));
    EXPECT_TRUE(g_spawns.empty());
}

TEST_F(EmitterTest, TheEffectListFindsAndStopsTheObjectsEffects)
{
    load(2);
    // Without records in the world there would be no running effect to find or stop.
    g_world = m_world.get();
    EXPECT_FALSE(do_fx_isRunning(&unit(), kSpark));
    ASSERT_TRUE(do_fx_start(&unit(), kSpark, false));
    ASSERT_EQ(g_spawns.size(), 1u);
    EXPECT_TRUE(do_fx_isRunning(&unit(), kSpark));
    EXPECT_FALSE(do_fx_isRunning(&unit(), kEffect));
    // Stopping a column that has no running effect answers false and must leave the effect of the
    // other column alone; the next line then still finds it.
    EXPECT_FALSE(do_fx_stop(&unit(), kEffect));
    EXPECT_TRUE(do_fx_stop(&unit(), kSpark));
    EXPECT_FALSE(do_fx_isRunning(&unit(), kSpark));
    EXPECT_FALSE(do_fx_stop(&unit(), kSpark));
}

// The cases run in order on one unit, and each expects what the earlier ones left behind: 282
// stays at -1 from the fifth case to the end. Moving or removing a case changes the values
// expected after it.
TEST_F(EmitterTest, TheHostTellsPeersOfEachSwitch)
{
    load(2);
    beHost();
    _OBJECT& u = unit();
    const struct {
        const char* name;
        bool (*run)(_OBJECT&);  // the answer of the switch (true for starts)
        // A message is a two-byte id, low byte first, then one byte for the column counted from
        // 283 or 511, then for starts a signed 16-bit run value, also low byte first. Column 515
        // gives 4, and 282 gives -1, which wraps to 255. A run of -2 is sent as 0xFE, 0xFF. Stops
        // end after the column byte.
        std::vector<uint8_t> sent;  // the message's bytes; empty: nothing sent
        int32_t run283, run282, particle515;
    } cases[] = {
        {"start an emitter", [](_OBJECT& o) { do_emitter_start(283, &o, 9); return true; },
         {980 & 0xFF, 980 >> 8, 0, 9, 0}, 9, 0, 0},
        {"start it again with a new value", [](_OBJECT& o) { do_emitter_start(283, &o, 5); return true; },
         {980 & 0xFF, 980 >> 8, 0, 5, 0}, 5, 0, 0},
        {"stop it", [](_OBJECT& o) { return do_emitter_stop(283, &o); }, {981 & 0xFF, 981 >> 8, 0}, 0, 0, 0},
        {"stop it when it is off", [](_OBJECT& o) { return !do_emitter_stop(283, &o); }, {}, 0, 0, 0},
        {"slot 10 travels as byte 255", [](_OBJECT& o) { do_emitter_start(282, &o, -1); return true; },
         {980 & 0xFF, 980 >> 8, 255, 0xFF, 0xFF}, 0, -1, 0},
        {"a strobe on screen starts", [](_OBJECT& o) { do_pemitter_start(515, &o, -2); return true; },
         {982 & 0xFF, 982 >> 8, 4, 0xFE, 0xFF}, 0, -1, -2},
        {"a stopped particle emitter", [](_OBJECT& o) { return do_pemitter_stop(515, &o); }, {983 & 0xFF, 983 >> 8, 4},
         0, -1, 0},
        {"an off-screen strobe is sent, not started",
         [](_OBJECT& o) {
             // This leaves the unit off screen, which is harmless only because it is the last
             // case. The message still goes out, while the run value stays at the 0 of the stop
             // before it.
             o.fSubX = 5000.0f;
             do_pemitter_start(515, &o, -2);
             return true;
         },
         {982 & 0xFF, 982 >> 8, 4, 0xFE, 0xFF}, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the switch, so that a case with no message can show that nothing was
        // written.
        const int32_t before = written();
        EXPECT_TRUE(c.run(u));
        if (c.sent.empty())
            EXPECT_EQ(written(), before);
        else
            EXPECT_EQ(tail(int32_t(c.sent.size())), c.sent);
        // All three run values are checked after each case, so a switch that touched another
        // emitter's slot would show up.
        EXPECT_EQ(u.lEmitterRun[emitterSlotOf(283)], c.run283);
        EXPECT_EQ(u.lEmitterRun[emitterSlotOf(282)], c.run282);
        EXPECT_EQ(u.lParticleEmitterRun[particleEmitterSlotOf(515)], c.particle515);
    }
    // A started emitter runs at its column's period.
    EXPECT_EQ(u.emitterTimers[emitterSlotOf(282)].period, 100);
}

TEST_F(EmitterTest, ABurstEmitsCountTimesTheDensityWhereTheObjectIsSeen)
{
    load(2);
    // The number of spawns is count * density / 100 with the fraction dropped: 3 at 50 gives 1.5,
    // so 1; 1 at 50 gives 0.5, so none; 2 at 200 gives 4. Off screen the result is 0 whatever the
    // count.
    const struct {
        int32_t count, density;
        bool onScreen;
        size_t spawns;
    } cases[] = {{3, 50, true, 1}, {3, 100, true, 3}, {1, 50, true, 0}, {3, 100, false, 0}, {2, 200, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.density);
        SetDevVariable(kDbgParticleDensity, c.density);
        unit().fSubX = c.onScreen ? 100.0f : 5000.0f;
        g_spawns.clear();
        // A burst needs neither a started emitter nor a step; the spawns come within this call.
        do_emitter_strobe(&unit(), 283, c.count);
        EXPECT_EQ(g_spawns.size(), c.spawns);
    }
}

TEST_F(EmitterTest, AnEmitterRunsDownOverItsTimeAtItsRate)
{
    load(2);
    // The column's period is 100 ms, so a 100 ms frame is worth one spawn at density 100. At 50
    // each frame earns half a spawn and the fraction is carried over, which gives 0, 1, 0, 1, 0.
    const struct {
        int32_t run, density;
        std::vector<size_t> perFrame;  // spawns in each 100 ms frame
    } cases[] = {
        {300, 100, {1, 1, 1, 0, 0}},    // three frames, then it is off
        {-1, 100, {1, 1, 1, 1, 1}},     // endless
        {-1, 200, {2, 2, 2, 2, 2}},     // density 2 doubles the rate
        {-1, 50, {0, 1, 0, 1, 0}},      // half the rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.run << " at " << c.density);
        SetDevVariable(kDbgParticleDensity, c.density);
        // The unit is shared by the cases and a run of -1 does not end by itself, so each case
        // first switches the emitter off.
        do_emitter_stop(283, &unit());
        do_emitter_start(283, &unit(), c.run);
        std::vector<size_t> perFrame;
        for (size_t f = 0; f < c.perFrame.size(); ++f) {
            g_spawns.clear();
            do_obj_stepEmitters(&unit(), 100);
            perFrame.push_back(g_spawns.size());
        }
        EXPECT_EQ(perFrame, c.perFrame);
        if (c.run > 0) {
            EXPECT_EQ(unit().lEmitterRun[0], 0);
            EXPECT_FALSE(unit().emitterTimers[0].isRunning());
        }
    }
}

TEST_F(EmitterTest, ALineWaySpreadsTheStartsOfItsEffectsOverTheFrame)
{
    // Way 1, a point every 10 units along a movement line of 40 units: four points in a 100 ms
    // frame, whose effects wait 13, 38, 63 and 88 ms (u = 25: the k-th from the end waits
    // 100 - (u k + u / 2)), the first passed showing first.
    set(kType, 284, CIdbWriterCell::makeList({CIdbWriterCell::makeLong(1), CIdbWriterCell::makeFloat(10.0f),
                                              longs({-1}), CIdbWriterCell::makeLong(0), longs({0, 0}),
                                              CIdbWriterCell::makeLong(kSpark)}));
    load(2);
    _OBJECT& u = unit();
    // The values are start x, end x, start y and end y. Only x changes, from 100 to 140, which
    // makes the length 40.
    float* f = u.line3D.fValues;
    f[0] = 100.0f;
    f[1] = 140.0f;
    f[2] = f[3] = 200.0f;
    do_emitter_start(284, &u, -1);
    g_spawns.clear();
    do_obj_stepEmitters(&u, 100);
    // With u = 25 and u / 2 cut to 12, k = 0 waits 100 - 12 = 88, k = 1 waits 63, k = 2 waits 38
    // and k = 3 waits 13. The spawns are made in the order from the earliest start to the latest.
    std::vector<int32_t> delays;
    for (const Spawn& s : g_spawns)
        delays.push_back(s.age);
    EXPECT_EQ(delays, (std::vector<int32_t>{13, 38, 63, 88}));
    EXPECT_EQ(otaoStartDelay(), 0) << "the next effects start now again";
}

TEST_F(EmitterTest, AnEntryNamingAConfigurableEffectHandsItsOwnValuesOnAndValue11DetachesIt)
{
    // Entry 0 a configurable effect (row 400), entry 1 (weight 0) one with value 11 set, entry 2
    // a built-in code: the rows get the type's row, the column and their entry index; the
    // built-in code none.
    Cells detached = fxEntry(0, 400);
    // Value 11 belongs to the entry, so only the second effect is detached. With weight 0 it
    // follows entry 0, as does the built-in one, so all three start whatever the draw.
    detached[11] = CIdbWriterCell::makeLong(1);
    set(kType, kEffect, CIdbWriterCell::makeList(fxEntry(1, 400) + detached + fxEntry(0, 0x8001)));
    load(2);
    // A value other than 0 shows that the row is restored and not merely cleared. TearDown does
    // not reset it, so the test sets it back to 0 at its end.
    setOtaoParamRow(77);
    ASSERT_TRUE(do_fx_start(&unit(), kEffect, false));
    ASSERT_EQ(g_spawns.size(), 3u);
    EXPECT_EQ(g_spawns[0].param, (kEffect << 16) | 0);
    EXPECT_TRUE(g_spawns[0].attach);
    EXPECT_EQ(g_spawns[1].param, (kEffect << 16) | 1);
    EXPECT_FALSE(g_spawns[1].attach);
    EXPECT_EQ(g_spawns[2].param, kOtaoNoParam);
    EXPECT_TRUE(otaoAttach());
    EXPECT_EQ(otaoParamRow(), 77) << "the caller's row is given back";
    setOtaoParamRow(0);
}

TEST_F(EmitterTest, TheUnitUpdateRunsEmittersOnlyOnScreenAndCapsTheFrameAt250Ms)
{
    load(2);
    // On screen, 100 ms takes the run from 1000 to 900 with one spawn. Off screen the run does not
    // count down at all. A frame of 1000 ms counts as 250, leaving 750 and two spawns at a period
    // of 100.
    const struct {
        float x;
        int32_t frame, run, spawns;
    } cases[] = {{100.0f, 100, 900, 1}, {5000.0f, 100, 1000, 0}, {100.0f, 1000, 750, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.frame);
        unit().fSubX = c.x;
        do_emitter_stop(283, &unit());
        do_emitter_start(283, &unit(), 1000);
        g_spawns.clear();
        // The frame length is set before the tick, because do_obj_tick takes no time argument,
        // unlike the step functions called directly elsewhere.
        frame(c.frame);
        do_obj_tick(&unit());
        EXPECT_EQ(unit().lEmitterRun[0], c.run);
        EXPECT_EQ(int32_t(g_spawns.size()), c.spawns);
    }
}

TEST_F(EmitterTest, ParticlesSpreadOverTheirAngleRange)
{
    load(2);
    // Equal ends mean a full circle, divided by the count: 360 / 4 = 90, with no particle at 360.
    // A real range includes both ends, so 4 particles over 90 degrees lie 30 apart, and a single
    // one sits at the start. Density scales the count first: 3 at 50 gives 1.
    const struct {
        int32_t from, to, count, density;
        std::vector<int32_t> angles;
    } cases[] = {{0, 0, 4, 100, {0, 90, 180, 270}},
                 {0, 90, 4, 100, {0, 30, 60, 90}},
                 {0, 0, 0, 100, {}},
                 {0, 0, 3, 50, {0}},
                 {0, 90, 1, 100, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " x" << c.count);
        SetDevVariable(kDbgParticleDensity, c.density);
        set(kType, 512, CIdbWriterCell::makeList({CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(0),
                                                  longs({c.from, c.to}), CIdbWriterCell::makeLong(c.count),
                                                  CIdbWriterCell::makeLong(0)}));
        set(kType, 513, longs({1, kParticleType, 10, 0, 0, 0, 0, 0}));
        set(kType, 511, CIdbWriterCell::makeList({CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(100),
                                                  longs({0})}));
        load(2);
        g_particles.clear();
        // The start only stores -2; the step below makes the burst and sets the run value to 0.
        do_pemitter_start(511, &unit(), -2);
        do_obj_stepParticleEmitters(&unit(), 16);
        std::vector<int32_t> angles;
        for (const Particle& p : g_particles) {
            angles.push_back(p.angle);
            EXPECT_EQ(p.type, kParticleType);
            EXPECT_FLOAT_EQ(p.x, 100.0f);
            EXPECT_FLOAT_EQ(p.y, 200.0f);
        }
        EXPECT_EQ(angles, c.angles);
        EXPECT_EQ(unit().lParticleEmitterRun[0], 0);  // a strobe is one burst
    }
}

// One seven-value event-list line: no delay, the action, the column named and the value.
Cells eventLine(int32_t action, int32_t name, int32_t value = 0)
{
    // Only cells 1, 2 and 4 vary. Lines are joined into one flat list like effect entries, so each
    // must keep its seven cells.
    return {CIdbWriterCell::makeLong(0),     CIdbWriterCell::makeLong(action), CIdbWriterCell::makeLong(name),
            CIdbWriterCell::makeLong(0),     CIdbWriterCell::makeLong(value),  CIdbWriterCell::makeLong(0),
            CIdbWriterCell::makeLong(0)};
}

TEST_F(EmitterTest, EventListsSwitchEffectsAndEmitters)
{
    // As the expected values show, action 2 starts an effect, 6 starts an emitter, 26 toggles one,
    // 29 strobes a particle emitter and 32 makes a burst of the given count. The last line names
    // 300, which is no emitter column, and adds nothing to the results.
    constexpr int16_t kList = 320;
    set(kType, kList,
        CIdbWriterCell::makeList(eventLine(2, kSpark) + eventLine(6, 283) + eventLine(26, 282) + eventLine(29, 511) +
                                 eventLine(32, 283, 2) + eventLine(6, 300)));
    set(kType, 511, CIdbWriterCell::makeList({CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(100), longs({0})}));
    load(2);
    // The records let the second firing see that the spark effect is still running, which is why
    // it makes 2 spawns and not 3.
    g_world = m_world.get();
    const struct {
        size_t sparks;       // effects of column 310 made by the firing
        int32_t run283, run282, particle511;
    } firings[] = {
        // the effect, the two strobe bursts; 283 endless for a value of 0, 282 toggled on, a strobe
        {3, -1, -1, -2},
        // the effect still runs, so only the bursts; 282 toggled off
        {2, -1, 0, -2},
    };
    // No step runs between the firings, so the run values stay as the list set them, including the
    // strobe's -2.
    for (const auto& f : firings) {
        g_spawns.clear();
        do_event_fire(&unit(), kList, false);
        EXPECT_EQ(g_spawns.size(), f.sparks);
        EXPECT_EQ(unit().lEmitterRun[emitterSlotOf(283)], f.run283);
        EXPECT_EQ(unit().lEmitterRun[emitterSlotOf(282)], f.run282);
        EXPECT_EQ(unit().lParticleEmitterRun[0], f.particle511);
    }
}

TEST_F(EmitterTest, ParticleDensityIsDeveloperVariable542InHundredths)
{
    EXPECT_FLOAT_EQ(particleDensity(), 1.0f);
    // 0x21E is 542, so the value written here is the one read back below by its decimal number.
    SetDevVariable(0x21E, 50);
    EXPECT_FLOAT_EQ(particleDensity(), 0.5f);
    EXPECT_EQ(GetDevVariable(542), 50);
    // A negative density is held at 0, so it can never give a negative count of spawns.
    SetDevVariable(542, -30);
    EXPECT_FLOAT_EQ(particleDensity(), 0.0f);
}

TEST_F(EmitterTest, SlotsFollowTheirColumnTable)
{
    // The slot order is not the numeric order: 283 comes first, then 291 down to 284, then 282,
    // 461 and 462. Slots index lEmitterRun and emitterTimers, so the order matters to code that
    // uses a fixed slot, such as 0 for 283.
    const int32_t columns[] = {283, 291, 290, 289, 288, 287, 286, 285, 284, 282, 461, 462};
    for (int32_t slot = 0; slot < 12; ++slot) {
        EXPECT_EQ(emitterColumnOf(slot), columns[slot]);
        EXPECT_EQ(emitterSlotOf(columns[slot]), slot);
        // Each column must survive the trip through one byte: 462 becomes 179, and 282 wraps to
        // 255 and back.
        EXPECT_EQ(emitterColumnFromByte(fxColumnByte(columns[slot], kEmitterColumnBase)), columns[slot]);
    }
    // An out-of-range slot falls back to column 283, while a byte that matches no emitter is
    // refused with -1: byte 20 would be column 303.
    EXPECT_EQ(emitterColumnOf(12), 283);
    EXPECT_EQ(emitterColumnFromByte(20), -1);
    const int32_t particles[] = {511, 515, 519, 543, 544};
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(particleColumnFromByte(fxColumnByte(particles[slot], kParticleColumnBase)), particles[slot]);
    EXPECT_EQ(particleColumnOf(3, 1), 547);
    // Byte 1 would be 512, which holds settings for the particles of 511 and is not an emitter
    // itself, so it is refused.
    EXPECT_EQ(particleColumnFromByte(1), -1);
}

}  // namespace
