// Tests of event lists: firing, the native handler, conditions, actions, delayed lines,
// parameter and random cells, and the "[el]" log.
#include "behaviour/events/eventparams.h"
#include "behaviour/events/events.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/objectrequests.h"
#include "objects/world/mainpool.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Row 0 is taken by the "empty" item that load() adds first, so "unit" becomes row 1, and SetUp
// points the sGroup of the pool's objects at it.
constexpr int16_t kRow = 1;
constexpr int16_t kEvent = 339;
constexpr int16_t kState = 400;
constexpr int32_t kPoolSize = 4;

using Cells = std::vector<CIdbWriterCell>;

// One seven-value line; the condition's param may be any cell.
Cells line(int32_t delay, int32_t action, int32_t name = kState, int32_t value = 0, int32_t condition = 0,
           CIdbWriterCell param = CIdbWriterCell::makeLong(0))
{
    // Cell order is delay, action, name, a constant 0, value, condition, param. Tests that patch a
    // cell count on it: index 4 is the value of the first line, 7 + 4 that of the second.
    return {CIdbWriterCell::makeLong(delay), CIdbWriterCell::makeLong(action), CIdbWriterCell::makeLong(name),
            CIdbWriterCell::makeLong(0),     CIdbWriterCell::makeLong(value),  CIdbWriterCell::makeLong(condition),
            param};
}

Cells operator+(Cells a, const Cells& b)
{
    // Lines are joined flat, seven cells after seven cells, with no nesting. The left operand is
    // taken by value, so the caller's list stays unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What recordingHandler saw and how it shall behave. SetUp assigns a fresh one, so a false answer
// or a refire set by one test does not leak into the next.
struct HandlerLog {
    int32_t calls = 0;
    bool answer = true;
    bool refire = false;
};
HandlerLog g_handler;

bool recordingHandler(_OBJECT* object, int32_t event)
{
    // Counted before firing again, so nested calls are included. With refire set nothing here ends
    // the recursion; the nesting cap of do_event_fire has to.
    ++g_handler.calls;
    if (g_handler.refire)
        do_event_fire(object, event, false);
    return g_handler.answer;
}

// The type's request handler: request 40 answers twice the id, a float for kFloatParameter and
// nothing for kNoAnswer.
constexpr int16_t kFloatParameter = 7;
constexpr int16_t kNoAnswer = 8;
std::vector<int32_t> g_parameterCodes;
RequestAnswer parameterHandler(_OBJECT*, _OBJECT*, int32_t code, int32_t value)
{
    g_parameterCodes.push_back(code);
    if (value == kNoAnswer)
        return RequestAnswer::none();
    // Doubling makes an answer recognisable as coming from this handler: 1003 gives 2006 and -5
    // gives -10.
    return value == kFloatParameter ? RequestAnswer::real(2.5f) : RequestAnswer::integer(value * 2);
}

// Role switch for the tests. Both flags start false, which is neither host nor client; a test sets
// client to get the client's rules. The message methods do nothing, as no peer is joined.
class FakeRoles : public IObjectMessages {
public:
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
    bool host = false;
    bool client = false;
};

std::string g_logText;
void captureLog(const char* text)
{
    // Appends, so one comparison can cover the text of several log calls. A test that wants only
    // the later part clears g_logText itself.
    g_logText += text;
}

class EventListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_handler = {};
        g_logText.clear();
        setEventService(&m_service);
        setObjectMessages(&m_roles);
        setLogOutputHook(&captureLog);
        for (int32_t i = 0; i < kPoolSize; ++i) {
            m_pool[i].sObjNr = int16_t(i);
            // Ids start above 65535, so they do not fit into 16 bits, and they differ from the
            // slot numbers 0 to 3.
            m_pool[i].lUniqueId = 66000 + i;
            m_pool[i].sGroup = kRow;
        }
        setMainPool(m_pool.data(), kPoolSize);
        // The table gives out a number for the function, and the row stores that number in its
        // event handler column. It goes into m_columns so that every later load() writes it along
        // with the lists.
        m_columns[kColEventHandler] = CIdbWriterCell::makeLong(handlerTable().add(HandlerKind::Event, &recordingHandler, "recordingHandler"));
    }
    // The globals point at members of the fixture, which die after this call, so they must be
    // reset here before another test can reach them.
    void TearDown() override
    {
        setMainPool(nullptr, 0);
        setLogOutputHook(nullptr);
        setObjectMessages(nullptr);
        setEventService(nullptr);
    }

    // Writes the row's columns (and the event list of kEvent) into the test's database.
    void load(const Cells& list, int16_t event = kEvent)
    {
        // m_columns outlives the call: loading a list for a second event adds to the row and keeps
        // the earlier lists, while loading the same event again replaces its list.
        m_columns[event] = CIdbWriterCell::makeList(list);
        CItemDbWriter writer;
        // Events and animation states are looked up by column number in this one name table, so it
        // must reach past the highest number named below, such as 400 for kState.
        writer.propertyNames.assign(600, "");
        writer.propertyNames[kEvent] = "evt_test";
        writer.propertyNames[kEventEachTickHost] = "evt_tick";
        writer.propertyNames[kState] = "as_test";
        writer.addItem("empty", writer.addClass({}), {});
        std::vector<int16_t> properties;
        Cells cells;
        // Properties and cells are filled in the same pass, because the class and the item are
        // matched by position.
        for (const auto& [column, cell] : m_columns) {
            properties.push_back(column);
            cells.push_back(cell);
        }
        writer.addItem("unit", writer.addClass(properties), cells);
        m_bytes = writer.build();
        ASSERT_TRUE(m_db.readBytes(m_bytes.data(), m_bytes.size()));
        // Random and parameter cells hold no plain value. These functions supply it at reading
        // time, from the object whose event is being run.
        idbSetSources(m_db, &do_param_getLong, &do_param_getFloat, &do_param_getObjectCounter);
    }

    _OBJECT& object(int32_t i = 0) { return m_pool[size_t(i)]; }

    CItemDb m_db;
    std::vector<uint8_t> m_bytes;
    // Members are built in the order of declaration, so m_db has to stand above the service that
    // is constructed from it.
    CEventService m_service{m_db};
    FakeRoles m_roles;
    std::vector<_OBJECT> m_pool = std::vector<_OBJECT>(kPoolSize);
    std::map<int16_t, CIdbWriterCell> m_columns;
};

TEST_F(EventListTest, WithoutAListNothingRunsButTheHandlerHasRun)
{
    // The list is put on event 340, so the row has none for 339. The firing answers false, yet the
    // handler has already been called once.
    load(line(0, 1), int16_t(kEvent + 1));
    EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
    EXPECT_EQ(g_handler.calls, 1);
    EXPECT_EQ(object().sAnimState, 0);
}

TEST_F(EventListTest, ImmediateStateAnswersTrueAndADelayedOneRunsOnlyWhenItsDelayIsExceeded)
{
    load(line(0, 1));
    EXPECT_TRUE(do_event_fire(&object(), kEvent, false));
    EXPECT_EQ(object().sAnimState, kState);

    // The delay must be exceeded, not just reached: after the first 1 ms the line still waits,
    // after the second the sum of 2 is greater than 1 and it runs.
    load(line(1, 1));
    object().sAnimState = 0;
    EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
    EXPECT_EQ(m_service.pendingCount(), 1u);
    do_event_processQueue(1);
    EXPECT_EQ(object().sAnimState, 0);
    do_event_processQueue(1);
    EXPECT_EQ(object().sAnimState, kState);
    EXPECT_EQ(m_service.pendingCount(), 0u);

    object().sAnimState = 0;
    do_event_fire(&object(), kEvent, false);
    do_event_processQueue(2);  // one frame of 2 ms is enough
    EXPECT_EQ(object().sAnimState, kState);
}

TEST_F(EventListTest, LockBitsAndSuspensionStopHandlerListAndQueueButNotEarlierLines)
{
    load(line(0, 9, 0, 500) + line(5, 1));
    do_event_fire(&object(), kEvent, false);  // queues the delayed state line
    // Line one started timer 0 at once. Resetting it lets the check for -1 below show that none of
    // the refused firings ran the list again.
    object().timers[0] = _ticker{};
    g_handler.calls = 0;
    // Either bit alone is enough to refuse the firing, so they are set one at a time.
    for (uint32_t bit : {22u, 23u}) {
        object().lObjAttribs4 = 1u << bit;
        EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
    }
    object().lObjAttribs4 = 0;
    m_service.suspend();
    EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
    EXPECT_EQ(g_handler.calls, 0);
    EXPECT_EQ(object().timers[0].elapsed, -1);
    EXPECT_EQ(m_service.pendingCount(), 1u);
    do_event_processQueue(10);
    EXPECT_EQ(object().sAnimState, kState);  // the earlier line still ran while suspended
    m_service.resume();
    EXPECT_EQ(m_service.suspensionCount(), 0);
}

TEST_F(EventListTest, AClientRunsOnlyTheClientTickEventOrSkipNativeEvents)
{
    load(line(0, 1));
    // The first firing finds no list for the host tick, the second does. Both are refused before
    // the handler, so the call count stays 0.
    m_roles.client = true;
    EXPECT_FALSE(do_event_fire(&object(), kEventEachTickHost, false));
    load(line(0, 1), kEventEachTickHost);
    EXPECT_FALSE(do_event_fire(&object(), kEventEachTickHost, false));
    EXPECT_EQ(object().sAnimState, 0);
    EXPECT_EQ(g_handler.calls, 0);

    load(line(0, 1), kEventEachTickClient);
    EXPECT_TRUE(do_event_fire(&object(), kEventEachTickClient, false));
    EXPECT_EQ(g_handler.calls, 1);

    object().sAnimState = 0;
    // The list of kEvent from the first load is still in the row. With the native handler skipped,
    // a client runs it too.
    EXPECT_TRUE(do_event_fire(&object(), kEvent, true));
    EXPECT_EQ(object().sAnimState, kState);
}

TEST_F(EventListTest, AFalseHandlerStopsTheListAndSkipNativeRunsIt)
{
    load(line(0, 1));
    g_handler.answer = false;
    EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
    EXPECT_EQ(object().sAnimState, 0);
    EXPECT_TRUE(do_event_fire(&object(), kEvent, true));
    // Still 1 from the first firing: skipping the native handler means it is not asked, so its
    // false cannot stop the list.
    EXPECT_EQ(g_handler.calls, 1);
    EXPECT_EQ(object().sAnimState, kState);
}

TEST_F(EventListTest, TimerActionsStartAndStopTheirTimers)
{
    // action to start, action to stop, timer index: 22 and 24 start timers 6 and 5.
    const struct {
        int32_t start, stop, timer;
    } cases[] = {{9, 10, 0}, {11, 12, 1}, {13, 14, 2}, {19, 20, 3}, {24, 25, 4}, {22, 23, 5}, {30, 31, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        for (_ticker& t : object().timers)
            t = _ticker{};
        load(line(0, c.start, 0, 750));
        // Starting a timer does not make the firing answer true, unlike setting the animation
        // state at once.
        EXPECT_FALSE(do_event_fire(&object(), kEvent, false));
        for (int32_t i = 0; i < kGeneralTimers; ++i)
            EXPECT_EQ(object().timers[i].elapsed, i == c.timer ? 0 : -1) << i;
        EXPECT_EQ(object().timers[c.timer].period, 750);
        EXPECT_FALSE(object().timers[c.timer].repeat);
        // Set by hand so that the stop action has a flag to clear; a stop puts elapsed, period and
        // paused back.
        object().timers[c.timer].paused = true;
        load(line(0, c.stop));
        do_event_fire(&object(), kEvent, false);
        EXPECT_EQ(object().timers[c.timer].elapsed, -1);
        EXPECT_EQ(object().timers[c.timer].period, 0);
        EXPECT_FALSE(object().timers[c.timer].paused);
    }
}

TEST_F(EventListTest, ConditionsFollowModePathRandomWordAndParam)
{
    auto pair = [](int32_t a, int32_t b) {
        return CIdbWriterCell::makeList({CIdbWriterCell::makeLong(a), CIdbWriterCell::makeLong(b)});
    };
    // In the cases below, 1 passes with mode 0 and 2 with mode 1, while 22 needs both mode and
    // path nonzero. Condition 40 passes for a nonzero param, 41 for two equal values, and the
    // unknown 99 passes.
    const struct {
        int32_t condition;
        int16_t mode;
        int16_t path;
        CIdbWriterCell param;
        bool passes;
    } cases[] = {
        {1, 0, 0, CIdbWriterCell::makeLong(0), true},   {1, 1, 0, CIdbWriterCell::makeLong(0), false},
        {2, 1, 0, CIdbWriterCell::makeLong(0), true},   {11, 0, 0, CIdbWriterCell::makeLong(0), true},
        {12, 0, 0, CIdbWriterCell::makeLong(0), false}, {20, 0, 2, CIdbWriterCell::makeLong(0), true},
        {22, 1, 2, CIdbWriterCell::makeLong(0), true},  {22, 0, 2, CIdbWriterCell::makeLong(0), false},
        {22, 1, 0, CIdbWriterCell::makeLong(0), false}, {30, 0, 0, pair(4, 3), true},
        {30, 0, 0, pair(4, 2), false},                  {30, 0, 0, pair(0, 9), true},
        {30, 0, 0, CIdbWriterCell::makeLong(5), true},  {40, 0, 0, CIdbWriterCell::makeLong(0), false},
        {40, 0, 0, CIdbWriterCell::makeLong(7), true},  {41, 0, 0, pair(3, 3), true},
        {41, 0, 0, pair(3, 4), false},                  {99, 1, 5, CIdbWriterCell::makeLong(0), true},
    };
    // Condition 30 compares the word's remainder with the second value, so (4, 3) passes and (4,
    // 2) fails. A divisor of 0, or a param that is no pair, passes instead of dividing.
    object().wRandom = 11;  // 11 mod 4 = 3
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        object().sOperatingMode = c.mode;
        object().sPathIndex = c.path;
        object().sAnimState = 0;
        load(line(0, 1, kState, 0, c.condition, c.param));
        // The line sets the state at once, so the answer of the firing is true exactly when the
        // condition let the line run.
        EXPECT_EQ(do_event_fire(&object(), kEvent, false), c.passes);
    }
}

TEST_F(EventListTest, RandomAndParameterCellsAreReadForTheEventObject)
{
    Cells list = line(0, 9) + line(0, 11);
    // The object's own random word picks the entry: 4 mod 3 is 1, giving 200, and 5 mod 3 is 2,
    // giving 300. The rounds repeat to show that the choice stays the same for an object.
    list[4] = CIdbWriterCell::makeRandom({100, 200, 300}, true);
    // Parameter 1001 reads lTint[1] of the event object: 640 for object 0, and 0 for object 1,
    // where it was not set.
    list[7 + 4] = CIdbWriterCell::makeParameterLong(1001, 1.0f, 1.0f);
    load(list);
    object(0).wRandom = 4;
    object(0).lTint[1] = 640;
    object(1).wRandom = 5;
    for (int32_t round = 0; round < 3; ++round) {
        do_event_fire(&object(0), kEvent, false);
        do_event_fire(&object(1), kEvent, false);
        EXPECT_EQ(object(0).timers[0].period, 200);
        EXPECT_EQ(object(1).timers[0].period, 300);
    }
    EXPECT_EQ(object(0).timers[1].period, 640);
    EXPECT_EQ(object(1).timers[1].period, 0);
}

TEST_F(EventListTest, LongParametersNameTheParameterWords)
{
    load(line(0, 8));
    object().lTint[0] = 1;
    object().lTint[1] = 2;
    object().lTint[2] = 3;
    object().lLongValue = 4;
    do_event_fire(&object(), kEvent, false);
    // Three ids share each tint word, and 2000 reads lLongValue. 1003 and 999 name no word, and
    // this row has no request handler, so they give 0.
    const std::pair<int16_t, int32_t> cases[] = {{1000, 1}, {1010, 1}, {1020, 1}, {1001, 2}, {1011, 2}, {1021, 2},
                                                 {1002, 3}, {1012, 3}, {1022, 3}, {2000, 4}, {1003, 0}, {999, 0}};
    for (const auto& [id, value] : cases)
        EXPECT_EQ(do_param_getLong(id), value) << id;
    EXPECT_EQ(do_param_getObjectCounter(), object().wRandom);
}

// Every other parameter id is the type's answer to request 40, read as an integer or a float.
TEST_F(EventListTest, OtherParametersAreTheTypesAnswersToTheParameterRequest)
{
    m_columns[kColRequestHandler] =
        CIdbWriterCell::makeLong(handlerTable().add(HandlerKind::Request, &parameterHandler, "parameterHandler"));
    load(line(0, 8));
    ASSERT_TRUE(g_itemDb.readBytes(m_bytes.data(), m_bytes.size()));  // the request gateway reads the game's
    EXPECT_EQ(do_param_getLong(1003), 0);  // no current event object yet
    EXPECT_EQ(do_param_getFloat(1003), 0.0f);
    object().lTint[0] = 1;
    do_event_fire(&object(), kEvent, false);
    // 1000 is still read from lTint[0] and not asked of the handler, which would say 2000. The
    // float 2.5 is cut to 2 when read as an integer, and no answer counts as 0.
    const int32_t longs[][2] = {{1000, 1}, {1003, 2006}, {999, 1998}, {-5, -10}, {kFloatParameter, 2}, {kNoAnswer, 0}};
    for (const auto& [id, value] : longs)
        EXPECT_EQ(do_param_getLong(int16_t(id)), value) << id;
    EXPECT_EQ(do_param_getFloat(kFloatParameter), 2.5f);
    EXPECT_EQ(do_param_getFloat(3), 6.0f);
    EXPECT_EQ(do_param_getFloat(kNoAnswer), 0.0f);
    // Compares with a list of equal length filled with the one code, so a single call with another
    // request code fails the test.
    EXPECT_EQ(g_parameterCodes, std::vector<int32_t>(g_parameterCodes.size(), kReqParameter));
    g_itemDb.clear();
}

TEST_F(EventListTest, ADelayedLineOfAReusedSlotIsDroppedAndClearingEmptiesTheQueue)
{
    load(line(10, 1));
    do_event_fire(&object(), kEvent, false);
    // The line was queued under id 66000. After 20 ms it is due, but the id no longer matches, so
    // it is dropped and leaves the queue.
    object().lUniqueId = 66000 + 100;  // the slot now holds another object
    do_event_processQueue(20);
    EXPECT_EQ(object().sAnimState, 0);
    EXPECT_EQ(m_service.pendingCount(), 0u);

    do_event_fire(&object(), kEvent, false);
    // This second line carries the slot's present id and would run after 20 ms, so clearing the
    // queue is the only thing that stops it.
    m_service.clearQueue();
    do_event_processQueue(20);
    EXPECT_EQ(object().sAnimState, 0);
}

TEST_F(EventListTest, EventsFiredFromEventsEndAtTheNestingCap)
{
    load(line(0, 1));
    g_handler.refire = true;
    do_event_fire(&object(), kEvent, false);
    // Each call fires the event again until the cap refuses one firing and logs it, though this
    // test neither sets the log switch nor selects the object. The outer firings then go on to
    // their lists, which is why the state is set.
    EXPECT_EQ(g_handler.calls, kEventNestingLimit);
    EXPECT_NE(g_logText.find("[el] ... event nesting too deep: evt_test (oid: 0)\n"), std::string::npos);
    EXPECT_EQ(object().sAnimState, kState);
}

TEST_F(EventListTest, TheRecordOfFiredEventsKeepsTheLatestAndStaysBounded)
{
    load(line(0, 1), int16_t(kEvent + 1));
    firedEvents().clear();
    const int32_t fired = int32_t(5 * kFiredEventsKept + 3);
    // Events run from 300 to 499 and objects from 0 to 3, so an entry can be worked out from its
    // running number: firing 203 is object 3 with event 303.
    const auto eventOf = [](int32_t i) { return 300 + i % 200; };
    for (int32_t i = 0; i < fired; ++i) {
        do_event_fire(&object(i % kPoolSize), eventOf(i), true);
        // The record may grow to twice the kept number before it is cut, and after the loop it
        // must still hold at least the kept number.
        ASSERT_LE(firedEvents().size(), 2 * kFiredEventsKept);
    }
    ASSERT_GE(firedEvents().size(), kFiredEventsKept);
    // The entries held are the last ones fired, so the first of them has the number of all firings
    // less the record's size.
    const int32_t oldest = fired - int32_t(firedEvents().size());
    for (size_t n = 0; n < firedEvents().size(); ++n) {
        const int32_t i = oldest + int32_t(n);
        ASSERT_EQ(firedEvents()[n], (std::pair<int32_t, int32_t>{i % kPoolSize, eventOf(i)})) << n;
    }
    firedEvents().clear();
}

TEST_F(EventListTest, TheLogNeedsTheSwitchAndASelectedObject)
{
    load(line(0, 1) + line(0, 22) + line(0, 3));
    // Neither firing may log: here the object is not selected, and in the next one it is, but the
    // switch has not been turned on.
    do_event_fire(&object(), kEvent, false);
    object().bSelected = 1;
    do_event_fire(&object(), kEvent, false);
    m_service.setLogSwitch(0);
    EXPECT_EQ(g_logText, "");

    m_service.setLogSwitch(1);
    do_event_fire(&object(), kEvent, false);
    // The names come from the property table in load(). Action 22 starts the timer with index 5,
    // which the log counts from one as timer6.
    EXPECT_EQ(g_logText, "[el] evt: evt_test (oid: 0) \n[el] ... animstate_set as_test \n[el] ... timer6_start\n"
                         "[el] ... fx_stop as_test \n");
    g_logText.clear();
    load(line(0, 1), kEventEachTickHost);
    do_event_fire(&object(), kEventEachTickHost, false);
    // The host tick gets no event line even with the switch on and the object selected.
    EXPECT_EQ(g_logText.find("[el] evt"), std::string::npos);
    g_logText.clear();
    g_handler.answer = false;
    do_event_fire(&object(), kEvent, false);
    // The list of kEvent is still loaded, so the absence of an animstate_set line shows that the
    // handler's false ended the firing before its actions.
    EXPECT_EQ(g_logText, "[el] evt: evt_test (oid: 0) \n[el->] ... event function skipped further processing...\n");
}

}  // namespace
