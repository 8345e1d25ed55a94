// Tests of the building-grid neighbour update: only idle squads close enough are told to dodge.
#include <gtest/gtest.h>

#include <vector>

#include "map/buildgrid/buildgridneighbours.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/sectors.h"

namespace zq {
namespace {

// Checks which squads onCBuildGridInsert tells to dodge a new building. Squads stands in for the
// squad code: the test fills idle, and dodging collects the number of each object told to dodge,
// in call order. The fixture registers it before a test runs, and place puts objects where the
// update can find them.
class Squads : public IBuildGridSquads {
public:
    std::vector<int16_t> idle;
    std::vector<int16_t> dodging;
    bool isIdle(_OBJECT& object) override { return std::count(idle.begin(), idle.end(), object.sObjNr) > 0; }
    void getCenter(_OBJECT& object, int32_t& x, int32_t& y) override
    {
        x = int32_t(objectMapX(object));
        y = int32_t(objectMapY(object));
    }
    int32_t getWidth(_OBJECT&) override { return 40; }
    int32_t getDepth(_OBJECT&) override { return 60; }
    void addDodgeBuildings(_OBJECT& object) override { dodging.push_back(object.sObjNr); }
};

class NeighbourTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(3, 441, {100}).load();
        world().createSectorGrids(2048, 2048);
        setBuildGridSquads(&squads);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it is taken back before the
        // fixture dies.
        setBuildGridSquads(nullptr);
        ObjectWorldTest::TearDown();
    }

    _OBJECT& place(int32_t number, float x, float y, int32_t opsId)
    {
        // Position and id are written first, so both inserts receive the record in its final
        // state.
        _OBJECT& object = *world().mainObject(number);
        object.fSubX = x;
        object.fSubY = y;
        object.sOpsId = opsId;
        opsIdSectorsInsertObject(world().osectors, &object);
        world().opsIds.insert(opsId, &object);
        return object;
    }

    Squads squads;
};

TEST_F(NeighbourTest, OnlyIdleSquadsWithinReachDodge)
{
    _OBJECT& building = *world().mainObject(1);
    building.sGroup = 3;
    building.fSubX = 1000;
    building.fSubY = 1000;
    // Half the fake's depth of 60 gives the 30, so the limit is 130: 100 is inside it, 140 is not.
    place(2, 1100, 1000, 10);  // 100 away, reach 30 + 100
    place(3, 1000, 1120, 11);  // 120 away, but moving
    place(4, 1000, 1140, 12);  // 140 away: too far
    place(5, 1600, 1000, 13);  // outside the cells looked at
    squads.idle = {2, 4, 5};
    onCBuildGridInsert(building);
    EXPECT_EQ(squads.dodging, (std::vector<int16_t>{2}));
    // Object 3 has not moved; becoming idle is enough. dodging is not cleared, so 2 stays listed
    // from the first call.
    squads.idle = {3};
    onCBuildGridInsert(building);
    EXPECT_EQ(squads.dodging, (std::vector<int16_t>{2, 3}));
}

}  // namespace
}  // namespace zq
