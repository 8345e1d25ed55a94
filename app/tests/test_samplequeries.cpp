// On the sample level as the dedicated server starts it: the area queries over the sector grids
// find the same objects as a walk of the whole main pool with the filters the callers had before
// they moved (radius, hostile radius, rectangle, whole map), at points all over the map.
#include "app/level/levelstart.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "map/level/levelcalls.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zq {
namespace {

using Filter = std::function<bool(const _OBJECT&)>;

// The pool walk the queries replaced: every live object (filed in a party grid, unless anyObject)
// that passes the filter.
std::vector<int16_t> poolWalk(const Filter& keep, bool anyObject = false)
{
    std::vector<int16_t> out;
    CObjectWorld& world = objectWorld();
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        const _OBJECT* o = world.mainObject(i);
        if (o->lUniqueId != -1 && !o->bDeleted && (anyObject || (o->lObjAttribs3 & kAttr3InPartyGrid)) && keep(*o))
            out.push_back(o->sObjNr);
    }
    return out;
}

// What a query puts into a fresh pooled list, by object number (only those passing the filter).
std::vector<int16_t> query(const std::function<void(_OBJECTPTRS*)>& run, const Filter& keep = nullptr)
{
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(list);
    run(list);
    std::vector<int16_t> out;
    for (const _OBJECT* o : objectPtrsMembers(list)) {
        if (!keep || keep(*o))
            out.push_back(o->sObjNr);
    }
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    std::sort(out.begin(), out.end());
    return out;
}

class SampleQueriesTest : public test::SampleServerTest {
protected:
};

// The first difference between a query and the pool walk, as text; empty when there is none.
template <typename T>
std::string differs(const T& got, const T& want, const std::string& what)
{
    if (got == want)
        return {};
    std::string text = what + ": query";
    for (const auto n : got)
        text += " " + std::to_string(n);
    text += ", pool walk";
    for (const auto n : want)
        text += " " + std::to_string(n);
    return text;
}

bool hasFootprint(const _OBJECT& o)
{
    return getTypeCol11Value0(o.sGroup) > 0;
}

struct Comparison {
    std::string failure;
    int32_t compared = 0;
    int32_t nonEmpty = 0;
    size_t objects = 0;
};

// Compares at a lattice of points 128 apart over the whole map with three radii.
Comparison compareAllOverTheMap()
{
    Comparison c;
    const int32_t width = g_mapPixelSize.width;
    const int32_t height = g_mapPixelSize.height;
    const std::vector<int16_t> all = poolWalk([](const _OBJECT&) { return true; });
    c.objects = all.size();
    for (int32_t y = 0; y <= height; y += 128) {
        for (int32_t x = 0; x <= width; x += 128) {
            for (const int32_t radius : {40, 300, 900}) {
                const std::string at = std::to_string(x) + ", " + std::to_string(y) + " r " + std::to_string(radius);
                const auto within = [&](const _OBJECT& o) { return objectDistanceTo(o, x, y) <= radius; };
                const std::vector<int16_t> near = poolWalk(within);
                c.failure = differs(query([&](_OBJECTPTRS* l) { collectObjectsInRadius(l, x, y, radius); }), near,
                                    "radius at " + at);
                for (const int32_t party : {1, 2}) {
                    for (const bool visibleOnly : {false, true}) {
                        if (!c.failure.empty())
                            return c;
                        const std::vector<int16_t> hostile = poolWalk([&](const _OBJECT& o) {
                            return within(o) && isPartyHostile(party, o.sParty) &&
                                   (!visibleOnly || o.partyVisibility[party] != 0);
                        });
                        c.failure = differs(query([&](_OBJECTPTRS* l) {
                                                collectHostileObjectsInRadius(l, x, y, radius, party, visibleOnly);
                                            }),
                                            hostile,
                                            "hostile to " + std::to_string(party) + (visibleOnly ? " seen" : "") +
                                                " at " + at);
                    }
                }
                if (!c.failure.empty())
                    return c;
                // The rectangle of the route server's obstacle marking, which walked every live object
                // and marks those with a footprint (the level's push-circle holders and map shapes
                // have none and sit in no party grid).
                const int32_t box[4] = {x - radius, y - radius, x + radius, y + radius};
                const std::vector<int16_t> inBox = poolWalk(
                    [&](const _OBJECT& o) {
                        const float ox = objectMapX(o);
                        const float oy = objectMapY(o);
                        return hasFootprint(o) && ox >= float(box[0]) && ox <= float(box[2]) &&
                               oy >= float(box[1]) && oy <= float(box[3]);
                    },
                    true);
                c.failure = differs(query([&](_OBJECTPTRS* l) { collectObjectsInRect(box, l); }, hasFootprint),
                                    inBox, "obstacles in the box at " + at);
                if (!c.failure.empty())
                    return c;
                // The picking square and the scripts' rectangles: the party grids' objects.
                const std::vector<int16_t> filed = poolWalk([&](const _OBJECT& o) {
                    const float ox = objectMapX(o);
                    const float oy = objectMapY(o);
                    return ox >= float(box[0]) && ox <= float(box[2]) && oy >= float(box[1]) && oy <= float(box[3]);
                });
                c.failure = differs(query([&](_OBJECTPTRS* l) { collectObjectsInRect(box, l); }), filed,
                                    "box at " + at);
                if (!c.failure.empty())
                    return c;
                ++c.compared;
                c.nonEmpty += near.empty() ? 0 : 1;
            }
        }
    }
    // The scripts' whole-map set.
    const int32_t map[4] = {0, 0, width, height};
    c.failure = differs(query([&](_OBJECTPTRS* l) { collectObjectsInRect(map, l); }), all, "the whole map");
    return c;
}

TEST_F(SampleQueriesTest, TheGridQueriesFindWhatThePoolWalkFinds)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    test::StartAsDedicatedServer();
    const int16_t state = g_gameState;
    g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
    // Let the level run a little: units move off their placed points and the grids follow them.
    for (int32_t tick = 0; tick < 50 && state == 30; ++tick)
        test::AdvanceGameFrame(40);
    const bool sized = g_mapPixelSize.width > 0 && g_mapPixelSize.height > 0;
    const Comparison c = state == 30 && sized ? compareAllOverTheMap() : Comparison{};
    sample.end();
    ASSERT_EQ(state, 30) << "level not started";
    ASSERT_TRUE(sized);
    EXPECT_EQ(c.failure, "");
    EXPECT_GE(c.objects, 12u) << "the placed parties' objects";
    EXPECT_GT(c.nonEmpty, c.compared / 10) << "the comparison saw objects";
}

}  // namespace
}  // namespace zq
