// The tile-object Process routine and the tile objects' group handles.
#include "objects/placed/tileobjects.h"

#include "behaviour/animation/animchannels.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/leveltilecommands.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/mintileposlist.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "objects/drawing/animcounter.h"
#include "objects/effects/effecthandlers.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/rect.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int32_t kColTileObjectKind = 115;
constexpr int16_t kColGraphic = 170;
constexpr size_t kTileGroupHandle = 3;
constexpr int16_t kEntering = 1;
constexpr int16_t kRunning = 3;
constexpr int16_t kKindLoop = 0;
constexpr int16_t kKindPingPong = 1;
constexpr int16_t kKindOnDemand = 2;
constexpr int32_t kStartSpread = 500;
constexpr int32_t kCell = 32;
constexpr int32_t kAttributeCell = 16;
constexpr int32_t kGrowthSteps = 32;

// Carries the map calls of runTileObject to the level data. It holds only a reference, so the
// level must outlive it; ProcessTileObject builds one on the stack for each turn.
class LevelTileMap final : public ITileObjectMap {
public:
    explicit LevelTileMap(CLevelData& level) : m_level(level) {}
    void setTile(_TILE* tile, int32_t column, int32_t row, int32_t layer) override
    {
        const int16_t before = m_level.overrideEffect();
        // The override effect is level-wide state. It is changed for this one tile, and only for a
        // layer above 0, then put back so that later tile placing is not affected.
        if (layer > 0)
            m_level.setOverrideEffect(int16_t(layer));
        m_level.setTile(tile, column, row, nullptr);
        m_level.setOverrideEffect(before);
    }
    void clearTile(_TILE* tile, int32_t column, int32_t row) override { m_level.clearTile(tile, column, row, nullptr); }
    void replaceTile(_TILE* from, _TILE* to, int32_t column, int32_t row) override
    {
        m_level.replaceTile(from, to, column, row);
    }
    bool occupied(int32_t column16, int32_t row16, int32_t columns, int32_t rows) override
    {
        return findObjectInAttributeRect(m_level, column16, row16, columns, rows) != 0;
    }

private:
    CLevelData& m_level;
};

int16_t word(const _OBJECT& o, size_t offset)
{
    return readRecordView<int16_t>(o, offset);
}

void setWord(_OBJECT& o, size_t offset, int32_t v)
{
    writeRecordView<int16_t>(o, offset, int16_t(v));
}

// A frame outside the group gives null instead of reading past the tile list.
_TILE* frameTile(const CTileGroup& group, int32_t frame)
{
    return frame >= 0 && size_t(frame) < group.tiles.size() ? group.tiles[size_t(frame)] : nullptr;
}

// Animates the channel from one frame to another once.
void animate(_OBJECT& o, int16_t from, int16_t to)
{
    do_obj_doAnimStart(&o, 0, 0, from, to, word(o, kTileSpeed), true);
}

}  // namespace

// Works in a fixed order: find the cell, place or move the tile, show the frame the counter asks
// for, advance the counter, then decide about opening or closing. The map calls use the frame and
// cell remembered in the record, which must therefore match what is on the map.
void runTileObject(_OBJECT& o, CTileGroup& group, ITileObjectMap& map, int32_t ms)
{
    const auto frames = int32_t(group.tiles.size());
    if (frames == 0)
        return;
    // An empty group ends the turn before this point, so the last frame index below is at least 0.
    o.sAnchorX = o.sAnchorY = 0;
    _rect bounds;
    group.getBounds(bounds, true, false);
    const int32_t width = bounds.x1 - bounds.x0, height = bounds.y1 - bounds.y0;
    // The object stands at the middle of its group, so half the size is taken off to reach the
    // top-left cell: at x 160 with a width of 64, (160 - 32) / 32 = 4.
    const int32_t cellX = (int32_t(o.fSubX) - width / 2) / kCell;
    const int32_t cellY = (int32_t(o.fSubY) - height / 2) / kCell;
    const int16_t last = int16_t(frames - 1);
    _ANIMCNT& channel = o.animChannels[0];
    // Read afresh at each call, since the animation calls change the counter; the clamp keeps it
    // on an existing tile.
    const auto wanted = [&] { return int16_t(std::clamp<int32_t>(channel.sAnimCnt, 0, last)); };

    if (o.sState == kEntering) {
        // A start value of 0 to 499 ms spreads the occupancy checks of objects that enter together
        // over different ticks.
        o.lCounter = rand() % kStartSpread;
        do_obj_doAnimInit(&o, 0, 0);
        map.setTile(frameTile(group, wanted()), cellX, cellY, o.lLongValue);
        setWord(o, kTileShownFrame, wanted());
        setWord(o, kTileCellX, cellX);
        setWord(o, kTileCellY, cellY);
    }
    // After a move the shown tile is taken off the old cells before it is set on the new ones, so
    // no copy stays behind. The frame itself changes only in the next block.
    if (word(o, kTileCellX) != cellX || word(o, kTileCellY) != cellY) {
        map.clearTile(frameTile(group, word(o, kTileShownFrame)), word(o, kTileCellX), word(o, kTileCellY));
        map.setTile(frameTile(group, word(o, kTileShownFrame)), cellX, cellY, o.lLongValue);
        setWord(o, kTileCellX, cellX);
        setWord(o, kTileCellY, cellY);
    }
    // Runs before the counter advances, so a frame reached in this turn appears on the map in the
    // next one.
    if (word(o, kTileShownFrame) != wanted()) {
        map.replaceTile(frameTile(group, word(o, kTileShownFrame)), frameTile(group, wanted()), cellX, cellY);
        setWord(o, kTileShownFrame, wanted());
    }
    stepAnimationCounter(channel, ms);
    const int16_t kind = word(o, kTileKind);
    // The state leaves entering only here, after the first tile was placed. Kinds 0 and 1 start
    // their endless animation now; kind 2 stays still until a check finds its area taken.
    if (o.sState == kEntering) {
        o.sState = kRunning;
        if (kind == kKindLoop || kind == kKindPingPong)
            do_obj_doAnimStart(&o, kind == kKindLoop ? kAnimLoop : kAnimPingPong, 0, 0, last, word(o, kTileSpeed),
                               true);
    }
    // While an opening or closing animation runs, the check timer stands still, so a movement is
    // finished before the area is looked at again.
    if (o.sState != kRunning || kind != kKindOnDemand || isAnimationRunning(channel))
        return;
    o.lCounter += ms;
    if (o.lCounter < kTileCheckMs)
        return;
    // The remainder is carried over: 2030 ms leaves 30. A long tick of 4100 ms still makes one
    // check and leaves 100.
    o.lCounter %= kTileCheckMs;
    // The map is asked in 16-unit cells, two to each 32-unit tile cell: cell 5 becomes 10, and a
    // width of 64 covers 4 columns.
    const bool taken = map.occupied(2 * cellX, 2 * cellY, width / kAttributeCell, height / kAttributeCell);
    const int16_t at = int16_t(std::clamp<int32_t>(channel.sAnimCnt, 0, last));
    // Opening starts only from the first frame and closing only from the last. The test for last >
    // 0 keeps a one-tile group, where both are frame 0, from closing at every check.
    if (taken && at == 0)
        animate(o, 0, last);
    else if (!taken && at == last && last > 0)
        animate(o, last, 0);
}

void ProcessTileObject(_OBJECT* object)
{
    if (!object)
        return;
    // The handle is looked up on the first turn that finds it 0, and kept in the record from then
    // on.
    if (!object->hGfx[kTileGroupHandle])
        resolveTileObjectGroup(*object);
    CTileGroup* group = tileObjectGroup(*object);
    CLevelData* level = currentLevelData();
    if (!group || !level)
        return;
    LevelTileMap map(*level);
    runTileObject(*object, *group, map, getGameTimeElapsed());
}

_OBJECT* createTileGroupGrowth(CObjectWorld& world, CTileGroup& group, int32_t x, int32_t y, int32_t duration,
                               int32_t tileSet)
{
    const auto process = handlerTable().add(HandlerKind::Process, &ProcessTileGroupGrowth, "ProcessTileGroupGrowth");
    // Every machine runs the tile commands: the object is not announced.
    const int32_t announce = world.announce;
    // Announcing is switched off just for this creation and restored before the null test, so a
    // failed creation restores it too.
    world.announce = 0;
    _OBJECT* o = createObject(world, 0, 0, int16_t(x), int16_t(y), process, 0, 0, 0, 0, &world.mainUsed,
                              &world.mainFree);
    world.announce = announce;
    if (!o)
        return nullptr;
    o->hGfx[kTileGroupHandle] = effectGfxHandle(group.name.c_str());
    // Two general fields are reused: the activity period holds the whole duration and the long
    // value the tile set, both read by runTileGroupGrowth.
    o->lActivityPeriod = duration;
    o->lLongValue = tileSet;
    _rect bounds;
    group.getBounds(bounds, true, true);
    o->sBoxWidth = int16_t(bounds.x1 - bounds.x0);
    o->sBoxHeight = int16_t(bounds.y1 - bounds.y0);
    o->lCounter = 0;
    setWord(*o, kGrowthStep, 0);
    return o;
}

// Takes as many steps as the elapsed time covers. With a duration of 3200 ms a step is due every
// 100 ms, so a turn of 250 ms takes two steps and leaves 50 in the counter.
void runTileGroupGrowth(_OBJECT& o, CTileGroup* group, CLevelData& level, int32_t ms)
{
    if (!group) {
        o.bDeleted = 1;
        return;
    }
    const int32_t period = o.lActivityPeriod / kGrowthSteps;
    if (period < 1)
        return;
    const int32_t cellX = int32_t(o.fSubX) / kCell, cellY = int32_t(o.fSubY) / kCell;
    o.lCounter += ms;
    // The deletion test stops the catching up after the last step; a long tick would otherwise go
    // on changing a group that was already cleared.
    while (o.lCounter >= period && !o.bDeleted) {
        o.lCounter -= period;
        CMinTilePosList changed;
        // Set before each step because the tile set is state of the level, not an argument of the
        // call below.
        level.setCurrentTileSet(o.lLongValue);
        level.adjustTileGroupEffect(*group, cellX, cellY, 1, &changed, false);
        setWord(o, kGrowthStep, word(o, kGrowthStep) + 1);
        if (word(o, kGrowthStep) >= kGrowthSteps) {
            level.clearTileGroup(*group, cellX, cellY, nullptr, false);
            o.bDeleted = 1;
            // The refresh callback is optional. The box is rounded up to whole cells, so a width
            // of 70 refreshes 3 columns.
            if (TileCommandMinimapRefresh refresh = tileCommandMinimapRefresh())
                refresh(cellX, cellY, (o.sBoxWidth + kCell - 1) / kCell, (o.sBoxHeight + kCell - 1) / kCell);
        }
    }
}

void ProcessTileGroupGrowth(_OBJECT* object)
{
    if (!object)
        return;
    CLevelData* level = currentLevelData();
    CResString* name = effectGfx(object->hGfx[kTileGroupHandle]);
    CTileGroup* group = name ? name->getTileGroup(true) : nullptr;
    // A name that no longer resolves to a group deletes the object, while a missing level only
    // skips the turn.
    if (!group) {
        object->bDeleted = 1;
        return;
    }
    if (level)
        runTileGroupGrowth(*object, group, *level, getGameTimeElapsed());
}

void resolveTileObjectGroup(_OBJECT& object)
{
    if (object.sGroup <= 0 || typeLong(object.sGroup, kColTileObjectKind) != 1)
        return;
    object.hGfx[kTileGroupHandle] = effectGfxHandle(g_itemDb.getString(object.sGroup, kColGraphic, 0));
    // The type's column 115 carries the animation kind and speed after the marker.
    if (!word(object, kTileSpeed)) {
        setWord(object, kTileKind, typeLong(object.sGroup, kColTileObjectKind, 1));
        setWord(object, kTileSpeed, typeLong(object.sGroup, kColTileObjectKind, 2));
    }
}

CTileGroup* tileObjectGroup(const _OBJECT& object)
{
    CResString* name = effectGfx(object.hGfx[kTileGroupHandle]);
    return name ? name->getTileGroup(true) : nullptr;
}

}  // namespace zq
