// The game tick: the processing lists, their visibility rules, the phase spreading and the sweep.
#include "behaviour/developer/devvariables.h"
#include "app/frame/gametick.h"
#include "app/frame/objecttick.h"
#include "app/level/levelstart.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/tests/fakeshell.h"
#include "movement/routeserver.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/tests/objecttestworld.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zq;

namespace {

// Tick number of each call of the process handler, in order. The handler is a plain function
// without a fixture to write to, hence a global that SetUp clears.
std::vector<int32_t> g_processedInTick;

// Does not note which object was processed, so the list says something about one object only while
// that object is the only one with this handler.
void recordTick(_OBJECT*)
{
    g_processedInTick.push_back(g_tickCounters.ticks);
}

// The types differ in column 98, which holds the class: 1, 2 or 3. kLinkedType is of class 1 like
// kPlainType but has column 108 set as well.
constexpr int16_t kPlainType = 1;
constexpr int16_t kClass2Type = 2;
constexpr int16_t kPathType = 3;
constexpr int16_t kLinkedType = 4;

// Answers that the installed queries give for whichever object is asked about; a test sets them to
// put an object in a given state. g_queries counts the calls of the first query only.
int32_t g_firstState = 0;
int32_t g_secondState = 0;
int32_t g_routes = 0;
int32_t g_queries = 0;

class ObjectTickTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        installGameShell(&shell);
        test::TypeTable()
            .set(kPlainType, 98, {1})
            .set(kClass2Type, 98, {2})
            .set(kPathType, 98, {3})
            .set(kLinkedType, 98, {1})
            .set(kLinkedType, 108, {1})
            .load();
        // The handler table's number for recordTick. alloc passes it to each object, which is how
        // GameTick comes to call recordTick.
        process = uint32_t(handlerTable().add(HandlerKind::Process, &recordTick, "recordTick"));
        g_processedInTick.clear();
        g_firstState = g_secondState = g_routes = g_queries = 0;
        // The first query counts itself before it answers. Rebuilding the lists asks it about the
        // objects, so a changed g_queries betrays a rebuild.
        SetViewProcessQueries({[](const _OBJECT*) { return ++g_queries, g_firstState; },
                                [](const _OBJECT*) { return g_secondState; },
                                [](const _OBJECT*) { return g_routes; }});
        // Puts the tick count and the rebuild rhythm back to their start; the tests that expect
        // exact tick numbers depend on it.
        ResetGameTickState();
        setGameTime(0);
        g_devVars = DevVariables{};
    }
    void TearDown() override
    {
        // The queries, the tick state, the session and the shell are shared by the whole program.
        // The shell pointer in particular must be cleared, since it points into this fixture.
        SetViewProcessQueries({});
        ResetGameTickState();
        netmsgLayer().session() = NetSessionState{};
        netmsgReset();
        g_frameMs = 0;
        g_devVars = DevVariables{};
        installGameShell(nullptr);
        ObjectWorldTest::TearDown();
    }
    _OBJECT* alloc(int16_t type = kPlainType, int16_t party = 1)
    {
        _OBJECT* object =
            world().allocObject(party, type, 3000, 3000, process, 0, &world().mainUsed, &world().mainFree);
        object->fSubX = 3000.0f;
        object->fSubY = 3000.0f;
        return object;
    }
    // Plays one frame: the frame's length and the game time are set first, because GameTick is
    // given neither as an argument.
    void tick(int32_t ms = 40)
    {
        g_frameMs = ms;
        advanceGameTime(ms);
        GameTick();
    }
    bool inCvp(const _OBJECT* object) const { return isInObjectPtrs(&m_world->cvpList, object); }
    bool inNcvp(const _OBJECT* object) const { return isInObjectPtrs(&m_world->ncvpList, object); }

    test::FakeShell shell;
    uint32_t process = 0;
};

TEST_F(ObjectTickTest, AnObjectOffScreenIsProcessedOnceIn32TicksByItsUniqueId)
{
    _OBJECT* object = alloc();
    // 37 mod 32 is 5, so the object's turn comes in ticks 5, 37 and 69. The 70 ticks take in three
    // turns; the next would be 101.
    object->lUniqueId = 37;
    for (int32_t i = 0; i < 70; ++i)
        tick();
    EXPECT_TRUE(inNcvp(object));
    EXPECT_FALSE(inCvp(object));
    // The first tick rebuilds the lists before it processes them.
    EXPECT_EQ(g_processedInTick, (std::vector<int32_t>{5, 37, 69}));
}

TEST_F(ObjectTickTest, ThePlayersGameSortsTheDrawListByDepthAndADedicatedServerLeavesIt)
{
    for (const bool dedicated : {false, true}) {
        shell.dedicated = dedicated;
        // far is allocated first, so an unsorted list gives far, near. Sorting by ascending fSubY,
        // 1000 before 5000, turns that into near, far.
        _OBJECT* far = alloc();
        _OBJECT* near = alloc();
        far->fSubY = 5000.0f;
        near->fSubY = 1000.0f;
        tick();
        std::vector<_OBJECT*> order;
        // The objects of the first round are still in the world during the second, so only this
        // round's two are picked out.
        forEachObjectPtr(&m_world->drawList, [&](_OBJECT* object) {
            if (object == far || object == near)
                order.push_back(object);
            return 0;
        });
        EXPECT_EQ(order, dedicated ? (std::vector<_OBJECT*>{far, near}) : (std::vector<_OBJECT*>{near, far}))
            << dedicated;
    }
}

// The running game installs the route server's answer with its level steps: an object off every
// screen is processed every tick while a route request of it waits, and once in 32 again after.
TEST_F(ObjectTickTest, TheRunningGameKeepsAnObjectWaitingForItsRouteInTheEveryTickList)
{
    InstallLevelStartSteps();
    _OBJECT* object = alloc();
    tick();
    EXPECT_TRUE(inNcvp(object));
    routeServer().queueStep(*object, 100000, RA_CMD_BREAK);
    ASSERT_EQ(routeServer().pendingCount(object->sObjNr), 1);
    // The lists change only when they are rebuilt. A run of kViewListsEvery ticks contains one
    // rebuild wherever in the rhythm it begins.
    for (int32_t i = 0; i < kViewListsEvery; ++i)
        tick();
    EXPECT_TRUE(inCvp(object));
    routeServer().clear();
    for (int32_t i = 0; i < kViewListsEvery; ++i)
        tick();
    EXPECT_TRUE(inNcvp(object));
}

TEST_F(ObjectTickTest, TheListsAreRebuiltInTheFirstTickThenEveryFifth)
{
    // Without an object no query would be asked, and the rebuilds could not be seen through
    // g_queries.
    alloc();
    std::vector<int32_t> rebuilt;
    for (int32_t i = 1; i <= 12; ++i) {
        const int32_t before = g_queries;
        tick();
        if (g_queries != before)
            rebuilt.push_back(i);
    }
    EXPECT_EQ(rebuilt, (std::vector<int32_t>{1, 6, 11}));
}

// UpdateViewProcessLists is called directly, so no tick has to come round to a rebuild. The
// session is neither client nor host here, and the host's rules apply.
TEST_F(ObjectTickTest, EachHostConditionKeepsAnObjectProcessedEveryTick)
{
    struct Case {
        const char* name;
        int16_t type;
        std::function<void(_OBJECT*)> set;
    };
    const Case cases[] = {
        {"nothing", kPlainType, [](_OBJECT*) {}},
        {"first component busy", kPlainType, [](_OBJECT*) { g_firstState = 2; }},
        {"first component in another state", kPlainType, [](_OBJECT*) { g_firstState = 1; }},
        {"second component", kPlainType, [](_OBJECT*) { g_secondState = 1; }},
        {"type without link but column 108", kLinkedType, [](_OBJECT*) {}},
        {"class 3 on a path", kPathType, [](_OBJECT* o) { o->sPathIndex = 1; }},
        {"class 3 at the path's start", kPathType, [](_OBJECT*) {}},
        {"class 1 on a path", kPlainType, [](_OBJECT* o) { o->sPathIndex = 1; }},
        {"waiting routes", kPlainType, [](_OBJECT*) { g_routes = 1; }},
        {"flag bit 0x04", kPlainType, [](_OBJECT* o) { o->lFlagWord |= 0x04; }},
        {"flag bit 0x10", kPlainType, [](_OBJECT* o) { o->lFlagWord |= 0x10; }},
        {"flag bit 0x20", kPlainType, [](_OBJECT* o) { o->lFlagWord |= 0x20; }},
        {"effect 15", kPlainType,
         [](_OBJECT* o) {
             // The table is a local copy: the effect reaches the object only when storeGpeTable
             // writes it back.
             GpeTable table = loadGpeTable(*o);
             gpeSet(table, kGpeKeepProcessing, 1000, 0, 0);
             storeGpeTable(*o, table);
         }},
        {"class 2", kClass2Type, [](_OBJECT*) {}},
    };
    // Matched to the cases by position, so a case added or moved above needs the same change here.
    // Some neighbours differ on purpose: state 2 of the first component counts and state 1 does
    // not, bits 0x04 and 0x10 count and 0x20 does not.
    const bool expected[] = {false, true, false, true, true, true, false, false, true, true, true, false, true, true};
    size_t i = 0;
    for (const Case& c : cases) {
        // The answers are global and would otherwise carry over from the case before, making a
        // later object look busy.
        g_firstState = g_secondState = g_routes = 0;
        _OBJECT* object = alloc(c.type);
        c.set(object);
        UpdateViewProcessLists();
        EXPECT_EQ(inCvp(object), expected[i]) << c.name;
        // An object must be on exactly one of the two lists: on both it would be processed twice,
        // on neither not at all.
        EXPECT_NE(inCvp(object), inNcvp(object)) << c.name;
        ++i;
    }
}

TEST_F(ObjectTickTest, AClientKeepsAnObjectOnAPathOffScreenAndTheDeveloperFlagSendsAllToTheSlowList)
{
    netmsgLayer().session().client = true;
    // A class 1 object: on a host its path index would not keep it in the every-tick list, as the
    // table above shows, but on a client it does.
    _OBJECT* onPath = alloc();
    onPath->sPathIndex = 2;
    _OBJECT* idle = alloc(kClass2Type);  // class 2 counts only for the host
    UpdateViewProcessLists();
    EXPECT_TRUE(inCvp(onPath));
    EXPECT_TRUE(inNcvp(idle));

    // onPath still meets the client's condition, so its move to the slow list shows that the
    // developer flag outranks it.
    g_devVars.drawFlags |= kDrawFlagAllToNcvp;
    UpdateViewProcessLists();
    EXPECT_TRUE(inNcvp(onPath));
    EXPECT_FALSE(inCvp(onPath));
}

// What a player sees does not decide what is processed: an idle object in the host's own view and
// in another player's goes to the one-in-32 list on a host, alone and on a dedicated server alike,
// so that each runs the same simulation for the same inputs.
TEST_F(ObjectTickTest, AHostProcessesWhatItsPlayersSeeAsADedicatedServerDoes)
{
    const struct {
        const char* name;
        bool host;
        bool dedicated;
    } cases[] = {{"host", true, false}, {"alone", false, false}, {"dedicated server", true, true}};
    for (const auto& c : cases) {
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().session().host = c.host;
        shell.dedicated = c.dedicated;
        _NETPLAYER& other = netmsgLayer().session().players[2];
        other.bSlotUsed = 1;
        // Covers x 2800 to 3600 and y 2800 to 3400, the same area as the game view below. alloc
        // places objects at (3000, 3000), inside both.
        other.viewRect = {2800, 2800, 3600, 3400};
        shell.gameView.left = 2800;
        shell.gameView.top = 2800;
        shell.gameView.width = 800;
        shell.gameView.height = 600;
        _OBJECT* seen = alloc();
        UpdateViewProcessLists();
        EXPECT_TRUE(inNcvp(seen)) << c.name;
        EXPECT_FALSE(inCvp(seen)) << c.name;
        // What the world holds still keeps it every tick.
        seen->sPathIndex = 1;
        // The waiting route is what keeps this class 1 object on a host; its path index alone
        // would not.
        g_routes = 1;
        UpdateViewProcessLists();
        EXPECT_TRUE(inCvp(seen)) << c.name;
        // Cleared before the effect is checked, so that a waiting route cannot be the reason it is
        // kept.
        g_routes = 0;
        // An effect (a light record) runs every tick, in view or not, alike on each.
        _OBJECT* effect = alloc(0, 0);
        // (100, 100) lies outside both views, so being seen cannot be the reason either.
        effect->fSubX = effect->fSubY = 100.0f;
        UpdateViewProcessLists();
        EXPECT_TRUE(inCvp(effect)) << c.name;
    }
}

TEST_F(ObjectTickTest, PhasesSpreadOnceWhen20000GameMsHavePassed)
{
    _OBJECT* objects[4];
    for (_OBJECT*& object : objects)
        object = alloc();
    // 19 ticks of 1000 ms make 19000, just short of the limit. The phases are still equal, and the
    // 20th tick spreads them.
    for (int32_t i = 0; i < 19; ++i)
        tick(1000);
    for (_OBJECT* object : objects)
        EXPECT_EQ(object->lSecondPhase, objects[0]->lSecondPhase);
    tick(1000);
    EXPECT_EQ(objects[0]->lSecondPhase, 0);
    // 1000 ms shared among four objects gives steps of 250: the object at index 1 gets 250 and the
    // one at index 3 gets 750.
    EXPECT_EQ(objects[1]->lSecondPhase, 250);
    EXPECT_EQ(objects[3]->lSecondPhase, 750);
    // 7 is not a multiple of 250, so a second spreading would show. The 40 ticks that follow pass
    // another 40000 ms, twice the limit.
    objects[1]->lSecondPhase = 7;
    for (int32_t i = 0; i < 40; ++i)
        tick(1000);
    EXPECT_EQ(objects[1]->lSecondPhase, 7);
}

TEST_F(ObjectTickTest, DeletedObjectsAreSweptIntoTheFreeList)
{
    _OBJECT* kept = alloc();
    _OBJECT* gone = alloc();
    // Setting the flag moves nothing by itself; the object changes lists in the sweep of the next
    // tick.
    gone->bDeleted = 1;
    tick();
    EXPECT_TRUE(isInObjectPtrs(&world().mainUsed, kept));
    EXPECT_FALSE(isInObjectPtrs(&world().mainUsed, gone));
    EXPECT_TRUE(isInObjectPtrs(&world().mainFree, gone));
}

TEST_F(ObjectTickTest, FortyMsPeriodsBecomeThePartyObjectsPendingCommandSteps)
{
    _OBJECT* object = alloc();
    // Set by hand, so the three periods do not come from the tick's own 40 ms. They go to the
    // object's pending command steps, and its animation count stays 0.
    g_animTicks = 3;
    tick();
    EXPECT_EQ(object->sPendingCmdSteps, 3);
    EXPECT_EQ(object->mainAnim.sAnimCnt, 0);
    // TearDown does not reset this global, so the test does it itself.
    g_animTicks = 0;
}

}  // namespace
