// Tests of the object predicates, the micro-AI switch, footprint points, the neighbourhood tests
// and the small mirrored fields.
#include "behaviour/state/objectpredicates.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/tests/sampletypesworld.h"
#include "behaviour/units/microai.h"
#include "commands/protocol/netmsgids.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/tile.h"
#include "objects/placed/opstable.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/idstring.h"

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kShot = 26;  // class 2

class PredicateTest : public SampleTypesTest {
protected:
    void TearDown() override
    {
        // Relations are global, so a hostility set by one test would otherwise carry over into the
        // next.
        g_partyRelations.reset();
        SampleTypesTest::TearDown();
    }
};

TEST_F(PredicateTest, AirborneByClassAndHeights)
{
    struct Case {
        int16_t type;
        int16_t height;
        int16_t wanted;
        bool airborne;
    };
    // The limit is 64 inclusive, as the first two rows show. In the second, a wanted height of 100
    // does not help a flying type, while for the others one height below the limit is enough to
    // refuse.
    const Case cases[] = {
        {kShot, 64, 0, true},       // flying types: the current height alone
        {kShot, 63, 100, false},
        {kBuildBot, 70, 0, false},  // others need both heights
        {kBuildBot, 70, 64, true},
        {kBuildBot, 10, 64, false},
    };
    for (const Case& c : cases) {
        _OBJECT* object = create(c.type);
        object->sHeight = c.height;
        object->sHeightWanted = c.wanted;
        EXPECT_EQ(do_obj_isAirborne(object), c.airborne) << c.type << " " << c.height << " " << c.wanted;
    }
}

TEST_F(PredicateTest, IdleOnClientAndHost)
{
    _OBJECT* unit = create(kBuildBot);
    unit->sState = 2;
    unit->sPathIndex = 0;
    EXPECT_TRUE(do_obj_isIdle(unit));
    // The state is still 2 and the path index 0, so the pending request alone makes the unit busy.
    routeServer().queueStep(*unit, 1000, RA_CMD_BREAK);  // a route request still pending
    EXPECT_FALSE(do_obj_isIdle(unit));
    // The route server outlives this object, and a request left in it would also spoil the state
    // check that follows.
    routeServer().clear();
    unit->sState = 5;
    EXPECT_FALSE(do_obj_isIdle(unit));

    beClient();
    // The two client checks mirror each other: a path with the idle state is busy, no path with a
    // busy state is idle.
    unit->sPathIndex = 3;
    unit->sState = 2;
    EXPECT_FALSE(do_obj_isIdle(unit));
    unit->sPathIndex = 0;
    unit->sState = 5;  // a client looks at the path alone
    EXPECT_TRUE(do_obj_isIdle(unit));
}

TEST_F(PredicateTest, SelectableOnHostAndClient)
{
    _OBJECT* unit = create(kBuildBot);
    unit->sState = 2;
    EXPECT_TRUE(do_obj_isSelectable(unit));
    // One refused state at a time; the unit is put back to 2 afterwards so that the network check
    // stands alone.
    for (int16_t state : {1, 40, 41}) {
        unit->sState = state;
        EXPECT_FALSE(do_obj_isSelectable(unit)) << state;
    }
    unit->sState = 2;
    unit->sResNetIndex = 3;  // in a network that is not its party's main one
    EXPECT_FALSE(do_obj_isSelectable(unit));
    // Nothing on the unit changes here. Making network 3 the main one of its party is enough to
    // allow the selection.
    g_parties[1].sMainNetwork = 3;
    EXPECT_TRUE(do_obj_isSelectable(unit));

    // The same unit that the host accepts is refused on a client until the order-ready bit is set,
    // so the two sides use different conditions.
    beClient();
    EXPECT_FALSE(do_obj_isSelectable(unit));
    unit->lObjAttribs3 |= kAttr3OrderReady;
    EXPECT_TRUE(do_obj_isSelectable(unit));
    EXPECT_TRUE(do_obj_upgradeSlot(17, unit));
    // The client's success means that the request was sent. Comparing the whole opcode list also
    // shows that it was the sole immediate message.
    EXPECT_EQ(opcodes(NetStream::Immediate), std::vector<uint16_t>{NETMSG_UPGRADEUPGRADESLOT});
}

TEST_F(PredicateTest, MirroredCounterSelectableAndCarriedBit)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    // Drops the earlier output, so that the fixed offsets below start at the first counter
    // message.
    forgetWritten();
    // Counter 10 lies outside the stored array. The value 77 must appear in no slot, yet the
    // message is still sent.
    do_obj_setScnt(unit, 10, 77);
    do_obj_setScnt(unit, 2, -5);
    for (int16_t counter : unit->sSpecialCounters)
        EXPECT_TRUE(counter == 0 || counter == -5);
    // Counters are numbered from 1, so counter 2 lands at index 1.
    EXPECT_EQ(unit->sSpecialCounters[1], -5);
    // The id is at offset 2, the counter number in byte 4 and the value in bytes 5 and 6.
    const std::vector<uint8_t> bytes = written();
    EXPECT_EQ(getLE16(bytes.data() + 2), NETMSG_SETSCNT);
    EXPECT_EQ(bytes[4], 10);
    EXPECT_EQ(getLE16(bytes.data() + 5), 77);

    const size_t before = opcodes().size();
    // Writing a value the object already has must not cost a message; the same holds for clearing
    // a bit that is not set.
    do_obj_setSelectable(unit, unit->bSelectable);
    do_obj_setFlagBit22(false, unit);
    EXPECT_EQ(opcodes().size(), before);
    do_obj_setFlagBit22(true, unit);
    EXPECT_TRUE(unit->lObjAttribs3 & kAttr3Carried);
    EXPECT_EQ(opcodes().back(), NETMSG_SETATTRS3);
    // The message carries the upper half of the field without its lowest five bits, that is bits
    // 21 to 31. Bit 22 therefore travels as 0x40.
    EXPECT_EQ(getLE16(tail(2).data()), (unit->lObjAttribs3 >> 16) & 0xFFE0);
}

TEST_F(PredicateTest, MicroAiModes)
{
    _OBJECT* unit = create(kBuildBot);
    EXPECT_EQ(do_obj_getMicroAiMode(unit), kMicroAiOff);
    // The two numbers are the ticker periods of the defensive and the offensive mode. The current
    // mode is read back from the running period, here 10 at first.
    do_obj_enableMicroAi(unit, 10, 20);
    EXPECT_EQ(do_obj_getMicroAiMode(unit), kMicroAiDefensive);
    EXPECT_TRUE(objExtOf(unit)->lFlags & kObjExtMicroAiDue);
    objExtOf(unit)->microAiTicker.start(20, true);  // the step switched to offensive
    EXPECT_EQ(do_obj_getMicroAiMode(unit), kMicroAiOffensive);
    do_obj_disableMicroAi(unit);
    EXPECT_EQ(do_obj_getMicroAiMode(unit), kMicroAiOff);
    EXPECT_FALSE(objExtOf(unit)->lFlags & kObjExtMicroAiDue);

    // With equal periods the ticker cannot tell the modes apart, and the answer must then be
    // defensive.
    do_obj_enableMicroAi(unit, 15, 15);
    objExtOf(unit)->microAiTicker.start(15, true);
    EXPECT_EQ(do_obj_getMicroAiMode(unit), kMicroAiDefensive);
}

TEST_F(PredicateTest, TransportRefusedWhenAnyMemberIsLifted)
{
    _OBJECT* a = create(kBuildBot);
    _OBJECT* b = create(kBuildBot);
    appendToCmdGroup(b, a, false, false, false);
    // Without a real group of two, the refusals below would say nothing about the other member.
    ASSERT_EQ(squadMembersOrSelf(a).size(), 2u);
    EXPECT_TRUE(do_obj_canBeTransported(a));
    EXPECT_TRUE(do_type_isRaceTransporter(a, 4));  // the first race's transporter
    EXPECT_FALSE(do_type_isRaceTransporter(a, 715));
    b->sHeightWanted = 10;  // lifting, while the asking member stands
    EXPECT_FALSE(do_obj_canBeTransported(a));
    // Cleared again so that the boarding bit is the one reason left for the second refusal.
    b->sHeightWanted = 0;
    b->lObjAttribs3 |= 1u << 2;  // boarding
    EXPECT_FALSE(do_obj_canBeTransported(a));
}

TEST_F(PredicateTest, FootprintPoints)
{
    int32_t points[kFootprintCapacity][2] = {};
    EXPECT_EQ(footprintPoints(100, 200, 3, 64, points), 9);
    EXPECT_EQ(points[0][0], 100);  // the spiral starts at the base point
    EXPECT_EQ(points[0][1], 200);
    // Size 8 gives 8 x 8 = 64 points. Size 9 would need 81 and returns 0 instead of a shortened
    // list.
    EXPECT_EQ(footprintPoints(100, 200, 8, 64, points), 64);
    EXPECT_EQ(footprintPoints(100, 200, 9, 64, points), 0);
    _OBJECT* building = create(kBarrack);
    EXPECT_EQ(do_obj_getFootprintPoints(building, points), 0) << "no complex: no footprint";

    // A complex of four snap tiles: diamond size 2, four points.
    CIdString names;
    CIdString::build(names, {{"GROUP_HU_BARRACK", kBarrack}});
    setObjectTypeNames(&names);
    // The call above has just looked for this type's complex and found none. The caches are
    // dropped so that the next call searches again.
    complexResetCaches();
    CTileGroups& table = g_tileGroupTables[CTileGroups::kTableCount - 1];
    // The tile groups store pointers to these local tiles, so the table has to be cleared before
    // the test returns.
    _TILE snapTile;
    snapTile.width = 64;
    snapTile.height = 32;
    _TILE objectsTile;
    objectsTile.width = 128;
    objectsTile.height = 64;
    CTileGroup* complex = table.add("Complex_GROUP_HU_BARRACK");
    for (const char* name : {"c_snap", "c_objects"}) {
        CTileGroup* sub = table.add(name);
        sub->parent = complex;
        // The position matters for the lines below, which fill index 0 as the snap group and index
        // 1 as the objects group.
        complex->subGroups.push_back(sub);
    }
    complex->subGroups[0]->tiles.assign(4, &snapTile);
    complex->subGroups[1]->addTile(&objectsTile);
    EXPECT_EQ(do_obj_getFootprintPoints(building, points), 4);
    table.clear();
    complexResetCaches();
    // The names are a local variable; leaving the pointer set would let later lookups use a
    // destroyed table.
    setObjectTypeNames(nullptr);
}

TEST_F(PredicateTest, NearEnemyAndNearParty)
{
    _OBJECT* own = create(kBuildBot, 1, 300, 400);
    create(kBuildBot, 2, 400, 450);
    // Distance alone is not enough: the same pair counts as near by party but not as near an enemy
    // until the relation turns hostile.
    EXPECT_FALSE(do_obj_isNearEnemy(own));  // neutral towards party 2
    EXPECT_TRUE(do_obj_isNearParty(own, 2));
    EXPECT_FALSE(do_obj_isNearParty(own, 3));
    g_partyRelations.set(1, 2, CPartyRelations::kHostile);
    EXPECT_TRUE(do_obj_isNearEnemy(own));

    // It stands exactly where the first unit does and is hostile to party 2, so belonging to party
    // 0 is what rules it out.
    _OBJECT* world = create(kBuildBot, 0, 300, 400);
    g_partyRelations.set(0, 2, CPartyRelations::kHostile);
    EXPECT_FALSE(do_obj_isNearEnemy(world));
}

TEST_F(PredicateTest, TypeColumnTestsOfAMissingRow)
{
    // Columns 467 and 468 read 0 for the sample types.
    _OBJECT* unit = create(kBuildBot);
    // A value of 0 satisfies the first two tests and fails the third, so a missing entry does not
    // behave alike for all of them.
    EXPECT_TRUE(do_type_isCol467SetB(unit));
    EXPECT_TRUE(do_type_isCol468In02(unit));
    EXPECT_FALSE(do_type_isCol468In12(unit));
    EXPECT_FALSE(do_obj_canBeRepairedBy(unit, create(kBuildBot)));
    EXPECT_TRUE(do_type_passesArmourTest(kBuildBot));
    EXPECT_TRUE(do_obj_isDamaged(unit) == false);
    // The unit counted as undamaged until now, so lowering its energy to 10 is what changes the
    // answer.
    unit->sEnergy = 10;
    EXPECT_TRUE(do_obj_isDamaged(unit));
}

}  // namespace
