#pragma once
// A moving test object: a zeroed record with a path, its speed factor 1, no path speed limit and an
// own queue of 8, and object messages whose session role the test chooses.

#include "movement/movement.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zq::test {

// Session roles without a message layer.
class RoleMessages : public IObjectMessages {
public:
    bool host = false;
    bool client = false;
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
};

inline void initMovingObject(_OBJECT& object, float x, float y, const std::vector<_vector2D>& path)
{
    std::memset(static_cast<void*>(&object), 0, sizeof(object));
    object.sObjNr = 3;
    object.sHostObjNr = 3;
    object.sGroup = -1;
    object.fGpeSpeedFactor = 1.0f;
    object.sMovCmdCapacity = kMovCmdCapacity;
    object.lObjAttribs2 = 1u << 24;  // the path speed limit keeps out: the tests set the speeds
    object.fSubX = x;
    object.fSubY = y;
    object.sMapPointX = int16_t(x);
    object.sMapPointY = int16_t(y);
    if (!path.empty()) {
        setObjectPath(object, path);
        do_obj_popPathPoint(object, false);
    }
}

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillDirectionTables();
        setObjectMessages(&roles);
    }
    void TearDown() override
    {
        freeObjectPath(object);
        setObjectMessages(nullptr);
    }

    RoleMessages roles;
    _OBJECT object{};
    MotionParams params{200.0f, 100.0f};
};

}  // namespace zq::test
