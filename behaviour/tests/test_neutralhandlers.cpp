// Tests of the neutral objects' handlers: resources regrow within their maximum, the toxic area's
// values from its source weapon and its period and colour by strength, the snares' staggered
// starts and their catch (mirrored to a client), the plasma burn on its parent, the pod's chain,
// and the small requests.
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/neutralhandlers.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objecttimers.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/currentlevel.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// The type numbers are rows of the table that SetUp loads, so a value changed there must be
// changed in the expectations too. The handlers are called directly with an event number, so a row
// needs only the cells that the handler under test reads.
constexpr int16_t kUnit = 1;         // class 3, energy 300, harmed by toxic areas (468 = 0)
constexpr int16_t kShielded = 2;     // class 3, energy 300, 468 = 1: toxic areas spare it
constexpr int16_t kResource = 10;    // energy 1000
constexpr int16_t kToxic = 679;      // without source: radius 100, lifetime 4000, damage 9
constexpr int16_t kWeapon = 30;      // column 478: radius 150, damage 7, lifetime 3000, strength 0.5
constexpr int16_t kSnare = 40;       // catching radius 64
constexpr int16_t kBuilding = 41;    // class 4, two cells
// Has the same class and energy as kBuilding, so the snare test shows that a building can be
// spared although its class would be caught.
constexpr int16_t kSpared = 909;     // class 4, never caught
constexpr int16_t kPlasma = 993;     // burn delay 1000
constexpr int16_t kPod = 50;         // radius 200, damage 0; burning below 40 at 30
constexpr int16_t kColVulnerable = 106;
constexpr int16_t kColUnitEnergyFactor = 413;

// Fixture with a small type table and one object world. The ground grid, the party relations, the
// fired events and the snare phase are shared outside the fixture, so they are put into a known
// state before each test. Time does not run by itself: the tests inspect the timers a handler
// started and then call the next event by hand.
class NeutralHandlerTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable()
            .set(kUnit, 98, {3}).set(kUnit, 1, {300}).set(kUnit, kColVulnerable, {1})
            .set(kShielded, 98, {3}).set(kShielded, 1, {300}).set(kShielded, kColVulnerable, {1})
            .set(kShielded, 468, {1})
            .set(kResource, 1, {1000})
            .set(kToxic, kColHandlerParams, {100, 4000, 9})
            .setCell(kWeapon, 478, CIdbWriterCell::makeList({CIdbWriterCell::makeLong(150), CIdbWriterCell::makeLong(7),
                                                            CIdbWriterCell::makeLong(3000),
                                                            CIdbWriterCell::makeFloat(0.5f)}))
            .set(kSnare, kColHandlerParams, {64})
            .set(kBuilding, 98, {4}).set(kBuilding, 1, {500}).set(kBuilding, 11, {2})
            .set(kSpared, 98, {4}).set(kSpared, 1, {500})
            .set(kPlasma, kColHandlerParams, {1000})
            .set(kPod, 98, {3}).set(kPod, 1, {100}).set(kPod, kColVulnerable, {1})
            .set(kPod, kColHandlerParams, {200, 0}).set(kPod, kColHandlerParams2, {40, 30})
            .setFloat(kSettingsRow, 377, 25.9f)
            .setFloat(kSettingsRow, kColUnitEnergyFactor, 1.0f)
            .load();
        world().initialState = 2;
        // Covers every position at which the tests create objects; the farthest is 2000, 2000.
        world().createSectorGrids(4096, 4096);
        m_ground.create32(256, 256);
        // The global borrows a pointer to a member of the fixture, which is why TearDown sets it
        // back to null before the member is destroyed.
        setCurrentAttributeGrid(&m_ground);
        fillDirectionTables();
        g_partyRelations.reset();
        firedEvents().clear();
        resetSnarePhase();
    }
    void TearDown() override
    {
        // The objects go first, while the grid and the base fixture's world are still in place.
        world().deleteAllObjects();
        g_partyRelations.reset();
        setCurrentAttributeGrid(nullptr);
        resetSnarePhase();
        ObjectWorldTest::TearDown();
    }
    // Takes the type before the party, the reverse of createMainObject. A failed creation is
    // recorded by the check but does not stop the test.
    _OBJECT* create(int16_t type, int16_t party, int16_t x, int16_t y)
    {
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        EXPECT_NE(object, nullptr);
        return object;
    }
    // Matches on the object's number and the event alone, without regard to when the event was
    // fired. A test that asks about a later step therefore has to clear firedEvents() first, or an
    // earlier event would satisfy it.
    static bool fired(const _OBJECT* object, int32_t event)
    {
        for (const auto& [number, e] : firedEvents())
            if (number == object->sObjNr && e == event)
                return true;
        return false;
    }
    CMemRectBuffer m_ground;
};

TEST_F(NeutralHandlerTest, ResourcesRegrowEverySecondWithinTheirMaximum)
{
    _OBJECT* field = create(kResource, 0, 500, 500);
    evtEBResource(field, 299);
    EXPECT_EQ(field->timers[0].period, 1000);
    EXPECT_TRUE(field->timers[0].repeat);
    struct Case {
        int32_t before;
        int32_t after;
    };
    // 25.9 a second, truncated to 25; never above the maximum of 1000.
    const Case cases[] = {{0, 25}, {500, 525}, {990, 1000}, {1000, 1000}};
    // The energy is set anew for each row, so the rows do not build on one another. At 990 a full
    // step would give 1015, which is cut to the type's 1000; at 1000 nothing is added.
    for (const Case& c : cases) {
        field->sEnergy = uint16_t(c.before);
        evtYBResource(field, 328);
        EXPECT_EQ(field->sEnergy, c.after) << c.before;
    }
    // Requests: no approach offset, passages opened and closed (answer 1).
    _OBJECT* harvester = create(kUnit, 1, 400, 400);
    EXPECT_EQ(reqCBResource(field, harvester, 1, 0).asInteger(), 0);
    EXPECT_EQ(reqCBResource(field, harvester, 2, 0).asInteger(), 1);
    EXPECT_EQ(reqCBResource(field, harvester, 3, 0).asInteger(), 1);
    EXPECT_TRUE(reqCBResource(field, harvester, 4, 0).isNone());
}

TEST_F(NeutralHandlerTest, AToxicAreaTakesItsWeaponsValuesAndItsPeriodFollowsTheStrength)
{
    _OBJECT* area = create(kToxic, 1, 1000, 1000);
    // Counter 0 names the source weapon and must be set before event 299, because that event
    // copies the weapon's values from column 478 into the area.
    area->sSpecialCounters[0] = kWeapon;
    evtToxicArea(area, 299);
    EXPECT_EQ(area->sSpecialCounters[1], 150);
    EXPECT_EQ(area->sSpecialCounters[2], 7);
    // The weapon's strength of 0.5 is kept as a percentage. Counters 1 and 2 hold the radius and
    // the damage, while the lifetime goes into the one-shot timer 1.
    EXPECT_EQ(area->sSpecialCounters[3], 50);
    EXPECT_EQ(area->timers[1].period, 3000);
    EXPECT_FALSE(area->timers[1].repeat);
    EXPECT_EQ(area->timers[0].period, 1000);
    EXPECT_TRUE(area->lObjAttribs3 & (1u << 23));
    EXPECT_EQ(reqToxicArea(area, nullptr, 40, 1).asInteger(), 250);
    // The colour's top byte is FF, which makes the signed answer negative, so it is compared as an
    // unsigned value.
    EXPECT_EQ(uint32_t(reqToxicArea(area, nullptr, 40, 0).asInteger()), 0xFF002810u);
    EXPECT_TRUE(reqToxicArea(area, nullptr, 40, 2).isNone());
    EXPECT_TRUE(reqToxicArea(area, nullptr, 41, 1).isNone());
    struct Case {
        int16_t strength;
        int32_t period;
    };
    // The period is 12500 divided by the strength, truncated: 12500 / 50 = 250, and 12500 / 300 =
    // 41.67 gives 41. Strengths below 1 count as 1, which also keeps a strength of 0 from dividing
    // by zero.
    const Case cases[] = {{0, 12500}, {-5, 12500}, {1, 12500}, {50, 250}, {100, 125}, {300, 41}};
    for (const Case& c : cases) {
        area->sSpecialCounters[3] = c.strength;
        EXPECT_EQ(reqToxicArea(area, nullptr, 40, 1).asInteger(), c.period) << c.strength;
    }
}

TEST_F(NeutralHandlerTest, AToxicAreaWithoutSourceHurtsEveryHarmedKindNearItEverySecond)
{
    _OBJECT* area = create(kToxic, 1, 1000, 1000);
    // Counter 0 was not set, so the values come from the type's own handler parameters and the
    // strength is the full 100.
    evtToxicArea(area, 299);
    EXPECT_EQ(area->sSpecialCounters[1], 100);
    EXPECT_EQ(area->sSpecialCounters[2], 9);
    EXPECT_EQ(area->sSpecialCounters[3], 100);
    EXPECT_EQ(area->timers[1].period, 4000);
    _OBJECT* own = create(kUnit, 1, 1050, 1000);
    _OBJECT* foe = create(kUnit, 2, 1000, 1060);
    // At distance 20 this is the nearest of the four, so its unchanged energy comes from column
    // 468 and not from the distance. The two harmed units stand 50 and 60 away, inside the radius
    // of 100, and the last one 300 away.
    _OBJECT* spared = create(kShielded, 2, 1000, 1020);
    _OBJECT* far = create(kUnit, 2, 1300, 1000);
    // One value serves for all four because both types start with 300.
    const uint16_t full = own->sEnergy;
    evtToxicArea(area, 328);
    EXPECT_LT(own->sEnergy, full) << "its maker's objects too";
    EXPECT_LT(foe->sEnergy, full);
    EXPECT_EQ(spared->sEnergy, full);
    EXPECT_EQ(far->sEnergy, full);
    // A permanent area (lifetime -1) starts no lifetime timer.
    TypeTable().set(kToxic, kColHandlerParams, {100, -1, 9}).set(kUnit, 98, {3}).load();
    _OBJECT* permanent = create(kToxic, 1, 2000, 2000);
    evtToxicArea(permanent, 299);
    EXPECT_FALSE(permanent->timers[1].isRunning());
    EXPECT_TRUE(permanent->timers[0].isRunning());
}

TEST_F(NeutralHandlerTest, SnaresStartStaggeredAndTheLevelStartResetsThePhase)
{
    // The first snare starts after 1 ms instead of 0, and each further one takes the phase reached
    // so far. The phase grows by 250 per snare, so three of them leave it at 750.
    const int32_t expected[] = {1, 250, 500};
    for (const int32_t period : expected) {
        _OBJECT* snare = create(kSnare, 0, 100, 100);
        evtPropSnare(snare, 299);
        EXPECT_EQ(snare->timers[1].period, period);
        EXPECT_FALSE(snare->timers[1].repeat);
    }
    EXPECT_EQ(snarePhase(), 750);
    resetSnarePhase();
    _OBJECT* again = create(kSnare, 0, 100, 100);
    // The destructible kind draws on the same phase, so it too gets the first slot after a reset.
    evtPropSnareDestructible(again, 299);
    EXPECT_EQ(again->timers[1].period, 1);
    // Its start then repeats every five seconds; a stopped snare never starts.
    evtPropSnare(again, 330);
    EXPECT_EQ(again->timers[0].period, 5000);
    EXPECT_TRUE(again->timers[0].repeat);
    // Event 437 cancels the start timer that is still pending from event 299.
    evtPropSnare(again, 437);
    EXPECT_FALSE(again->timers[1].isRunning());
    for (int32_t i = 0; i < 25; ++i)
        evtPropSnare(create(kSnare, 0, 100, 100), 299);
    // The snare created after the reset left the phase at 250. The 25 more bring it to 6500, which
    // wraps at the five-second repeat period to 1500.
    EXPECT_EQ(snarePhase(), (250 + 25 * 250) % 5000);
}

TEST_F(NeutralHandlerTest, ASnareCatchesBuiltBuildingsNearItAndLetsGo)
{
    _OBJECT* snare = create(kSnare, 0, 1000, 1000);
    // 60 to the side is within the catching radius of 64. The unbuilt and the spared building are
    // much nearer, at 10, so only their state and type can keep them free.
    _OBJECT* near = create(kBuilding, 1, 1060, 1000);
    _OBJECT* unbuilt = create(kBuilding, 1, 1000, 1010);
    // Bit 22 marks a building still under construction.
    unbuilt->lObjAttribs3 |= 1u << 22;
    _OBJECT* spared = create(kSpared, 1, 1000, 990);
    _OBJECT* far = create(kBuilding, 1, 1000, 1100);  // 100 down counts 200
    evtPropSnare(snare, 328);
    EXPECT_TRUE(fired(snare, 356));
    // The snare remembers in counter 0 that it holds something; the end of its effect, further
    // down, depends on this value.
    EXPECT_EQ(snare->sSpecialCounters[0], 1);
    EXPECT_TRUE(fired(near, 450));
    // A catch shows in three places on the building: event 450, attribute bit 29 and an entry
    // under key 3. The release has to undo both the bit and the entry.
    EXPECT_TRUE(near->lObjAttribs4 & (1u << 29));
    EXPECT_TRUE(gpeHasKey(near, 3));
    for (const _OBJECT* free : {unbuilt, spared, far}) {
        EXPECT_FALSE(fired(free, 450)) << free->sGroup;
        EXPECT_FALSE(free->lObjAttribs4 & (1u << 29));
    }
    // The hold lasts six seconds: when it runs out the building is let go (event 449) and joins
    // its network again.
    firedEvents().clear();
    // Ages the entry without waiting. The two loans add up, 5999 + 1 = 6000, so the hold is seen
    // just before its end and exactly at it, and each loan is given back afterwards.
    const GameTimeLoan loan = lendGameTime(getGameTime(), 5999);
    gpeAgeTables(near);
    EXPECT_TRUE(near->lObjAttribs4 & (1u << 29)) << "held until the six seconds are over";
    restoreGameTime(loan);
    const GameTimeLoan last = lendGameTime(getGameTime(), 1);
    gpeAgeTables(near);
    restoreGameTime(last);
    EXPECT_FALSE(gpeHasKey(near, 3));
    EXPECT_FALSE(near->lObjAttribs4 & (1u << 29));
    EXPECT_TRUE(fired(near, 449));
    // Nothing near any more: the snare's effect goes off once.
    near->fSubX = 3000.0f;
    firedEvents().clear();
    // With the building gone the next tick finds nothing to catch: counter 0 falls from 1 to 0 and
    // event 359 is fired. On the tick after that the counter is already 0, so the event is not
    // repeated.
    deleteObject(world(), near->sObjNr, &world().mainUsed, &world().mainFree);
    evtPropSnare(snare, 328);
    EXPECT_TRUE(fired(snare, 359));
    EXPECT_EQ(snare->sSpecialCounters[0], 0);
    firedEvents().clear();
    evtPropSnare(snare, 328);
    EXPECT_FALSE(fired(snare, 359));
}

TEST_F(NeutralHandlerTest, PlasmaBurnsItsParentOnceThenGoes)
{
    _OBJECT* victim = create(kUnit, 2, 500, 500);
    _OBJECT* plasma = create(kPlasma, 0, 500, 500);
    // The reference consists of number and unique id, so both have to be filled in for the plasma
    // to find its victim.
    plasma->parentRef.sObjNr = victim->sObjNr;
    plasma->parentRef.lUniqueId = victim->lUniqueId;
    plasma->sSpecialCounters[8] = 40;
    evtPlasmaEffect(plasma, 299);
    // The type's delay of 1000 is spread by a quarter either way, so the test can only check the
    // range 750 to 1249.
    EXPECT_GE(plasma->timers[2].period, 750);
    EXPECT_LT(plasma->timers[2].period, 1250);
    const uint16_t full = victim->sEnergy;
    // The burn and the removal are separate steps: event 329 harms the parent and starts timer 0,
    // and only event 328 deletes the plasma.
    evtPlasmaEffect(plasma, 329);
    EXPECT_LT(victim->sEnergy, full);
    EXPECT_EQ(plasma->timers[0].period, 5000);
    EXPECT_FALSE(plasma->bDeleted);
    evtPlasmaEffect(plasma, 328);
    EXPECT_TRUE(plasma->bDeleted);
    // Without a parent the burn harms nothing.
    _OBJECT* orphan = create(kPlasma, 0, 500, 500);
    evtPlasmaEffect(orphan, 329);
    // The timer starts even without a victim, so a plasma that has lost its parent still gets its
    // removal step.
    EXPECT_EQ(orphan->timers[0].period, 5000);
}

TEST_F(NeutralHandlerTest, APodBurnsAtItsThresholdAndSetsItsNeighboursBurning)
{
    _OBJECT* pod = create(kPod, 3, 500, 500);
    _OBJECT* neighbour = create(kPod, 3, 600, 500);
    _OBJECT* otherParty = create(kPod, 4, 550, 500);
    // One above the threshold of 40. The next step shows that the threshold itself already burns.
    pod->sEnergy = 41;
    evtPropPod(pod, 328);
    EXPECT_EQ(pod->sEnergy, 41) << "above the threshold nothing happens";
    pod->sEnergy = 40;
    evtPropPod(pod, 328);
    EXPECT_LT(pod->sEnergy, 40);
    // Event 295 lowers pods of the same party within the radius of 200 to the burning threshold,
    // here from 100 to 40, so their own next tick starts to burn them. The other party's pod is
    // nearer, 50 against 100, yet keeps its energy.
    evtPropPod(pod, 295);
    EXPECT_EQ(neighbour->sEnergy, 40);
    EXPECT_EQ(otherParty->sEnergy, 100);
}

TEST_F(NeutralHandlerTest, SmallRequestsAnswerTheirValues)
{
    _OBJECT* building = create(kBuilding, 1, 100, 100);
    EXPECT_EQ(reqGeneralBuilding(building, nullptr, 40, 9).asInteger(), 0);
    // The answer to request 40 with argument 9 is this attribute bit, read when the request is
    // made.
    building->lObjAttribs4 |= 1u << 15;
    EXPECT_EQ(reqGeneralBuilding(building, nullptr, 40, 9).asInteger(), 1);
    EXPECT_TRUE(reqGeneralBuilding(building, nullptr, 40, 8).isNone());
    // The request handler reads only counter 8 here, so a plain building can be used in place of a
    // weapon object.
    building->sSpecialCounters[8] = 77;
    EXPECT_EQ(reqEmpWeapon(building, nullptr, 40, 1).asInteger(), 77);
    EXPECT_TRUE(reqEmpWeapon(building, nullptr, 40, 0).isNone());
    _OBJECT* element = create(kUnit, 1, 100, 100);
    evtInterfaceElement(element, 299);
    EXPECT_EQ(element->timers[5].period, 20000);
    EXPECT_FALSE(element->timers[5].repeat);
}

// On a host the snare's catch reaches the client: the building's cut-off bit and its key-3 entry.
class NeutralMirrorTest : public zq::test::HostClientWorlds {
protected:
    // Both sets of actions are needed on the client: one creates the announced objects, the other
    // applies the attribute changes sent for them. Host and client worlds each get their own
    // sector grids.
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        TypeTable().set(kSnare, kColHandlerParams, {64}).set(kBuilding, 98, {4}).set(kBuilding, 1, {500}).load();
        for (CObjectWorld* w : {&hostWorld, &clientWorld})
            w->createSectorGrids(4096, 4096);
        firedEvents().clear();
    }
    // Creates the object on the host and writes its announcement by hand, since createMainObject
    // is called here on the host's world alone. The client has its copy only after the next
    // deliver(). The party is fixed at 1 in both places.
    _OBJECT* announced(int16_t type, int16_t x, int16_t y)
    {
        _OBJECT* o = createMainObject(hostWorld, 1, type, x, y);
        netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(type), 1, x, y, 0});
        return o;
    }
};

TEST_F(NeutralMirrorTest, ACaughtBuildingIsCutOffOnTheClientToo)
{
    _OBJECT* snare = announced(kSnare, 1000, 1000);
    _OBJECT* building = announced(kBuilding, 1040, 1000);
    deliver();
    _OBJECT* copy = clientOf(building->sObjNr);
    ASSERT_NE(copy, nullptr);
    // Checked before the catch, so that the bit seen later must have come with the second
    // delivery.
    EXPECT_FALSE(copy->lObjAttribs4 & (1u << 29));
    evtPropSnare(snare, 328);
    // Stops the test if the host itself caught nothing, because the client checks would then say
    // nothing about mirroring.
    ASSERT_TRUE(building->lObjAttribs4 & (1u << 29));
    deliver();
    EXPECT_TRUE(copy->lObjAttribs4 & (1u << 29));
    EXPECT_TRUE(gpeHasKey(copy, 3));
    EXPECT_EQ(clientOf(snare->sObjNr)->sSpecialCounters[0], 1) << "the snare's counter";
}

}  // namespace
