// Tests of the static push-circle objects: one object per group at its first circle, the 18-circle
// limit and circles out of the byte range.
#include "objects/placed/pushcircleobjects.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;

namespace {

// The exception handler is a plain function without a context argument, so the messages gather in
// a global that SetUp empties before each test.
std::vector<std::string> g_raised;

void collect(const _string& message, bool)
{
    g_raised.push_back(message.c_str());
}

class PushCircleObjectsTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        world().setUpPools();
        world().createSectorGrids(8192, 8192);
        g_raised.clear();
        // From here on raised exceptions are recorded in g_raised, which lets a test count them.
        _exception::setHandler(&collect);
    }
    void TearDown() override
    {
        _exception::setHandler(nullptr);
        world().deleteAllObjects();
        ObjectWorldTest::TearDown();
    }
    std::vector<_OBJECT*> circleObjects()
    {
        std::vector<_OBJECT*> objects;
        // Returning 0 lets the walk go on to the next object, so the result holds all push-circle
        // objects in list order.
        forEachObjectPtr(&world().mainUsed, [&](_OBJECT* object) {
            if (object->sGroup == kPushCircleObjectType)
                objects.push_back(object);
            return 0;
        });
        return objects;
    }
};

TEST_F(PushCircleObjectsTest, EachGroupGetsAnObjectAtItsFirstCircle)
{
    // Far from the map's origin, where offsets from (0, 0) would not fit a signed byte.
    const std::vector<_TILEPUSHCIRCLE> circles = {{0, 0, -1}, {6000, 7000, 64}, {6032, 6968, 32}, {0, 0, -1}, {100, 200, 96}};
    // An entry with radius -1 separates groups. The leading one opens no empty group, so five
    // entries make two objects.
    EXPECT_EQ(addPushCircleObjects(circles), 2);
    const std::vector<_OBJECT*> objects = circleObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->fSubX, 6000.0f);
    // Offsets and radii are stored in cells of 32 map units, relative to the group's first circle:
    // 6032 - 6000 gives dx 1, 6968 - 7000 gives dy -1, and a radius of 64 becomes 2.
    ASSERT_EQ(pushCircleCount(*objects[0]), 2);
    const PushCircleEntry first = pushCircleAt(*objects[0], 0);
    const PushCircleEntry second = pushCircleAt(*objects[0], 1);
    EXPECT_EQ(first.dx, 0);
    EXPECT_EQ(first.dy, 0);
    EXPECT_EQ(first.r, 2);
    EXPECT_EQ(second.dx, 1);
    EXPECT_EQ(second.dy, -1);
    EXPECT_EQ(second.r, 1);
    EXPECT_EQ(pushCircleCount(*objects[1]), 1);
    EXPECT_EQ(pushCircleAt(*objects[1], 0).r, 3);
    EXPECT_TRUE(g_raised.empty());
}

TEST_F(PushCircleObjectsTest, MoreThanEighteenCirclesKeepEighteenAndReportEachDroppedOne)
{
    std::vector<_TILEPUSHCIRCLE> circles = {{0, 0, -1}};
    // The circles stand 32 apart, so circle i has offset i. That is why the last one kept, index
    // 17, must show dx 17.
    for (int16_t i = 0; i < 21; ++i)
        circles.push_back({int16_t(100 + 32 * i), 100, 32});
    circles.push_back({100, 100 + 32 * 200, 32});  // 200 cells away: beyond a signed byte
    addPushCircleObjects(circles);
    const std::vector<_OBJECT*> objects = circleObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(pushCircleCount(*objects[0]), 18);
    EXPECT_EQ(pushCircleAt(*objects[0], 17).dx, 17);
    // Of the 21 circles in a row three exceed the limit of 18, and the far circle is dropped too.
    // That makes four messages, one for each dropped circle.
    ASSERT_EQ(g_raised.size(), 4u);
    EXPECT_NE(g_raised[0].find(":\npushcircle/object limit hit.."), std::string::npos) << g_raised[0];
}

}  // namespace
