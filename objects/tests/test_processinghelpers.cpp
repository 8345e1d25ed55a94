// Tests of the object processing helpers: position corrections, aim turning, the height step,
// the sprite animation record, the handler table, marker release, price texts, the guarded
// movement-command insertion and the end of a destroyed building.
#include "objecttestworld.h"

#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/events/events.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/input/markers.h"
#include "hud/screenfader.h"
#include "movement/movcmdqueue.h"
#include "objects/drawing/objectanimation.h"
#include "objects/messages/objectmessages.h"
#include "objects/world/objectptrs.h"
#include "objects/motion/objectsteering.h"
#include "objects/records/pricetext.h"
#include "objects/records/processfnindex.h"
#include "objects/records/typeprops.h"

#include <cstring>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Session roles without a message layer.
class RoleMessages : public IObjectMessages {
public:
    // Both roles start out false, which stands for single play. A test turns on just the role it
    // needs.
    bool host = false;
    bool client = false;
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
};

// The tests work on one bare record held in the fixture, not on an object taken from a pool, so
// each sets exactly the fields its helper reads.
class ProcessingHelperTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Zeroing the whole record gives every test the same start: periods, accumulators,
        // directions and heights at 0. The expected values below count from there.
        std::memset(static_cast<void*>(&m_object), 0, sizeof m_object);
        // The registered pointer refers to a member of this fixture, so TearDown has to take it
        // back before the fixture is destroyed.
        setObjectMessages(&m_roles);
    }
    void TearDown() override
    {
        setObjectMessages(nullptr);
        ObjectWorldTest::TearDown();
    }

    _OBJECT m_object;
    RoleMessages m_roles;
};

TEST_F(ProcessingHelperTest, ACorrectionOfTwoIsWorkedOffInStepsAndALargerOneAtOnce)
{
    // The two values sit on either side of the limit of 2. Exactly 2.0 is still worked off in
    // steps of 0.3, while 2.01 in magnitude is applied whole, and the sign is kept.
    m_object.fCorrectionX = 2.0f;
    m_object.fCorrectionY = -2.01f;
    applyPositionCorrection(m_object);  // single play: nothing
    EXPECT_FLOAT_EQ(m_object.fCorrectionX, 2.0f);

    m_roles.client = true;
    applyPositionCorrection(m_object);
    EXPECT_FLOAT_EQ(m_object.fSubX, 0.3f);
    EXPECT_FLOAT_EQ(m_object.fCorrectionX, 1.7f);
    EXPECT_FLOAT_EQ(m_object.fSubY, -2.01f);
    EXPECT_FLOAT_EQ(m_object.fCorrectionY, 0.0f);
    // This makes seven client calls in all. Six steps of 0.3 give 1.8, and the seventh may add
    // only the remaining 0.2; a full step would overshoot to 2.1.
    for (int32_t i = 0; i < 6; ++i)
        applyPositionCorrection(m_object);
    EXPECT_NEAR(m_object.fSubX, 2.0f, 1e-5f);
    EXPECT_NEAR(m_object.fCorrectionX, 0.0f, 1e-5f);
}

TEST_F(ProcessingHelperTest, TheAimTurnsAtTheAimPeriodElseTheDrivePeriodAndNeverWithoutEither)
{
    struct Case {
        int16_t aimPeriod;
        int16_t drivePeriod;
        int32_t elapsed;
        int16_t aim;
        int32_t accumulator;
    };
    // A positive aim period wins; at 0 or -1 the drive period is used. With 250 ms at period 100
    // the aim makes two steps and 50 ms stay in the accumulator, while 99 ms make no step and are
    // kept whole. Without a usable period the accumulator stays at 0 as well, so no time is saved
    // up for later.
    const Case cases[] = {
        {100, 0, 250, 2, 50},   // two steps, 50 ms kept
        {0, 100, 250, 2, 50},   // the drive period paces the aim
        {-1, 50, 100, 2, 0},
        {0, 0, 1000, 0, 0},     // neither: never turns
        {-1, -1, 1000, 0, 0},
        {100, 0, 99, 0, 99},
    };
    for (const Case& c : cases) {
        m_object.sAimTurnPeriod = c.aimPeriod;
        m_object.sDriveTurnPeriod = c.drivePeriod;
        m_object.sAimDirection = 0;
        // A goal of 8 lies well beyond the two steps a case can make, so reaching the goal never
        // cuts a result short.
        m_object.sAimDirectionWanted = 8;
        m_object.lTurnAccumulator = 0;
        turnAimDirection(m_object, c.elapsed);
        EXPECT_EQ(m_object.sAimDirection, c.aim) << c.aimPeriod << " " << c.drivePeriod;
        EXPECT_EQ(m_object.lTurnAccumulator, c.accumulator) << c.aimPeriod << " " << c.drivePeriod;
    }
}

TEST_F(ProcessingHelperTest, TheHeightClimbsAtTheClimbPeriodWithItsEvents)
{
    TypeTable types;
    // The 10 in column 23 is the climb period: 35 ms give three height steps and leave 5 ms over.
    // The height thus ends at 3, the number set in column 370, and one threshold event is
    // expected.
    types.set(1, 23, {10}).set(1, 370, {3});
    types.load();
    m_object.sGroup = 1;
    m_object.sHeightWanted = 5;
    firedEvents().clear();
    stepObjectHeight(m_object, 35);
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, kEventClimbThreshold}}));
    EXPECT_EQ(m_object.sHeight, 3);
    EXPECT_EQ(m_object.lAltitudeAccumulator, 5);
    EXPECT_FLOAT_EQ(m_object.fHeight, 3.0f);
    // The 5 ms kept plus 100 ms would pay for ten steps, but only two are left to the wanted
    // height of 5.
    stepObjectHeight(m_object, 100);
    EXPECT_EQ(m_object.sHeight, 5);  // never beyond the wanted height

    m_object.sGroup = 2;  // no climb period: the height stays
    m_object.sHeightWanted = 0;
    stepObjectHeight(m_object, 1000);
    EXPECT_EQ(m_object.sHeight, 5);
}

// The frames an animation shows over n steps of one period each.
std::vector<int16_t> frames(_OBJECT& object, int32_t n)
{
    std::vector<int16_t> shown;
    for (int32_t i = 0; i < n; ++i) {
        // Passing the animation's own frame time makes each call worth exactly one period. For a
        // frame time of 0 the call passes 0 ms.
        stepObjectAnimation(object, object.mainAnim.sFrameTime);
        shown.push_back(object.mainAnim.sAnimCnt);
    }
    return shown;
}

TEST_F(ProcessingHelperTest, AnimationModesBounceStopOrRunForever)
{
    // The sequence runs up to the last frame and back to the first, then holds frame 0. The mode
    // itself changes to finished, which is how the end can be told from a pause.
    setObjectAnimation(m_object, 0, kSpriteAnimThereAndBack, 0, 2, 100, 1);
    EXPECT_EQ(frames(m_object, 6), (std::vector<int16_t>{1, 2, 1, 0, 0, 0}));
    EXPECT_EQ(m_object.mainAnim.sMode, kSpriteAnimFinished);

    setObjectAnimation(m_object, 0, kSpriteAnimPingPong, 0, 2, 100, 1);
    EXPECT_EQ(frames(m_object, 8), (std::vector<int16_t>{1, 2, 1, 0, 1, 2, 1, 0}));
    EXPECT_EQ(m_object.mainAnim.sMode, kSpriteAnimPingPong);

    // It starts on frame 1 and runs backwards, so the first step reaches frame 0, the end in that
    // direction, and the later steps stay there.
    setObjectAnimation(m_object, 1, kSpriteAnimOnce, 0, 2, 100, -1);
    EXPECT_EQ(frames(m_object, 3), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(m_object.mainAnim.sMode, kSpriteAnimFinished);

    setObjectAnimation(m_object, 0, kSpriteAnimLoop, 0, 2, 0, 1);  // no period: never advances
    EXPECT_EQ(frames(m_object, 2), (std::vector<int16_t>{0, 0}));
}

TEST_F(ProcessingHelperTest, OneAnimationStepAdvancesOneFrameAndKeepsTheRemainder)
{
    setObjectAnimation(m_object, 0, kSpriteAnimLoop, 0, 9, 100, 1);
    // The 350 ms hold three whole periods of 100, yet the frame moves by one. The other two
    // periods are dropped and only 350 % 100 = 50 ms carry over, so a long gap doesn't make the
    // animation race to catch up.
    stepObjectAnimation(m_object, 350);
    EXPECT_EQ(m_object.mainAnim.sAnimCnt, 1);
    // EXPECT_EQ takes its arguments by reference, which can't bind to a packed member, hence the
    // local copy.
    const int32_t kept = m_object.mainAnim.lTime;  // a packed field
    EXPECT_EQ(kept, 50);
}

TEST_F(ProcessingHelperTest, TheHandlerTableAnswersTheFirstIndex)
{
    // These expectations pin handlers to fixed table positions, so inserting or reordering entries
    // in the table breaks them.
    EXPECT_EQ(getProcessFnIndex(&ProcessNavigationPoint), 21);
    EXPECT_EQ(getProcessFnIndex(&DrawStandardEmitter), 34);
    EXPECT_EQ(getProcessFnIndex(&ProcessDefaultClass3), 1);
    EXPECT_EQ(getProcessFnIndex(&DrawGhostBuilding), 38);
    // The command menu's routines.
    EXPECT_EQ(getProcessFnIndex(&drawObjectCommandMenu), 17);
    EXPECT_EQ(getProcessFnIndex(&onMenuItemEnter), 18);
    EXPECT_EQ(getProcessFnIndex(&onMenuItemLeave), 19);
    EXPECT_EQ(getProcessFnIndex(&onMenuAddUnit), 24);
    // No handler and an unknown handler are told apart: null answers 0, while a function that is
    // not in the table answers -1.
    EXPECT_EQ(getProcessFnIndex(static_cast<ProcessHandler*>(nullptr)), 0);
    EXPECT_EQ(getProcessFnIndex(&ProcessTestUnit), -1);
    // A handler may stand at several positions and the search returns the first, so the answer may
    // be lower than i but never higher. Empty positions are skipped.
    for (int32_t i = 1; i < kProcessFnCount; ++i) {
        if (GenericHandler fn = processFnAt(i)) {
            EXPECT_LE(getProcessFnIndex(fn), i);
        }
    }
    EXPECT_EQ(processFnAt(kProcessFnCount), nullptr);
}

TEST_F(ProcessingHelperTest, FreeingMarkersOnAnEmptyPoolOnlyAsksForARefresh)
{
    world().setUpPools();
    // Starting from 0 lets the check below prove that exactly the mouse bit is set and no other.
    g_interfaceRefresh = 0;
    const int32_t freeBefore = world().markerFree.lObjectCnt;
    freeMarkerObjects();
    EXPECT_EQ(g_interfaceRefresh, kMouseRefreshBit);
    EXPECT_EQ(world().markerFree.lObjectCnt, freeBefore);
    EXPECT_EQ(world().markerUsed.lObjectCnt, 0);
}

TEST_F(ProcessingHelperTest, FreeingMarkersReturnsOnlyMenuRecords)
{
    world().setUpPools();
    // Each record moves from the marker free list to the used list, the state freeMarkerObjects
    // has to undo for the two menu types. The record of type 5 must stay in use.
    _OBJECT* item = world().allocObject(0, kMarkerMenuItemType, 0, 0, 0, 0, &world().markerUsed, &world().markerFree);
    _OBJECT* menu = world().allocObject(0, kMarkerMenuType, 0, 0, 0, 0, &world().markerUsed, &world().markerFree);
    _OBJECT* other = world().allocObject(0, 5, 0, 0, 0, 0, &world().markerUsed, &world().markerFree);
    ASSERT_TRUE(item && menu && other);
    freeMarkerObjects();
    EXPECT_EQ(objectPtrsMembers(&world().markerUsed), std::vector<_OBJECT*>{other});
    EXPECT_TRUE(isInObjectPtrs(&world().markerFree, item));
    EXPECT_TRUE(isInObjectPtrs(&world().markerFree, menu));
}

TEST_F(ProcessingHelperTest, PriceTextsSetTheAmountsTheirLettersName)
{
    // The letters pick amounts by name, not by order in the text: G sets the first, B the third, Y
    // and later V the fourth. X3 changes nothing, and the second amount keeps its 42 throughout.
    _PRICE price(1.0f, 42.0f, 1.0f, 1.0f);
    parsePriceText("B10 G5 X3 Y7", price);
    EXPECT_EQ(price, _PRICE(5.0f, 42.0f, 10.0f, 7.0f));
    parsePriceText("  V12 R B", price);  // repeated spaces; tokens without a number change nothing
    EXPECT_EQ(price, _PRICE(5.0f, 42.0f, 10.0f, 12.0f));
}

TEST_F(ProcessingHelperTest, AFullMovementQueueTakesNoFurtherCommand)
{
    // The zeroed record has a capacity of 0, so it must be set before the queue can be filled.
    m_object.sMovCmdCapacity = kMovCmdCapacity;
    for (int32_t i = 0; i < kMovCmdCapacity; ++i)
        ASSERT_TRUE(tryInsertMovCmd(m_object, 10 * i, MOVCMD_SETX, float(i)));
    const _OBJECT before = m_object;
    // The 5 lies between the stored 0 and 10, not after the last entry. The byte comparison then
    // shows that a refused command leaves the whole record as it was, with no entry shifted.
    EXPECT_FALSE(tryInsertMovCmd(m_object, 5, MOVCMD_SETY, 1.0f));
    EXPECT_EQ(std::memcmp(&before, &m_object, sizeof before), 0);
}

TEST_F(ProcessingHelperTest, OnlyBuildingsEnterTheirDestroyedState)
{
    TypeTable types;
    // Class 4 marks a building here and class 3 does not, so the two groups differ only in the
    // value that destroyYourself decides on.
    types.set(1, kColClass, {3}).set(2, kColClass, {4});
    types.load();
    m_object.sGroup = 1;
    m_object.sState = 2;
    m_object.lCounter = 70;
    // For a group that is no building the call still clears the counter, but state and destroyed
    // flag stay untouched.
    destroyYourself(&m_object);
    EXPECT_EQ(m_object.lCounter, 0);
    EXPECT_EQ(m_object.sState, 2);
    EXPECT_EQ(m_object.bDestroyed, 0);

    m_object.sGroup = 2;
    // A time other than 0 makes it visible that entering state 110 restarts the animation clock.
    m_object.mainAnim.lTime = 30;
    destroyYourself(&m_object);
    EXPECT_EQ(m_object.sState, 110);
    EXPECT_EQ(m_object.bDestroyed, 1);
    const int32_t time = m_object.mainAnim.lTime;
    EXPECT_EQ(time, 0);
}

}  // namespace
