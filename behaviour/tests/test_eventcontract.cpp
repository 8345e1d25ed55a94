// Tests of the event handler contract on rows made here: a type without event handler runs every
// list, a handler's false suppresses exactly the list of that event, and a client lets only event
// 349 through to handler and list.
#include "behaviour/events/events.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/handlers/handlers.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/tests/fakeroles.h"
#include "objects/world/mainpool.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

constexpr int16_t kPlainRow = 1;     // no event handler
constexpr int16_t kRefusingRow = 2;  // a handler that answers false to event 339 only
constexpr int16_t kEventHit = 339;
constexpr int16_t kEventTimer0 = 328;
// Animation states the lists set: one per event, so a state tells which list ran.
constexpr int16_t kStateOfHit = 400;
constexpr int16_t kStateOfTimer = 401;
constexpr int16_t kStateOfClientTick = 402;

std::vector<int32_t> g_handled;

bool refuseHits(_OBJECT*, int32_t event)
{
    g_handled.push_back(event);
    return event != kEventHit;
}

// A list of one line that sets the animation state at once.
CIdbWriterCell setsState(int16_t state)
{
    std::vector<CIdbWriterCell> line;
    for (int32_t value : {0, 1, int32_t(state), 0, 0, 0, 0})
        line.push_back(CIdbWriterCell::makeLong(value));
    return CIdbWriterCell::makeList(line);
}

class EventContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_handled.clear();
        const int32_t handler = handlerTable().add(HandlerKind::Event, &refuseHits, "refuseHits");
        CItemDbWriter writer;
        writer.propertyNames.assign(600, "");
        writer.addItem("empty", writer.addClass({}), {});
        const std::vector<int16_t> lists = {kEventHit, kEventTimer0, kEventEachTickClient};
        const std::vector<CIdbWriterCell> cells = {setsState(kStateOfHit), setsState(kStateOfTimer),
                                                   setsState(kStateOfClientTick)};
        writer.addItem("plain", writer.addClass(lists), cells);
        std::vector<int16_t> withHandler = lists;
        withHandler.push_back(kColEventHandler);
        std::vector<CIdbWriterCell> handlerCells = cells;
        handlerCells.push_back(CIdbWriterCell::makeLong(handler));
        writer.addItem("refusing", writer.addClass(withHandler), handlerCells);
        const std::vector<uint8_t> bytes = writer.build();
        ASSERT_TRUE(m_db.readBytes(bytes.data(), bytes.size()));
        for (int32_t i = 0; i < 2; ++i) {
            m_pool[size_t(i)].sObjNr = int16_t(i);
            m_pool[size_t(i)].lUniqueId = 500 + i;
        }
        m_pool[0].sGroup = kPlainRow;
        m_pool[1].sGroup = kRefusingRow;
        setMainPool(m_pool.data(), int32_t(m_pool.size()));
        setEventService(&m_service);
        setObjectMessages(&m_roles);
    }
    void TearDown() override
    {
        setObjectMessages(nullptr);
        setEventService(nullptr);
        setMainPool(nullptr, 0);
    }
    // The animation state the event's list left on the object (0: no list ran).
    uint16_t stateAfter(_OBJECT& object, int16_t event)
    {
        object.sAnimState = 0;
        do_event_fire(&object, event, false);
        return object.sAnimState;
    }

    CItemDb m_db;
    CEventService m_service{m_db};
    test::FakeRoles m_roles;
    std::vector<_OBJECT> m_pool = std::vector<_OBJECT>(2);
};

TEST_F(EventContractTest, WithoutHandlerEveryListRunsAndAFalseStopsOnlyItsOwnEvent)
{
    _OBJECT& plain = m_pool[0];
    _OBJECT& refusing = m_pool[1];
    EXPECT_EQ(stateAfter(plain, kEventHit), kStateOfHit);
    EXPECT_EQ(stateAfter(plain, kEventTimer0), kStateOfTimer);
    EXPECT_EQ(stateAfter(refusing, kEventHit), 0);
    EXPECT_EQ(stateAfter(refusing, kEventTimer0), kStateOfTimer);
    EXPECT_EQ(g_handled, (std::vector<int32_t>{kEventHit, kEventTimer0}));
}

TEST_F(EventContractTest, AClientRunsOnlyTheClientTickThroughHandlerAndList)
{
    m_roles.client = true;
    _OBJECT& plain = m_pool[0];
    _OBJECT& refusing = m_pool[1];
    for (_OBJECT* object : {&plain, &refusing}) {
        EXPECT_EQ(stateAfter(*object, kEventHit), 0);
        EXPECT_EQ(stateAfter(*object, kEventTimer0), 0);
        EXPECT_EQ(stateAfter(*object, kEventEachTickClient), kStateOfClientTick);
    }
    EXPECT_EQ(g_handled, (std::vector<int32_t>{kEventEachTickClient}));
}

}  // namespace
