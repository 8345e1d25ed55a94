// Tests of animation states: looping and chained channels, distance-driven channels, direction,
// hold marks, pause and refresh, the column byte, and tile-group animation in the level's layers.
#include "animtestworld.h"
#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/buildings/controlsequences.h"
#include "behaviour/buildings/tganimstates.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tiles/tile.h"
#include "objects/drawing/animcounter.h"

#include <algorithm>
#include <memory>

using namespace zq;
using namespace zq::test;

namespace {

// States are named by their item-database column. Messages carry them in one byte as the column
// less 251, so 300 travels as 49, 301 as 50 and 302 as 51.
constexpr uint16_t kLoop = 300;
constexpr uint16_t kOnce = 301;
constexpr uint16_t kAfter = 302;
constexpr int16_t kEndEvent = 339;

// step() passes false to the advance, which lets time run and end events fire; tests pass true
// when they want the frame words recomputed only.
class AnimStateTest : public AnimWorldTest {
protected:
    // Advances one frame of `ms` and answers channel 0's frame word.
    int16_t step(int32_t ms)
    {
        frame(ms);
        do_animstate_advance(&object(), false);
        return channelFrame(object(), 0);
    }
};

TEST_F(AnimStateTest, EndModeZeroLoopsEveryFrameTimeAndNeverEnds)
{
    setState(kLoop, {{.frames = {0, 1, 2, 3}, .frameTime = 100}});
    load();
    do_obj_setAnimState(&object(), kLoop, false);
    EXPECT_EQ(object().sAnimState, kLoop);
    std::vector<int16_t> shown;
    for (int32_t i = 0; i < 10; ++i)
        shown.push_back(step(50));
    // Steps of 50 ms against a frame time of 100 ms: the time reads 50, 100, 150 and so on, so the
    // frame changes on every second step. At 400 ms the list wraps to frame 0, and at 500 ms frame
    // 1 shows again.
    EXPECT_EQ(shown, (std::vector<int16_t>{0, 1, 1, 2, 2, 3, 3, 0, 0, 1}));
    EXPECT_TRUE(isAnimationRunning(object().animChannels[0]));
    EXPECT_TRUE(firedEvents().empty());
}

TEST_F(AnimStateTest, EndModeTwoFiresItsEventOnceAndTheHostChainsAndTellsTheClients)
{
    setState(kOnce, {{.frames = {4, 5}, .frameTime = 100, .endMode = 2, .next = kAfter, .endEvent = kEndEvent}});
    setState(kAfter, {{.frames = {9}, .frameTime = 100}});
    load();
    beHost();
    do_obj_setAnimState(&object(), kOnce, false);
    EXPECT_EQ(tail(1), (std::vector<uint8_t>{uint8_t(kOnce - 251)}));
    // 100 ms in, the second and last frame is up, but the channel has not ended yet.
    EXPECT_EQ(step(100), 5);
    EXPECT_EQ(object().sAnimState, kOnce);
    step(100);  // the channel ends on its last frame
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, kEndEvent}}));
    EXPECT_EQ(object().sAnimState, kAfter);
    // The host follows the chain itself and sends message 990, low byte first, with the state byte
    // of kAfter, 51.
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{990 & 0xFF, 990 >> 8, uint8_t(kAfter - 251)}));
    step(100);
    step(100);
    // Two more steps run in the new state and must not fire the old end event again.
    EXPECT_EQ(firedEvents().size(), 1u);
}

TEST_F(AnimStateTest, AClientShowsTheNextStateOnlyWhenTheMessageArrives)
{
    setState(kOnce, {{.frames = {4, 5}, .frameTime = 100, .endMode = 2, .next = kAfter}});
    setState(kAfter, {{.frames = {9}, .frameTime = 100}});
    load();
    beClient();
    do_obj_setAnimState(&object(), kOnce, false);
    // Taken after the state was set, so the comparison below covers only what the two steps write.
    const int32_t before = written();
    step(100);
    step(100);
    // The channel has run its 200 ms, yet the client neither chains nor sends anything.
    EXPECT_EQ(object().sAnimState, kOnce);
    EXPECT_EQ(written(), before);
    applyAnimStateSet(&object(), uint8_t(kAfter - 251));
    EXPECT_EQ(object().sAnimState, kAfter);
    // The state set by the message starts with its own first frame, 9.
    EXPECT_EQ(step(10), 9);
}

TEST_F(AnimStateTest, ADyingObjectWhoseChainEndsIsRemoved)
{
    setState(kOnce, {{.frames = {4}, .frameTime = 100, .endMode = 2, .next = kAfter}});
    load();
    do_obj_setAnimState(&object(), kOnce, false);
    // Set after the state has started, so the object is already dying when its only frame runs out
    // after 100 ms.
    object().bDestroyed = 1;
    step(100);
    EXPECT_EQ(object().bDeleted, 1);
    // The end leads to removal instead of the chain, so kAfter is not entered.
    EXPECT_EQ(object().sAnimState, kOnce);
}

TEST_F(AnimStateTest, ADistanceDrivenChannelAdvancesOneStepPerMapUnit)
{
    // With time source 1 the frame time counts map units, so a frame time of 1 is one frame for
    // each unit moved.
    setState(kLoop, {{.frames = {0, 1, 2, 3, 4, 5}, .frameTime = 1, .timeSource = 1}});
    load();
    do_obj_setAnimState(&object(), kLoop, false);
    EXPECT_EQ(step(100), 0);  // standing still
    object().line.fValues[1] = 0.6f;  // moved 0.6 units along x
    EXPECT_EQ(step(16), 0);
    EXPECT_EQ(step(16), 1);  // 1.2 units in all
    object().line.fValues[1] = 3.0f;
    // The 0.2 units left over from 1.2 are kept: with 3.0 more they make 3.2, which is three
    // frames on, from 1 to 4, with 0.2 left again.
    EXPECT_EQ(step(16), 4);
    EXPECT_NEAR(object().fAnimDistance, 0.2f, 1e-4f);
}

TEST_F(AnimStateTest, DirectionModesAddTheAimDirection)
{
    // With frame 3 and direction 7, mode 1 adds the direction once (3 + 7 = 10) and mode 2 twice
    // (3 + 14 = 17). Modes 0 and 3 leave the frame alone.
    const struct {
        int32_t mode;
        int16_t expected;
    } cases[] = {{0, 3}, {1, 10}, {2, 17}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each round writes its own table, so the rows of the round before have to go first.
        m_rows.clear();
        setState(kLoop, {{.frames = {3}, .frameTime = 100, .directionMode = c.mode}});
        load();
        // Clears the state left by the round before, which had the same number.
        object().sAnimState = 0;
        object().sAimDirection = 7;
        do_obj_setAnimState(&object(), kLoop, false);
        EXPECT_EQ(step(10), c.expected);
    }
}

TEST_F(AnimStateTest, AHoldingStateHoldsItsChannelUntilItEndsOrAnotherStateTakesIt)
{
    setState(kOnce, {{.frames = {1, 2}, .frameTime = 100, .endMode = 1}});
    setState(kLoop, {{.frames = {0}, .frameTime = 100}});
    load();
    do_obj_setAnimState(&object(), kOnce, true);
    EXPECT_EQ(object().sAnimHoldMark, 1);
    step(100);
    step(100);
    // Two frames of 100 ms are over after the second step.
    EXPECT_EQ(object().sAnimHoldMark, 0);  // the channel ended

    object().sAnimState = 0;
    do_obj_setAnimState(&object(), kOnce, true);
    EXPECT_EQ(object().sAnimHoldMark, 1);
    // This time the hold is released by another state taking the channel, well before the held one
    // has ended.
    do_obj_setAnimState(&object(), kLoop, false);
    EXPECT_EQ(object().sAnimHoldMark, 0);
}

TEST_F(AnimStateTest, PauseFreezesAndARefreshRecomputesWithoutEndEvents)
{
    setState(kOnce, {{.frames = {4, 5}, .frameTime = 100, .endMode = 1, .endEvent = kEndEvent, .offsetsX = {7, 8}}});
    load();
    do_obj_setAnimState(&object(), kOnce, false);
    EXPECT_EQ(step(100), 5);
    // The offsets run parallel to the frames: frame 5 is the second entry, so the second offset,
    // 8, applies.
    EXPECT_FLOAT_EQ(object().fChannelOffsets[0][0], 8.0f);
    EXPECT_EQ(step(0), 5);  // paused: nothing moves
    step(100);  // ends
    ASSERT_EQ(firedEvents().size(), 1u);
    // The frame word and the offset are spoiled on purpose, so the values checked below can only
    // come from the refresh.
    channelFrame(object(), 0) = 0;
    object().fChannelOffsets[0][0] = 0.0f;
    beHost();
    do_animstate_advance(&object(), true);
    EXPECT_EQ(channelFrame(object(), 0), 5);
    EXPECT_FLOAT_EQ(object().fChannelOffsets[0][0], 8.0f);
    // The refresh meets a channel that has already ended and must not fire its event a second
    // time.
    EXPECT_EQ(firedEvents().size(), 1u);
    EXPECT_EQ(tail(2), (std::vector<uint8_t>{995 & 0xFF, 995 >> 8}));
}

TEST_F(AnimStateTest, FrameEventsFireWhenAChannelsFrameChanges)
{
    setState(kLoop, {{.frames = {0, 1, 2}, .frameTime = 100}, {.frames = {0, 1}, .channel = 1, .frameTime = 100}});
    set(kType, kColFrameEvents, longs({1, 0, 340, 1, 1, 341, 2, 0, 342}));
    load();
    do_obj_setAnimState(&object(), kLoop, false);
    // Brings up the first frames, then discards whatever events that fired, so only the next
    // change is looked at.
    step(10);
    firedEvents().clear();
    step(100);
    // The rows are triples of frame, channel and event. At 110 ms both channels go to frame 1,
    // which fires 340 for channel 0 and 341 for channel 1; 342 waits for frame 2.
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, 340}, {0, 341}}));
}

TEST_F(AnimStateTest, EmptyFrameListsAndChannelsOutsideTheSpritesChangeNoFrameWord)
{
    setState(kLoop, {{.frames = {}, .frameTime = 100}, {.frames = {1, 2}, .channel = 3, .frameTime = 100, .endMode = 1}});
    load();
    // A marker value: an empty frame list must leave it standing.
    channelFrame(object(), 0) = 6;
    do_obj_setAnimState(&object(), kLoop, false);
    EXPECT_EQ(step(100), 6);
    // The state is still recorded for the channel, even though it has no frame to show.
    EXPECT_EQ(object().sChannelState[0], kLoop);
    EXPECT_EQ(animChannel(object(), 3)->sLast, 1);  // channel 3 runs but stores no state
    EXPECT_EQ(object().animChannels[3].sMode, -1);  // the fifth counter is untouched
}

TEST_F(AnimStateTest, ColumnBytesRoundTripFrom251To506)
{
    // The 256 columns fill the byte exactly, 251 as 0 and 506 as 255.
    for (int32_t column = 251; column <= 506; ++column)
        EXPECT_EQ(animStateColumnFromByte(animStateColumnByte(uint16_t(column))), column);
}

// Tile-group animation: a table of one piece per frame for channel 0 of the test type.
class TgTables : public ITgAnimTables {
public:
    bool hasTable(int16_t type) const override { return type == 1; }
    // Answers null for any channel but 0 and for a frame without a piece, such as -1 or, with two
    // pieces, 2.
    _TILE* piece(int16_t, int32_t channel, int32_t frame) const override
    {
        return channel == 0 && frame >= 0 && frame < int32_t(pieces.size()) ? pieces[size_t(frame)] : nullptr;
    }
    // Not owned here: the tiles belong to the tile store of the fixture's map.
    std::vector<_TILE*> pieces;
};

// Adds a small level, a map holding the tiles and a table that maps frame n to the nth piece, so a
// test can ask the level which piece lies at the object's place.
class TgAnimStateTest : public AnimStateTest {
protected:
    void SetUp() override
    {
        AnimStateTest::SetUp();
        level.create(256, 256, 1);
        for (int32_t i = 0; i < 2; ++i) {
            auto tile = std::make_unique<_TILE>(makeImageTile(i + 1, 64, 64, true));
            auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
            std::fill(pixels, pixels + 64 * 64, uint16_t(0xF000 + i));
            // Works on the tile through its pointer, so it has to come before the tile is moved
            // into the store.
            map.store(0).cutTile(*tile);
            tables.pieces.push_back(tile.get());
            // Moving the unique pointer leaves the tile where it is, so the address just put into
            // the table stays valid.
            map.tiles(0).add(std::move(tile));
        }
        setTgAnimTables(&tables);
        setTgAnimLevel(&level);
        // A 64 x 64 piece centred on (128, 96) has its top-left corner at (96, 64), which is the
        // cell (3, 2) that placed() asks about.
        object().fSubX = 128.0f;
        object().fSubY = 96.0f;
    }
    void TearDown() override
    {
        // The tables and the level are members of this fixture, so the global pointers to them are
        // cleared before they are destroyed.
        setTgAnimTables(nullptr);
        setTgAnimLevel(nullptr);
        AnimStateTest::TearDown();
    }
    // The piece centred on (128, 96): cell (3, 2).
    bool placed(int32_t frame) { return level.isTilePlaced(tables.pieces[size_t(frame)], 3, 2); }

    // Declared before the level, which is constructed from it; members are destroyed in reverse
    // order, so the map also outlives the level.
    CLevelMap map;
    CLevelData level{map};
    TgTables tables;
};

TEST_F(TgAnimStateTest, AChannelGoingFromFrameThreeToNoneClearsPieceThreeAndPlacesNothing)
{
    // SetUp() made pieces 0 and 1; these are pieces 2 and 3, which the frame words below need.
    for (int32_t i = 2; i < 4; ++i) {
        auto tile = std::make_unique<_TILE>(makeImageTile(i + 1, 64, 64, true));
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        std::fill(pixels, pixels + 64 * 64, uint16_t(0xF000 + i));
        map.store(0).cutTile(*tile);
        tables.pieces.push_back(tile.get());
        map.tiles(0).add(std::move(tile));
    }
    // Stops all channels and gives them no current or previous frame, so the one set next is the
    // only change to place.
    for (int32_t channel = 0; channel < kSpriteChannels; ++channel) {
        object().animChannels[channel].sMode = kAnimStopped;
        channelFrame(object(), channel) = -1;
        channelPrevFrame(object(), channel) = -1;
    }
    channelFrame(object(), 0) = 3;
    do_tg_placeChannelFrames(&object());
    EXPECT_TRUE(placed(3));
    EXPECT_EQ(channelPrevFrame(object(), 0), 3);

    channelFrame(object(), 0) = 2;
    do_tg_placeChannelFrames(&object());
    EXPECT_TRUE(placed(2)) << "a changed frame replaces the piece";
    EXPECT_FALSE(placed(3));
    // Puts piece 3 back, so that the step to -1 starts with 3 as the previous frame.
    channelFrame(object(), 0) = 3;
    do_tg_placeChannelFrames(&object());

    channelFrame(object(), 0) = -1;
    do_tg_placeChannelFrames(&object());
    for (int32_t frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(placed(frame)) << frame;
    EXPECT_EQ(channelPrevFrame(object(), 0), -1);
    // Current and previous frame are both -1 now, so this call has no change to act on.
    do_tg_placeChannelFrames(&object());
    for (int32_t frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(placed(frame)) << "a stopped channel without change places nothing: " << frame;
}

TEST_F(TgAnimStateTest, StartPlacesTheChannelsPieceAndStopTakesItOut)
{
    setState(kLoop, {{.frames = {1, 0}, .frameTime = 100}});
    load();
    beHost();
    do_obj_setAnimState(&object(), kLoop, false);
    // Computes the frame word, 1 as the first entry of the list, which the start below turns into
    // a piece; starting first would place by an old word.
    do_animstate_advance(&object(), true);
    do_tg_animStateStart(&object(), kLoop, 0);
    EXPECT_TRUE(placed(1));
    EXPECT_FALSE(placed(0));
    EXPECT_EQ(channelPrevFrame(object(), 0), 1);
    // Message 991, low byte first, then the state byte 49 and two zero bytes.
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{991 & 0xFF, 991 >> 8, uint8_t(kLoop - 251), 0, 0}));

    do_tg_animStateStop(&object(), kLoop);
    // Stopping takes the piece out and also resets the state, the channel mode and the previous
    // frame, so a later start begins from nothing.
    EXPECT_FALSE(placed(1));
    EXPECT_EQ(object().sAnimState, 0);
    EXPECT_EQ(object().animChannels[0].sMode, -1);
    EXPECT_EQ(channelPrevFrame(object(), 0), -1);
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{992 & 0xFF, 992 >> 8, uint8_t(kLoop - 251)}));
}

TEST_F(TgAnimStateTest, EventListActionsStartAndStopTheTileGroupState)
{
    setState(kLoop, {{.frames = {1}, .frameTime = 100}});
    // A row of seven numbers of which the action, the state column and the value vary; action 16
    // starts the state and 17 stops it.
    const auto line = [](int32_t action, int32_t value) {
        return Cells{CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(action), CIdbWriterCell::makeLong(kLoop),
                     CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(value),  CIdbWriterCell::makeLong(0),
                     CIdbWriterCell::makeLong(0)};
    };
    set(kType, kEndEvent, CIdbWriterCell::makeList(line(16, 1)));
    set(kType, kEndEvent + 1, CIdbWriterCell::makeList(line(17, 0)));
    load();
    EXPECT_TRUE(do_event_fire(&object(), kEndEvent, false));
    EXPECT_EQ(object().sAnimState, kLoop);
    // The row's value, 1, arrives as the tint mode.
    EXPECT_EQ(object().sTgTintMode, 1);
    EXPECT_TRUE(placed(1));  // the frames were computed before the pieces were placed
    EXPECT_FALSE(do_event_fire(&object(), kEndEvent + 1, false));
    EXPECT_FALSE(placed(1));
    EXPECT_EQ(object().sAnimState, 0);
}

TEST_F(TgAnimStateTest, LockedEventsOrATypeWithoutTableChangeNothing)
{
    setState(kLoop, {{.frames = {1}, .frameTime = 100}});
    load();
    do_obj_setAnimState(&object(), kLoop, false);
    do_animstate_advance(&object(), true);
    // Bit 22 locks the object's events, so the start places nothing although the state and its
    // frame word are ready.
    object().lObjAttribs4 = 1u << 22;
    do_tg_animStateStart(&object(), kLoop, 0);
    EXPECT_FALSE(placed(1));
    // The lock is lifted, so in the second half the missing table is the only thing left to
    // prevent placing.
    object().lObjAttribs4 = 0;
    // The table exists for type 1 alone, so 0 finds none.
    object().sGroup = 0;
    do_tg_applyChannelFrame(&object(), 0);
    EXPECT_FALSE(placed(1));
}

TEST_F(TgAnimStateTest, PiecesAreTintedByPartyOrConstruction)
{
    _TILE& piece = *tables.pieces[0];
    object().sParty = 3;
    // The party alone gives no tint while the tint mode is 0.
    EXPECT_EQ(tgPieceTint(object(), piece), kNoTileTint);
    object().sTgTintMode = 1;
    EXPECT_EQ(tgPieceTint(object(), piece), 0x60);  // no construction under way: status 0
    piece.flags = 0x9Au << 24;
    // The piece's flags count as well: with 0x9A in their top byte the result changes from 0x60 to
    // 0xFF83, which is -125 as a signed 16-bit value.
    EXPECT_EQ(tgPieceTint(object(), piece), int16_t(0xFF83));
}

TEST_F(TgAnimStateTest, APlacedPieceCarriesItsTintCode)
{
    setState(kLoop, {{.frames = {1, 0}, .frameTime = 100}});
    load();
    beHost();
    do_obj_setAnimState(&object(), kLoop, false);
    do_animstate_advance(&object(), true);
    object().sParty = 3;
    // Set on piece 1, the one the first frame places, and with the value that gave 0xFF83 in the
    // test before.
    tables.pieces[1]->flags = 0x9Au << 24;
    do_tg_animStateStart(&object(), kLoop, 0);
    ASSERT_TRUE(placed(1));
    uint8_t effect = 0;
    level.getTile(0, 3, 2, &effect);
    // The level hands the tint back as a byte, so only the low half of 0xFF83 is seen.
    EXPECT_EQ(effect, 0x83);
    EXPECT_EQ(level.overrideEffect(), -1);  // the tint applies to the piece alone
}

}  // namespace
