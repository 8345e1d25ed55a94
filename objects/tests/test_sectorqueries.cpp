// Tests of the area queries over the sector grids and of picking the object under a point.
#include "behaviour/party/party.h"
#include "objects/drawing/objectgfx.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "objecttestworld.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// The type numbers are the rows SetUp fills in the type table: class 3 for the unit, class 4 for
// the building.
constexpr int16_t kUnit = 1;
constexpr int16_t kBuilding = 2;

// The building's gfx points: a bar 40 map units wide across its map point (tenths of map units).
const MeshVertex kBar[] = {{-200, 0, 0}, {200, 0, 0}};

// Only the building's gfx set has points. Every other request gets an empty set, which makes the
// line query fall back to the map point.
TypePoints barPoints(int16_t type, TypePointSet set)
{
    return type == kBuilding && set == TypePointSet::Gfx ? TypePoints{kBar, 2} : TypePoints{};
}

class AreaQueryTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Parties and relations are globals that outlive a test, so they are reset both before and
        // after each one.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_partyRelations = CPartyRelations{};
        TypeTable{}
            .set(kUnit, 98, {3})
            .set(kUnit, 17, {40})
            .set(kBuilding, 98, {4})
            .set(kBuilding, 17, {200})
            .load();
        // The grids must exist before objects are created and queried. The cells are 256 units
        // wide, as the cell numbers noted in the tests show: 1300 / 256 gives 5 and 700 / 256
        // gives 2.
        world().createSectorGrids(4096, 4096);
        // The result list is borrowed from a shared set and locked for the length of the test.
        // TearDown must empty and release it, or it stays taken.
        m_list = GetNextFreeObjectPtrs();
        LockAndClearObjectPtrs(m_list);
    }
    void TearDown() override
    {
        clearObjectPtrs(m_list);
        releaseObjectPtrs(m_list);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_partyRelations = CPartyRelations{};
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t party, int16_t x, int16_t y, int16_t type = kUnit)
    {
        return createMainObject(world(), party, type, x, y);
    }
    std::vector<_OBJECT*> found() const { return objectPtrsMembers(m_list); }

    _OBJECTPTRS* m_list = nullptr;
};

TEST_F(AreaQueryTest, RadiusResultsComeInCellOrderAndNeverTwice)
{
    // The objects are created in an order unlike the expected one, so the result can't pass by
    // following creation order.
    _OBJECT* east = create(1, 1300, 1000);  // cell (5, 3)
    _OBJECT* north = create(1, 1000, 700);  // cell (3, 2)
    _OBJECT* other = create(2, 1000, 1000); // party 2's grid comes after party 1's
    _OBJECT* here = create(1, 1000, 1000);  // cell (3, 3)
    create(1, 1400, 1000);                  // 400 away
    // The radius is inclusive: the objects to the north and east are exactly 300 away and count.
    // Order goes by party grid first and then by cell, row before column.
    EXPECT_TRUE(collectObjectsInRadius(m_list, 1000, 1000, 300));
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{north, here, east, other}));
    // A second run adds nothing.
    EXPECT_FALSE(collectObjectsInRadius(m_list, 1000, 1000, 300));
    // The second call returned false although all four objects still match, because the result
    // reports additions to the list and not matches.
    EXPECT_EQ(m_list->lObjectCnt, 4);
}

TEST_F(AreaQueryTest, AVisitSeesWhatTheRadiusListHoldsInItsOrder)
{
    const std::vector<_OBJECT*> objects = {create(1, 1300, 1000), create(1, 1000, 700), create(2, 1000, 1000),
                                           create(1, 1000, 1000), create(1, 1400, 1000), create(3, 1010, 990)};
    // Party 3 is made active, so the hidden key is the one reason left for this object to be
    // missing.
    objects[5]->sOpsId |= kHiddenKeyBit;
    g_parties[3].bActive = 1;
    // Radius 0 meets only the objects exactly on the point, 300 ends on two others, and 512 also
    // takes in the one 400 away.
    for (const int32_t radius : {0, 10, 300, 512}) {
        // Without clearing, objects from the smaller radius would remain, and the query would
        // report only what is new, unlike the visit.
        clearObjectPtrs(m_list);
        const bool listed = collectObjectsInRadius(m_list, 1000, 1000, radius);
        std::vector<_OBJECT*> visited;
        // The callback is a plain function pointer, so the lambda can't capture anything and the
        // vector travels through the context pointer.
        const bool any = visitObjectsInRadius(
            1000, 1000, radius, [](void* c, _OBJECT* o) { static_cast<std::vector<_OBJECT*>*>(c)->push_back(o); },
            &visited);
        EXPECT_EQ(any, listed) << radius;
        EXPECT_EQ(visited, found()) << radius;
    }
}

TEST_F(AreaQueryTest, ARectangleVisitSeesWhatTheRectangleListHoldsInItsOrder)
{
    // Across cell edges, on the rectangle's edges, hidden, in an inactive party, a deleted record.
    const std::vector<_OBJECT*> objects = {create(1, 1300, 1000), create(1, 1000, 700),  create(2, 1000, 1000),
                                           create(1, 1000, 1000), create(1, 1400, 1000), create(3, 1010, 990),
                                           create(4, 1020, 980),  create(1, 900, 900),   create(1, 1100, 1100),
                                           create(2, 899, 1000),  create(1, 1050, 1050)};
    // Three objects each carry another reason for exclusion: a hidden key, an inactive party and a
    // deleted record. The test doesn't name who is left out; it requires that list and visit
    // agree.
    objects[5]->sOpsId |= kHiddenKeyBit;
    g_parties[3].bActive = 1;
    g_parties[4].bActive = 0;
    objects[10]->bDeleted = 1;
    // The second rectangle is the first with its corners swapped, the fourth is a single point,
    // and the fifth just misses the objects on the edges at 900 and 1100. The last begins at
    // negative coordinates, off the map.
    const struct {
        int32_t rect[4];
    } cases[] = {{{900, 900, 1100, 1100}},  {{1100, 1100, 900, 900}}, {{0, 0, 4095, 4095}},
                 {{1000, 1000, 1000, 1000}}, {{901, 901, 1099, 1099}}, {{3000, 3000, 3100, 3100}},
                 {{-500, -500, 1000, 700}}};
    for (const auto& c : cases) {
        clearObjectPtrs(m_list);
        const bool listed = collectObjectsInRect(c.rect, m_list);
        std::vector<_OBJECT*> visited;
        const bool any = visitObjectsInRect(
            c.rect, [](void* v, _OBJECT* o) { static_cast<std::vector<_OBJECT*>*>(v)->push_back(o); }, &visited);
        EXPECT_EQ(any, listed) << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
        EXPECT_EQ(visited, found()) << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
    }
}

TEST_F(AreaQueryTest, APartyQueryReadsOneGridAndInactivePartiesTakeNoPart)
{
    _OBJECT* mine = create(1, 1000, 1000);
    create(2, 1010, 1000);
    // Party 2's object is only 10 away and well inside the radius, so the party filter alone keeps
    // it out.
    EXPECT_TRUE(collectPartyObjectsInRadius(m_list, 1000, 1000, 100, 1));
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{mine}));
    // The party filter leaves the active flags as they were.
    EXPECT_TRUE(g_parties[2].bActive);

    clearObjectPtrs(m_list);
    g_parties[2].bActive = 0;
    const int32_t rect[4] = {1100, 1100, 900, 900};  // normalised
    EXPECT_TRUE(collectObjectsInRect(rect, m_list));
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{mine}));
    clearObjectPtrs(m_list);
    // Asking for party 2 directly doesn't override its inactive flag, although its object lies
    // inside this rectangle.
    EXPECT_FALSE(collectPartyObjectsInRect(rect, m_list, 2));
}

TEST_F(AreaQueryTest, KeysWithBit30NeverAppear)
{
    _OBJECT* shown = create(1, 1000, 1000);
    _OBJECT* hidden = create(1, 1000, 1010);
    hidden->sOpsId |= kHiddenKeyBit;
    const int32_t rect[4] = {900, 900, 1100, 1100};
    // The list is deliberately not cleared between the four queries. A hidden object let through
    // by any of them would still be there at the single check below.
    collectObjectsInRect(rect, m_list);
    collectObjectsInRadius(m_list, 1000, 1000, 100);
    collectHostileObjectsInRadius(m_list, 1000, 1000, 100, 2, false);
    collectObjectsInDiamond(m_list, 1000, 1000);
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{shown}));
}

TEST_F(AreaQueryTest, TheDiamondKeepsHalfAsMuchNorthAsEast)
{
    struct Case {
        int16_t dx, dy;
        bool kept;
    };
    // The cases fit |dx| + 2 * |dy| <= 128. For (100, -14) that is 100 + 28 = 128 and kept, for
    // (100, -15) it is 130 and dropped. The limits are thus 128 to the east or west and 64 to the
    // north or south.
    const Case cases[] = {{100, -14, true}, {100, -15, false}, {100, 14, true}, {-128, 0, true}, {-129, 0, false},
                          {0, 64, true},    {0, 65, false}};
    for (const Case& c : cases) {
        clearObjectPtrs(m_list);
        _OBJECT* object = create(1, int16_t(2000 + c.dx), int16_t(2000 + c.dy));
        collectObjectsInDiamond(m_list, 2000, 2000);
        EXPECT_EQ(isInObjectPtrs(m_list, object), c.kept) << c.dx << ", " << c.dy;
        // Each case removes its object again, so the next query meets only its own.
        deleteObject(world(), object->sObjNr, &world().mainUsed, &world().mainFree);
    }
}

TEST_F(AreaQueryTest, Relation32IsHostileOneWay)
{
    _OBJECT* two = create(2, 1000, 1000);
    _OBJECT* five = create(5, 1010, 1000);
    // The relation is set from party 2 to party 5 only. Party 2's query therefore finds the
    // other's object, while party 5's query finds nothing.
    g_partyRelations.setRelation(32, 2, 5);
    collectHostileObjectsInRadius(m_list, 1000, 1000, 100, 2, false);
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{five}));
    clearObjectPtrs(m_list);
    EXPECT_FALSE(collectHostileObjectsInRadius(m_list, 1000, 1000, 100, 5, false));
    // Only what party 2 sees, when asked.
    clearObjectPtrs(m_list);
    EXPECT_FALSE(collectHostileObjectsInRadius(m_list, 1000, 1000, 100, 2, true));
    // With the last argument true, hostility alone isn't enough: the target must also be flagged
    // visible to the asking party, here index 2.
    five->partyVisibility[2] = 1;
    EXPECT_TRUE(collectHostileObjectsInRadius(m_list, 1000, 1000, 100, 2, true));
    (void)two;
}

TEST_F(AreaQueryTest, TheKeyQueryFindsTheCarrierWithinTheRadius)
{
    _OBJECT* carrier = create(1, 1000, 1000);
    // The carrier is 50 from the first centre and so within 100. From the second centre it is 200
    // away, and a matching key doesn't help.
    EXPECT_TRUE(collectKeyObjectsInRadius(m_list, carrier->sOpsId, 1000, 1050, 100));
    EXPECT_EQ(found(), (std::vector<_OBJECT*>{carrier}));
    clearObjectPtrs(m_list);
    EXPECT_FALSE(collectKeyObjectsInRadius(m_list, carrier->sOpsId, 1000, 1200, 100));
    EXPECT_FALSE(collectKeyObjectsInRadius(m_list, 123456, 1000, 1000, 100));
    EXPECT_EQ(findObjectByOpsIdB(carrier->sOpsId), carrier);
}

TEST_F(AreaQueryTest, QueriesBeforeTheGridsAreBuiltFindNothing)
{
    create(1, 1000, 1000);
    // The object still exists, but the grids it was entered in are gone. Area queries and picking
    // must answer with nothing instead of reading cells that aren't there.
    world().clearSectorGrids();
    const int32_t rect[4] = {0, 0, 4000, 4000};
    EXPECT_FALSE(collectObjectsInRect(rect, m_list));
    EXPECT_FALSE(collectObjectsInRadius(m_list, 1000, 1000, 100));
    EXPECT_EQ(pickObjectAt(1000, 1000, 2), nullptr);
}

class PickingTest : public AreaQueryTest {
protected:
    _OBJECT* selectable(_OBJECT* object)
    {
        // Picking in mode 1 needs both flags. Index 1 is the local party in these tests.
        object->bSelectable = 1;
        object->partyVisibility[1] = 1;
        return object;
    }
};

TEST_F(PickingTest, AUnitBeatsANearerBuildingCentre)
{
    _OBJECT* unit = selectable(create(1, 1000, 1000));
    _OBJECT* building = selectable(create(1, 1010, 1000, kBuilding));
    // The point is 2 from the building's centre and 8 from the unit's.
    EXPECT_EQ(pickObjectAt(1008, 1000, 1), unit);
    // Outside the unit's rectangle the building answers.
    EXPECT_EQ(pickObjectAt(1060, 1000, 1), building);
    // Modes 3 and 4 separate at the same point and building: mode 3 answers it, mode 4 does not.
    EXPECT_EQ(pickObjectAt(1060, 1000, 3), building);
    EXPECT_EQ(pickObjectAt(1060, 1000, 4), nullptr);
    // Mode 1 drops what the local party does not see; mode 2 does not ask.
    building->partyVisibility[1] = 0;
    EXPECT_EQ(pickObjectAt(1060, 1000, 1), nullptr);
    EXPECT_EQ(pickObjectAt(1060, 1000, 2), building);
}

TEST_F(PickingTest, Pool2ObjectsComeFirstWhenTheLocalPartySeesThem)
{
    selectable(create(1, 1000, 1000));
    // This record comes from pool 2 and not from the main pool, and it belongs to party 2. Its box
    // and position are set by hand below.
    _OBJECT* marker = createObject(world(), 2, kUnit, 990, 990, 0, 0, 0, 0, 0, &world().pool2Used, &world().pool2Free);
    ASSERT_NE(marker, nullptr);
    marker->bSelectable = 1;
    marker->sBoxWidth = 20;
    marker->sBoxHeight = 20;
    marker->fSubX = 990;
    marker->fSubY = 990;
    // Another party's object the local party does not see.
    EXPECT_NE(pickObjectAt(1000, 1000, 1), marker);
    // This one flag is all that changes between the two picks. It puts the marker ahead of the
    // unit, though the unit's centre lies exactly on the point.
    marker->partyVisibility[1] = 1;
    EXPECT_EQ(pickObjectAt(1000, 1000, 1), marker);
}

class LineQueryTest : public AreaQueryTest {
protected:
    void SetUp() override
    {
        AreaQueryTest::SetUp();
        // The lookup is a global hook, so TearDown removes it again and the other fixtures run
        // without gfx points.
        setTypePointLookup(&barPoints);
    }
    void TearDown() override
    {
        setTypePointLookup(nullptr);
        AreaQueryTest::TearDown();
    }
};

TEST_F(LineQueryTest, TheLineFindsWhatItsGfxPointsOrMapPointMeet)
{
    _OBJECT* bar = create(1, 2000, 2000, kBuilding);  // its points run from 1980 to 2020 at y 2000
    _OBJECT* unit = create(2, 1500, 1500);             // no points: its map point
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2;
        std::vector<_OBJECT*> found;
    };
    // The bar's points at -200 and 200 tenths reach 20 units to each side, so x 2015 crosses it
    // and x 2030 misses. The diagonal shifted by 2 passes the unit at 2 / sqrt(2), about 1.4,
    // which is already too far for a bare map point.
    const Case cases[] = {
        {"across the bar", 2000, 1900, 2000, 2100, {bar}},
        {"across it near its end", 2015, 1900, 2015, 2100, {bar}},
        {"past its end", 2030, 1900, 2030, 2100, {}},
        {"stopping short of it", 2000, 1900, 2000, 1990, {}},
        {"through the unit's point", 1400, 1400, 1600, 1600, {unit}},
        {"1.4 beside the unit's point", 1400, 1402, 1600, 1602, {}},
        {"along the bar", 1900, 2000, 2100, 2000, {bar}},
        {"through both: party 1's grid first", 3000, 3000, 1000, 1000, {bar, unit}},
    };
    for (const Case& c : cases) {
        clearObjectPtrs(m_list);
        EXPECT_EQ(collectObjectsAlongLine(m_list, c.x1, c.y1, c.x2, c.y2), !c.found.empty()) << c.what;
        EXPECT_EQ(found(), c.found) << c.what;
    }
    // An inactive party and a hidden key take no part.
    clearObjectPtrs(m_list);
    // This diagonal runs through both objects. The inactive party removes the unit and the hidden
    // key removes the bar, which leaves nothing to find.
    g_parties[2].bActive = 0;
    bar->sOpsId |= kHiddenKeyBit;
    EXPECT_FALSE(collectObjectsAlongLine(m_list, 1000, 1000, 3000, 3000));
}

}  // namespace
