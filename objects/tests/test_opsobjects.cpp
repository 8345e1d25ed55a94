// Tests of the creation of a level's placed objects: keys, links, energies, repairs and the opsid
// look-up.
#include "behaviour/party/party.h"
#include "objects/placed/opsobjects.h"
#include "objects/placed/shapeobjects.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Fills the table of placed records, has createOpsObjects turn them into world objects, and checks
// both the objects and the repairs written back to the records. Records must be added before that
// call, and their order counts: an opsid is the record's index plus one, so opsTable().at(1)
// belongs to findObjectByOpsId(2). The fixture supplies the type columns, pools, grids and group
// names that creation reads. The parties, records and shapes live outside the fixture and are
// therefore reset around each test.
constexpr int16_t kUnit = 2;
constexpr int16_t kResource = 9;
constexpr int16_t kBlueResource = 10;
constexpr int16_t kYellowBlue = 700;

class OpsObjectsTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // The parties are global and would otherwise carry state over from an earlier test.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        // Column 1 of the resource type holds 500, the energy expected when a record's name gives
        // none.
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kResource, 98, {1})
            .set(kResource, 1, {500})
            .set(kBlueResource, 98, {1})
            .set(kYellowBlue, 98, {1})
            .set(kGroupShape, 98, {0})
            .load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        // This list decides which group numbers are known. 555 is left out on purpose for the test
        // of an unnamed group.
        CIdString::build(m_names, {{"GROUP_HU_HAR", kUnit}, {"GROUP_RES_EB_GREEN", kResource},
                                   {"GROUP_RES_EB_BLUE", kBlueResource}, {"GROUP_RES_YB_BLUE", kYellowBlue},
                                   {"GROUP_NAVIGATION_POINT", kGroupNavigationPoint}, {"GROUP_3DSHAPE", kGroupShape}});
        setObjectTypeNames(&m_names);
        freeObjectDefinitions();
        shapeObjects().clear();
    }
    void TearDown() override
    {
        freeObjectDefinitions();
        shapeObjects().clear();
        // The list was handed over by address, so it is withdrawn before m_names is destroyed.
        setObjectTypeNames(nullptr);
        world().deleteAllObjects();  // frees the group lists with their last members
        ObjectWorldTest::TearDown();
    }
    // Returns the stored record itself, so a test can still change its fields before creation. A
    // new record already has the flags for creation at level start, which is why one test sets
    // them to 0.
    _OPSRECORD& add(int16_t group, int16_t party = 1, int16_t x = 200, int16_t y = 300)
    {
        return *addOpsRecord(group, party, x, y);
    }

    CIdString m_names;
    platform::ScopedQueuedMessageBox boxes;
};

TEST_F(OpsObjectsTest, PlacedObjectsCarryTheirOpsids)
{
    _OPSRECORD& unit = add(kUnit, 1, 100, 120);
    unit.control = {'S', '1'};
    // The flag only marks the direction as given. The object receives the 8 without it.
    unit.direction = kOpsHasDirection | 8;
    // Takes up opsid 2 but yields no object, as the look-up below confirms.
    add(kGroupNavigationPoint, 0);
    add(kUnit, 2).flags = 0;  // not created at level start
    createOpsObjects(false);

    _OBJECT* object = findObjectByOpsId(1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->sGroup, kUnit);
    EXPECT_EQ(object->sParty, 1);
    EXPECT_EQ(object->sState, 1);
    EXPECT_EQ(object->controlCode[0], 'S');
    EXPECT_EQ(object->sDriveDirection, 8);
    EXPECT_EQ(findObjectByOpsId(2), nullptr);
    EXPECT_EQ(findObjectByOpsId(3), nullptr);
    EXPECT_TRUE(boxes.box.shown().empty());
}

TEST_F(OpsObjectsTest, MissingAndSelfParentsBecomeZeroAndChildrenJoinTheirParents)
{
    add(kUnit);
    // The number is an opsid, not an index: 1 names the record at index 0.
    add(kUnit).parentOpsId = 1;
    add(kUnit).parentOpsId = 3;   // itself
    add(kUnit).parentOpsId = 40;  // no such record
    createOpsObjects(false);
    EXPECT_EQ(opsTable().at(1).parentOpsId, 1);
    EXPECT_EQ(opsTable().at(2).parentOpsId, 0);
    EXPECT_EQ(opsTable().at(3).parentOpsId, 0);
    // The link is also noted on the other side: the parent's record gains a flag it was not given
    // here.
    EXPECT_EQ(opsTable().at(0).flags & kOpsIsParent, kOpsIsParent);
    const _OBJECT* parent = world().mainObject(0);
    const _OBJECT* child = world().mainObject(1);
    EXPECT_EQ(parent->sFormationX, 0);
    EXPECT_EQ(child->sOpsId, 1);  // the child shares its parent's group key
    // With its parent reset to 0 the object keeps its own opsid as its key.
    EXPECT_EQ(findObjectByOpsId(3)->sOpsId, 3);
}

TEST_F(OpsObjectsTest, ResourceEnergyComesFromTheNameOrTheType)
{
    // A number after the comma or a name that is just a number sets the energy. "0" does not count
    // as an amount and, like a missing name, leaves the type's 500.
    const std::pair<const char*, uint16_t> cases[] = {{"Field,750", 750}, {"300", 300}, {"0", 500}, {nullptr, 500}};
    for (const auto& [name, energy] : cases) {
        // Party 3 is given on purpose: a resource object must end up with party 0.
        _OPSRECORD& record = add(kResource, 3);
        if (name)
            record.name = name;
    }
    createOpsObjects(true);
    for (int32_t i = 0; i < 4; ++i) {
        const _OBJECT* object = findObjectByOpsId(i + 1);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ(object->sGroup, kResource);
        EXPECT_EQ(object->sParty, 0) << i;
        EXPECT_EQ(object->sMaxEnergy, cases[i].second) << i;
        EXPECT_EQ(object->sEnergy, cases[i].second) << i;
    }
}

TEST_F(OpsObjectsTest, WithoutEarthResourceTilesGroupTenBecomesSevenHundred)
{
    add(kBlueResource, 0);
    createOpsObjects(false);
    ASSERT_NE(findObjectByOpsId(1), nullptr);
    EXPECT_EQ(findObjectByOpsId(1)->sGroup, kYellowBlue);
    // The record is changed along with the object, so later readers of the table see the same
    // group.
    EXPECT_EQ(opsTable().at(0).group, kYellowBlue);
}

TEST_F(OpsObjectsTest, AnUnnamedGroupBecomesAnInvalidDummyWithOneMessage)
{
    add(kUnit);
    add(555, 1, 64, 96);
    createOpsObjects(false);
    // An assertion, because the next lines index the first message.
    ASSERT_EQ(boxes.box.shown().size(), 1u);
    EXPECT_EQ(boxes.box.shown()[0].caption, "warning only...");
    EXPECT_EQ(boxes.box.shown()[0].text,
              "invalid opsid (2) found:\ngroup: 555\nx,y: 64,96\n!!! converting it to invalid_dummy !!!\n");
    // The bad record is turned into a navigation point and not removed, so the opsids of the
    // records after it do not shift. That group creates no object, hence the null below.
    EXPECT_EQ(opsTable().at(1).group, kGroupNavigationPoint);
    EXPECT_EQ(*opsTable().at(1).name, "invalid_dummy");
    EXPECT_EQ(findObjectByOpsId(2), nullptr);
}

TEST_F(OpsObjectsTest, AReusedSlotsOldOpsidFindsNothing)
{
    add(kUnit);
    createOpsObjects(false);
    _OBJECT* placed = findObjectByOpsId(1);
    ASSERT_NE(placed, nullptr);
    // The look-up compares the object's own opsid with the one asked for. On a mismatch it returns
    // null and also drops the outdated entry, leaving the map empty.
    placed->sOpsId = 70000;  // what a new object in the same slot writes
    EXPECT_EQ(findObjectByOpsId(1), nullptr);
    EXPECT_EQ(world().opsIds.size(), 0u);
}

TEST_F(OpsObjectsTest, ShapeObjectsSurviveTheLevelStart)
{
    // Made directly and before the level start, without a placed record, so creation has to leave
    // it alone.
    _OBJECT* shapeObject = createMainObject(world(), 0, kGroupShape, 40, 50);
    ASSERT_NE(shapeObject, nullptr);
    auto shape = std::make_unique<C3DShapePatch>();
    shape->sX = 40;
    shape->sY = 50;
    shape->vecCV.resize(3);
    // The patch is moved into the registry, which owns it from here on and is asked for it again
    // after creation.
    shapeObjects().attach(*shapeObject, std::move(shape));
    add(kUnit);
    createOpsObjects(false);
    const auto shapes = shapeObjects().liveShapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->vecCV.size(), 3u);
    EXPECT_NE(findObjectByOpsId(1), nullptr);
}

}  // namespace
