#pragma once
// A route server over a test level: its own object world, path world and server, units placed as
// plain main-pool records, and a door whose controls open and close wall cells of the level.

#include "asciilevel.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/tests/objecttestworld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zq::test {

// Session roles of single play.
class SinglePlayMessages : public IObjectMessages {
public:
    bool isHost() const override { return false; }
    bool isClient() const override { return false; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
};

// A level of w x h cells cut by a wall at column wallX, with an open gap of three rows from gapY;
// the rows of a door in that wall are wall cells until its controls open them.
inline std::vector<std::string> wallLevel(int32_t w, int32_t h, int32_t wallX, int32_t gapY)
{
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (int32_t y = 0; y < h; ++y) {
        if (y < gapY || y > gapY + 2)
            rows[size_t(y)][size_t(wallX)] = '#';
    }
    return rows;
}

class RouteServerTest : public ObjectWorldTest {
protected:
    static constexpr int16_t kUnitType = 1;
    static constexpr int16_t kDoorType = 2;

    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        setObjectMessages(&m_roles);
        TypeTable().set(kUnitType, 98, {3}).set(kDoorType, 98, {4}).load();
        pathWorld.setClock([] { return 0; });
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < m_nextObject; ++i)
            freeObjectPath(*world().mainObject(i));
        setObjectMessages(nullptr);
        ObjectWorldTest::TearDown();
    }

    void useLevel(const std::vector<std::string>& rows)
    {
        level = std::make_unique<AsciiLevel>(rows);
        ASSERT_TRUE(pathWorld.prepath(level->attributes(), "test"));
        server.setLevel(&pathWorld, &level->attributes());
    }

    _OBJECT& addObject(float x, float y, int16_t type = kUnitType)
    {
        _OBJECT& o = *world().mainObject(m_nextObject);
        std::memset(static_cast<void*>(&o), 0, sizeof(o));
        o.sObjNr = int16_t(m_nextObject);
        o.sHostObjNr = int16_t(m_nextObject);
        o.lUniqueId = 70000 + m_nextObject;
        o.sOpsId = 500 + m_nextObject;
        o.sGroup = type;
        o.fSubX = x;
        o.fSubY = y;
        o.sMoveTargetX = int16_t(x);
        o.sMoveTargetY = int16_t(y);
        o.fGpeSpeedFactor = 1.0f;
        world().opsIds.insert(o.sOpsId, &o);
        ++m_nextObject;
        return o;
    }

    void requestMove(const _OBJECT& o, int32_t x, int32_t y, int32_t time = 0, uint32_t options = 0)
    {
        MoveRequest r;
        r.targetX = x;
        r.targetY = y;
        r.time = time;
        r.options = options;
        r.levelWidth = level->width() * 16;
        r.levelHeight = level->height() * 16;
        queueMoveRequest(server, o, r);
    }

    // The server's door controls open ("c_opendoor") or close the three wall cells of a door at
    // column wallX from row doorY, and note each control they were given.
    void useDoorControls(std::vector<std::string>& controls, int32_t wallX, int32_t doorY)
    {
        server.setDoorControls([this, &controls, wallX, doorY](_OBJECT&, const char* control) {
            controls.push_back(control);
            const bool open = std::strcmp(control, "c_opendoor") == 0;
            for (int32_t y = doorY; y < doorY + 3; ++y)
                level->attributes().set(wallX, y, open ? 0u : kWall);
        });
    }

    // Runs frames of ms until the queue is empty; answers the frames it took (-1 when it never
    // emptied within the limit).
    int32_t runFrames(int32_t ms, int32_t limit = 10000)
    {
        for (int32_t frame = 1; frame <= limit; ++frame) {
            server.run(ms);
            if (server.isEmpty())
                return frame;
        }
        return -1;
    }

    std::vector<_vector2D> pathOf(const _OBJECT& o) const
    {
        return pathPointList(o);
    }

    SinglePlayMessages m_roles;
    std::unique_ptr<AsciiLevel> level;
    CPathWorld pathWorld;
    CRouteServer server;
    int32_t m_nextObject = 0;
};

}  // namespace zq::test
