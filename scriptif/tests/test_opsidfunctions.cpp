// The placed-object, trigger and squad-creation script functions: the table read by index and by
// opsid (offsets, directions, parents and children, absent opsids), the triggers, the shape object
// near a point, and game::addObject telling a host's clients of the squad it makes.
#include "commands/protocol/netmsgids.h"
#include "map/missions/triggers.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kOffsetType = 20;  // column 9: position offset (3, -2)
constexpr int16_t kShape = 74;
constexpr int16_t kNavigationPoint = 72;

// One row of the test's table, in the order the braces below fill it. The top bit of direction
// (0x8000) marks it as set and the remaining bits hold the angle, so 0x8000 | 90 reads back as 90.
struct Placed {
    int16_t group;
    int16_t party;
    int16_t x;
    int16_t y;
    int16_t opsId;
    int16_t parent;
    int16_t value;
    uint16_t direction;
};

// Runs script texts against a table of four placed records, with opsid 4 as the parent of 5 and 6.
// The table, the trigger pointer and the script record are global, so SetUp refills or clears them
// and TearDown gives back the pointer.
class OpsIdFunctionsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        test::TypeTable()
            .set(test::kSoldier, 98, {3})
            .set(test::kSoldier, 1, {300})
            .set(kOffsetType, 9, {3, -2})
            .set(kShape, 1, {100})
            .set(kShape, 98, {4})
            .set(kNavigationPoint, 1, {100})
            .load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        const std::vector<Placed> records = {
            {kOffsetType, 1, 100, 200, 4, 0, 17, 0x8000 | 90},
            {test::kSoldier, 2, 300, 310, 5, 4, -1, 0},
            {kNavigationPoint, 0, 50, 60, 6, 4, 0, 0x8000 | 270},
            {test::kSoldier, 3, 0, 0, 7, 0, 0, 45},  // a direction without its marking bit
        };
        COpsTable& table = opsTable();
        table.clear();
        // The count has to be set before the loop, because at() hands out a reference to a record
        // that must already exist.
        table.setCount(int32_t(records.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            const Placed& p = records[i];
            _OPSRECORD& r = table.at(int32_t(i));
            r.group = p.group;
            r.party = p.party;
            r.x = p.x;
            r.y = p.y;
            r.opsId = p.opsId;
            r.parentOpsId = p.parent;
            r.value = p.value;
            r.direction = p.direction;
        }
        // The scripts' trigger functions work on this fixture's own set, which lets a test inspect
        // it afterwards. TearDown must unset the pointer before the member is destroyed.
        setGameTriggers(&triggers);
        scriptRecord().clear();
    }
    void TearDown() override
    {
        setGameTriggers(nullptr);
        freeObjectDefinitions();
        GroupWorldTest::TearDown();
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() { return scriptRecord().ints; }

    CTriggers triggers;
    CScriptIG script;
};

TEST_F(OpsIdFunctionsTest, TheTableIsReadByIndexAndByOpsId)
{
    ASSERT_TRUE(run("record(opsid::getCount()); record(opsid::getAt(0)); record(opsid::getAt(3));"
                    "record(opsid::getAt(4)); record(opsid::getAt(-1));"
                    "record(opsid::getPosX(4)); record(opsid::getPosY(4)); record(opsid::getValue(4));"
                    "record(opsid::getGroup(5)); record(opsid::getParty(5)); record(opsid::getParent(5));"
                    "record(opsid::getParentOpsId(6));"))
        << script.getError();
    // Index and opsid are different keys: index 0 holds opsid 4, and the indexes 4 and -1 lie
    // outside and give -1. Opsid 4 stands at (100, 200) and its type adds (3, -2), hence 103 and
    // 198.
    EXPECT_EQ(ints(), (std::vector<int32_t>{4, 4, 7, -1, -1, 103, 198, 17, test::kSoldier, 2, 4, 4}));
}

TEST_F(OpsIdFunctionsTest, DirectionsAreReadOnlyWhereMarkedAndNavigationPointsGiveAngles)
{
    // Opsid 4: marked 90; 6: a navigation point marked 270; 7: unmarked; 99: absent.
    ASSERT_TRUE(run("record(opsid::getDirection(4)); record(opsid::getNPAngle(4));"
                    "record(opsid::getDirection(6)); record(opsid::getNPAngle(6));"
                    "record(opsid::getDirection(7)); record(opsid::getNPAngle(7));"
                    "record(opsid::getDirection(99)); record(opsid::getNPAngle(99));"))
        << script.getError();
    // The two functions exclude each other: a navigation point gives its angle through getNPAngle
    // only, any other type through getDirection only. Opsid 7 holds 45, but without the marking
    // bit that counts as no direction.
    EXPECT_EQ(ints(), (std::vector<int32_t>{90, -1, -1, 270, -1, -1, -1, -1}));
}

TEST_F(OpsIdFunctionsTest, AbsentOpsIdsAnswerTheirNoneValues)
{
    ASSERT_TRUE(run("record(opsid::getPosX(99)); record(opsid::getPosY(99)); record(opsid::getValue(99));"
                    "record(opsid::getGroup(99)); record(opsid::getParent(99)); record(opsid::getParty(99));"))
        << script.getError();
    // Parent and party answer 0 where the others answer -1. A value of -1 is no proof of absence,
    // however: opsid 5 is in the table with exactly that value.
    EXPECT_EQ(ints(), (std::vector<int32_t>{-1, -1, -1, -1, 0, 0}));
}

TEST_F(OpsIdFunctionsTest, ChildrenReplaceTheArraysElementsInTableOrder)
{
    // The 77 put in beforehand shows that the array is replaced, not extended. Opsid 5 has no
    // children, so the second call must also empty the array that still holds 5 and 6.
    ASSERT_TRUE(run("int c[]; c.add(77); record(opsid::getChildren(4, c)); record(c.size); record(c[0]);"
                    "record(c[1]); record(opsid::getChildren(5, c)); record(c.size);"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{2, 2, 5, 6, 0, 0}));
}

TEST_F(OpsIdFunctionsTest, TriggersAreCreatedFiredAndAnUnknownOneCountsAsFired)
{
    ASSERT_TRUE(run("int a; int b; a = trigger::create(); b = trigger::create(); record(a); record(b);"
                    "record(trigger::isFired(a)); record(trigger::fire(b)); record(trigger::isFired(b));"
                    "record(trigger::isFired(500)); record(trigger::fire(500));"))
        << script.getError();
    // Ids count up from 0, so 0 is a valid trigger and must not be used to mean none.
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(triggers.triggers().size(), 2u) << "firing an unknown id makes none";
}

TEST_F(OpsIdFunctionsTest, TheShapeObjectNearAPointIsANeutralShapeWithin20Pixels)
{
    g_parties[0].bActive = 1;
    g_parties[1].bActive = 1;
    _OBJECT* shape = create(kShape, 0, 1000, 1000);
    // This soldier is only 5 pixels from the first query point and the shape is 10 away. The shape
    // is still the answer, so the type is tested and not just the distance.
    create(test::kSoldier, 0, 1005, 1000);
    create(kShape, 1, 2000, 2000);  // a shape of another party is not one
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(run("record(game::getShapeObjectNear(1010, 1000)); record(game::getShapeObjectNear(1030, 1000));"
                    "record(game::getShapeObjectNear(2000, 2000));"))
        << script.getError();
    // (1010, 1000) is 10 pixels from the shape and finds it; (1030, 1000) is 30 away and gives 0.
    // The last query hits a shape exactly, but party 1 owns it, so it is 0 as well.
    EXPECT_EQ(ints(), (std::vector<int32_t>{objectToHandle(shape), 0, 0}));
}

TEST_F(OpsIdFunctionsTest, AHostTellsItsClientsOfTheObjectsAndTheSquadAddObjectMakes)
{
    beHost();
    ASSERT_TRUE(run("record(game::addObject(5, 1, 500, 500, 1, 3));")) << script.getError();
    ASSERT_EQ(ints().size(), 1u);
    EXPECT_NE(objectFromHandle(uint32_t(ints()[0])), nullptr);
    const std::vector<uint16_t> sent = opcodes();
    // Three objects are announced but only two append messages follow, one fewer than the squad
    // has members.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), NETMSG_ADDOBJECT), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), NETMSG_APPENDCMDGROUP), 2);
    // The switch belongs to the world and not to the call, so addObject must restore it or later
    // object creation would run with it still changed.
    EXPECT_EQ(world().announce, 0) << "the switch is put back";
}

}  // namespace
}  // namespace zq
