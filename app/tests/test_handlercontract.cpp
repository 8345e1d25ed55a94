// The native handlers of the object types as the item database binds them: cells that name no
// handler or one of the wrong kind, and the sample test unit's handlers from creation on.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/typedata/idtables.h"
#include "app/typedata/itemdbloader.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/handlers/typehandlers.h"
#include "objects/world/objectcreation.h"
#include "objects/messages/objectmessages.h"
#include "objects/tests/fakeroles.h"
#include "objects/world/objectworld.h"
#include "objects/records/typeprops.h"
#include "platform/files/files.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

using Cell = CIdbWriterCell;

constexpr int16_t kTestUnit = 1;  // the sample folder's test unit type

// Adding a function that the table already holds has to give back the handle it got before, since
// the tests compare this result with the handles that binding stored.
template <typename Fn>
uint32_t handleOf(HandlerKind kind, Fn* function)
{
    return uint32_t(handlerTable().add(kind, function, "default"));
}

// Writes rows of (column, text) cells into the item database, row 0 left empty.
void loadRows(const std::vector<std::vector<std::pair<int16_t, Cell>>>& rows)
{
    // The highest column used below is 362, so 400 blank property names cover every cell. The
    // empty item added first takes row 0, which puts the first entry of rows at row 1 and the
    // second at row 2.
    CItemDbWriter writer;
    writer.propertyNames.assign(400, "");
    writer.addItem("", writer.addClass({}), {});
    for (const auto& row : rows) {
        // The two lists run in parallel: the n-th cell belongs to the n-th column. Each row gets a
        // class of its own that holds just the columns it names.
        std::vector<int16_t> columns;
        std::vector<Cell> cells;
        for (const auto& [column, cell] : row) {
            columns.push_back(column);
            cells.push_back(cell);
        }
        writer.addItem("T", writer.addClass(columns), std::move(cells));
    }
    const std::vector<uint8_t> bytes = writer.build();
    ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
}

// Captures the log while a test runs, because the tests judge the cell check by its messages as
// well as by its count. The item database is global, so each test's rows are cleared after it.
class TypeHandlerCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSeverityLogHook(&test::CapturedLog::hook);
        test::CapturedLog::clear();
    }
    void TearDown() override
    {
        setSeverityLogHook(nullptr);
        g_itemDb.clear();
    }
};

TEST_F(TypeHandlerCells, AWrongKindOrAnUnknownNameBindsNothingAndTheClassDefaultsServe)
{
    // Row 1 is wrong in all four handler columns: a draw handler in the process column 111, an
    // unknown name in the draw column 112, a request handler in the event column 326 and an event
    // handler in the request column 362. Row 2 has the right kind in each, one of them written in
    // another case.
    loadRows({
        {{98, Cell::makeLong(3)},
         {111, Cell::makeText("fn:DrawTestUnit(_OBJECT*)")},
         {112, Cell::makeText("fn:NoSuchHandler(_OBJECT*)")},
         {326, Cell::makeText("fn:(_v*)reqCuHub(_o*,_o*,_l,_l)")},
         {362, Cell::makeText("fn:(bool)evtHuBuildBot(_OBJECT*,long)")}},
        {{98, Cell::makeLong(4)},
         {111, Cell::makeText("fn:ProcessTestUnit(_OBJECT*)")},
         {112, Cell::makeText("FN:drawtestunit(_OBJECT*)")},
         {326, Cell::makeText("fn:(bool)evtHuBuildBot(_OBJECT*,long)")},
         {362, Cell::makeText("fn:(_v*)reqCuHub(_o*,_o*,_l,_l)")}},
    });
    // Four is the count of row 1's bad cells; row 2 adds nothing to it.
    EXPECT_EQ(CheckTypeHandlerCells(g_itemDb, g_idsHandler), 4);
    BindHandlerCells(g_itemDb, g_idsHandler);

    // Row 1 has 3 in column 98, so once its own cells are refused the process and draw handlers of
    // class 3 stand in.
    EXPECT_EQ(getTypeProcessFn(1), handleOf(HandlerKind::Process, &ProcessDefaultClass3));
    EXPECT_EQ(getTypeDrawFn(1), handleOf(HandlerKind::Draw, &DrawDefaultClass3));
    // A refused cell reads as the number 0 afterwards, no longer as its text.
    for (int16_t column : {111, 112, 326, 362})
        EXPECT_EQ(g_itemDb.getLong(1, column, 0), 0) << column;
    const std::string log = test::CapturedLog::joined();
    for (const char* place : {"row 1 column 111", "row 1 column 112", "row 1 column 326", "row 1 column 362"})
        EXPECT_NE(log.find(place), std::string::npos) << place;
    EXPECT_EQ(log.find("row 2"), std::string::npos);

    // The id that the name table gives for a text is itself the handle, so a bound cell can be
    // compared with it directly.
    EXPECT_EQ(getTypeProcessFn(2), uint32_t(g_idsHandler.getId("fn:ProcessTestUnit(_OBJECT*)")));
    EXPECT_EQ(getTypeDrawFn(2), uint32_t(g_idsHandler.getId("fn:DrawTestUnit(_OBJECT*)")));
    EXPECT_EQ(g_itemDb.getLong(2, 326, 0), g_idsHandler.getId("fn:(bool)evtHuBuildBot(_OBJECT*,long)"));
    EXPECT_EQ(g_itemDb.getLong(2, 362, 0), g_idsHandler.getId("fn:(_v*)reqCuHub(_o*,_o*,_l,_l)"));
}

TEST_F(TypeHandlerCells, NumbersAndPlainTextsAreLeftAlone)
{
    // Neither a numeric 0 nor a text without the "fn:" prefix counts as a handler name, so the
    // check reports nothing and the text stays readable.
    loadRows({{{98, Cell::makeLong(3)}, {111, Cell::makeLong(0)}, {112, Cell::makeText("none")}}});
    EXPECT_EQ(CheckTypeHandlerCells(g_itemDb, g_idsHandler), 0);
    EXPECT_STREQ(g_itemDb.getString(1, 112, 0), "none");
    EXPECT_TRUE(test::CapturedLog::joined().empty());
}

class SampleTestUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous folder is kept for TearDown, because the item database is loaded with the
        // sample's data folder as the current one.
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ASSERT_TRUE(LoadItemDb());
        world = std::make_unique<CObjectWorld>();
        setObjectWorld(world.get());
        world->createSectorGrids(4096, 4096);
        setObjectMessages(&roles);
    }
    void TearDown() override
    {
        // Undone while the fixture's members still exist: the global pointer to roles goes first,
        // and the objects are deleted while their world is still the installed one.
        setObjectMessages(nullptr);
        world->deleteAllObjects();
        setObjectWorld(nullptr);
        FreeTypeTileGroupsAndNames();
        platform::setCurrentDir(previous);
    }
    std::string previous;
    std::unique_ptr<CObjectWorld> world;
    test::FakeRoles roles;
};

TEST_F(SampleTestUnit, CreationBindsTheClassHandlersAndItsEventHandlerLetsEveryEventThrough)
{
    _OBJECT* unit = createMainObject(*world, 1, kTestUnit, 400, 300);
    ASSERT_NE(unit, nullptr);
    // The sample's units name no handlers of their own: they run their class's, which save games
    // can name.
    EXPECT_EQ(unit->hProcess, handleOf(HandlerKind::Process, &ProcessDefaultClass3));
    EXPECT_EQ(unit->hDraw, handleOf(HandlerKind::Draw, &DrawDefaultClass3));
    for (int16_t event : {299, 328, 349, 350, 577, 578})
        EXPECT_TRUE(do_event_callEvtFunction(event, unit)) << event;
    EXPECT_TRUE(do_obj_request(unit, nullptr, kReqHeldCount, 0).isNone());  // no request handler

    // Only the role changes here, not the unit. Events 299 and 350, let through above, now give
    // false while 349 still gives true, so the answer depends on both the role and the event
    // number.
    roles.client = true;
    EXPECT_FALSE(do_event_callEvtFunction(299, unit));
    EXPECT_FALSE(do_event_callEvtFunction(350, unit));
    EXPECT_TRUE(do_event_callEvtFunction(349, unit));
}

}  // namespace
}  // namespace zq
