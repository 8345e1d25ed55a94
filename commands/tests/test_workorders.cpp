// Tests of the work, attack and transport orders: every builder's block as a golden command table,
// squads split for harvesting and delivering, the approach distance of column 441, entries that a
// transporter takes only in part, target marking by the player's record, and a building order that
// changes nothing when the party cannot pay, a restriction, the tiles or the path refuse it.
#include "commands/orders/buildrefusal.h"
#include "commands/orders/groupcmdutils.h"

#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/requestanswer.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/state/dme.h"
#include "commands/orders/movementplanning.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/cmdlistview.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelcalls.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilecommands.h"
#include "movement/formation.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "movement/tests/asciilevel.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opstable.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Stands in the golden rows for a parameter the builder handed no value for. Commands built
// without a parameter list show the Row default {0, 0, 0, 90} instead, so the two forms are not
// interchangeable in an expected row.
constexpr int16_t U = kCmdParamUnset;
constexpr int16_t kSite = 16;         // a building with a complex; column 441 value 200, price 300 green
constexpr int16_t kShed = 17;         // a building with column 441 value 100
constexpr int16_t kField = 20;        // a resource whose handler answers request 1 with (16, -8)
constexpr int16_t kCarrier = 21;      // transporter and hub: requests 1, 7 and 8; column 346 {0, 40, 700}
constexpr int16_t kGunner = 22;       // armed with the weapon row kGun
constexpr int16_t kGun = 23;          // weapon kind (column 338) set per test
constexpr int16_t kMarked = 24;       // a target type with column 454

// The members request 7 refuses.
std::set<int16_t>& refused()
{
    // Function-local static, so the request handler, a plain function without access to the
    // fixture, can read what a test put in. The fixture clears it before and after each test.
    static std::set<int16_t> numbers;
    return numbers;
}

// The objects that asked a field for its approach offset, in order.
std::vector<int16_t>& approachers()
{
    // The fixture does not clear this list, so a test that reads it has to clear it right before
    // it gives the order.
    static std::vector<int16_t> numbers;
    return numbers;
}

// Request handler of kField. It answers request 1 alone, with an offset that the builders add to
// the field's position: a field at (400, 600) sends the harvester to (416, 592).
RequestAnswer fieldRequests(_OBJECT*, _OBJECT* other, int32_t request, int32_t)
{
    if (request != 1)
        return RequestAnswer::none();
    // Records who asked. Each member's block needs one approach offset, so the order of these
    // entries shows the order in which the blocks were built.
    if (other)
        approachers().push_back(other->sObjNr);
    return RequestAnswer::pointPair(16, -8);
}

// Request handler of kCarrier, which plays both transporter and hub. The offsets of requests 1 and
// 8 show up in the golden block for entering a transporter; the answer to request 7 decides
// whether a member may enter.
RequestAnswer carrierRequests(_OBJECT*, _OBJECT* other, int32_t request, int32_t)
{
    switch (request) {
    case 1:
        return RequestAnswer::pointPair(10, 20);
    case 7:
        // Without an asking object the answer is 1, so only numbers that a test put into refused()
        // are turned away.
        return RequestAnswer::integer(other && refused().count(other->sObjNr) ? 0 : 1);
    case 8:
        return RequestAnswer::pointPair(-30, 5);
    default:
        return RequestAnswer::none();
    }
}

// One command as a golden table row: its code and creation point, flags, parameters, destination,
// patrol point, target (object number, -1 none), destination extra, opsid and listed objects.
struct Row {
    // Rows are written positionally, so the field order here is part of every golden table. The
    // defaults are what an untouched command shows, so a row can stop at its last differing field;
    // a row that needs a late field, such as target, must spell out all those before it.
    int16_t code;
    int32_t a = -1;
    int32_t b = -1;
    uint32_t flags = 0;
    std::array<int16_t, 4> p{0, 0, 0, 90};
    int32_t dx = -1;
    int32_t dy = -1;
    int32_t px = -1;
    int32_t py = -1;
    int32_t target = -1;
    int32_t extra = 0;
    int32_t opsId = 0;
    size_t objects = 0;
    // Compares all fields, so a changed flag bit or a shifted jump fails just as a wrong command
    // code does.
    bool operator==(const Row&) const = default;
};

// GoogleTest picks this up to print rows when a comparison fails; without it a mismatch would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    // Only the flags are hexadecimal. std::hex stays set on the stream, so std::dec has to follow
    // or the parameters and coordinates after it would print in hex too.
    out << "{" << r.code << " (" << r.a << ", " << r.b << ") 0x" << std::hex << r.flags << std::dec << " p[";
    for (int16_t p : r.p)
        out << p << " ";
    return out << "] dest (" << r.dx << ", " << r.dy << ") patrol (" << r.px << ", " << r.py << ") target "
               << r.target << " extra " << r.extra << " ops " << r.opsId << " objects " << r.objects << "}";
}

// Turns an object's command list into rows in list order. It keeps object numbers and counts
// instead of pointers, so the result can be compared with a literal and stays valid after the
// commands themselves are gone.
std::vector<Row> rowsOf(const _OBJECT* object)
{
    std::vector<Row> rows;
    for (const _GROUPCMD* c : listedCommands(object)) {
        // A reference that leads to no object becomes -1, the Row default. The number is looked up
        // now, so rows must be taken before the target is removed from the world.
        const _OBJECT* target = getRefObject(c->ref);
        // The values follow the declaration order of Row; adding a field there means adding it at
        // the same place here.
        rows.push_back(Row{c->sCode, c->lX, c->lY, c->lFlags, {c->sParams[0], c->sParams[1], c->sParams[2], c->sParams[3]},
                           c->lDestX, c->lDestY, c->lPatrolX, c->lPatrolY, target ? target->sObjNr : -1,
                           c->lFormationSlot, c->sOpsId, objectPtrsMembers(objectPtrsFromHandle(c->hObjects)).size()});
    }
    return rows;
}

// The arrival wait of the blocks: WAITFORDISTANCE with the distance, then the loop back to it.
std::vector<Row> arrival(int16_t distance, int32_t a = -1, int32_t b = -1)
{
    // The block must stay four rows long. The 3 leads past its end, and outer jumps count across
    // it: in the harvest block the -8 in row 9 reaches row 1, the GO, only because the arrival
    // fills rows 2 to 5. A row added here shifts all of those numbers.
    return {{GROUPCMD_WAITFORDISTANCE, a, b, 0x104, {distance, U, U, U}},
            {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {3, 0, U, U}},
            {GROUPCMD_WAIT, -1, -1, 0x104, {10000, U, U, U}},
            {GROUPCMD_JMP, -1, -1, 0x4, {-4, U, U, U}}};
}

// The five rows that open both enter blocks. Counted from its own row, the jump of 2 lands on the
// closing CONTINUE and so steps over SWITCHALTMODE.
std::vector<Row> ensureMoveable()
{
    return {{GROUPCMD_WAITFORNOMODESWITCHING, -1, -1, 0x100},
            {GROUPCMD_ISINMOVEABLEOPMODE},
            {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {2, 1, U, U}},
            {GROUPCMD_SWITCHALTMODE, -1, -1, 0x100},
            {GROUPCMD_CONTINUE}};
}

// Puts the parts behind one another in the given order, so that shared pieces such as arrival()
// can sit in the middle of a golden block.
std::vector<Row> join(std::vector<std::vector<Row>> parts)
{
    std::vector<Row> out;
    for (const std::vector<Row>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Fixture for the order builders: a world of test types whose request answers are fixed numbers,
// so that each coordinate in a golden row can be worked out by hand.
class WorkOrderTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The handler is registered first because the number returned is what column 362 of the
        // type has to hold. The cast hides the signature from the compiler, so fieldRequests must
        // keep the parameter list that request handlers are called with.
        const int32_t field = handlerTable().addGeneric(HandlerKind::Request,
                                                        reinterpret_cast<GenericHandler>(&fieldRequests),
                                                        "fn:fieldRequests");
        const int32_t carrier = handlerTable().addGeneric(HandlerKind::Request,
                                                          reinterpret_cast<GenericHandler>(&carrierRequests),
                                                          "fn:carrierRequests");
        // Only this table gives kField and kCarrier their columns. A test that loads a fresh
        // types() table, as the weapon tests do, works with one that has no request handlers and
        // must not rely on fields or carriers.
        types()
            .set(kField, 98, {1})
            .set(kField, 362, {field})
            .set(kCarrier, 98, {3})
            .set(kCarrier, 362, {carrier})
            .set(kCarrier, 346, {0, 40, 700})
            .load();
        refused().clear();
    }
    // Takes the route server off its level before the path world is emptied, and runs the base
    // teardown last, mirroring SetUp. Tests that never opened a route level pass through the same
    // calls.
    void TearDown() override
    {
        refused().clear();
        routeServer().clear();
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        GroupWorldTest::TearDown();
    }
    // Returned by value, so a test can add or change columns on its own copy before loading it.
    // kTank has no column 441 on purpose: it covers the case of a missing approach distance.
    static TypeTable types()
    {
        TypeTable table;
        table.set(kSoldier, 98, {3})
            .set(kSoldier, 31, {1, 2})
            .set(kMedic, 98, {3})
            .set(kMedic, 102, {1})
            .set(kTank, 98, {3})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .set(kSite, 98, {4})
            .set(kSite, 441, {200})
            .set(kSite, 83, {300})
            .set(kShed, 98, {4})
            .set(kShed, 441, {100})
            .set(kGunner, 98, {3})
            .set(kGunner, 3, {kGun})
            .set(kGun, 98, {2})
            .set(kMarked, 98, {3})
            .set(kMarked, 454, {1});
        return table;
    }
    // Creates n objects of party 1 in a row, 40 units apart, and joins them to the first.
    // squad(kTank, 3) stands at x = 100, 140 and 180. With n = 1 the object stays single.
    std::vector<_OBJECT*> squad(int16_t type, int32_t n, int16_t x = 100, int16_t y = 200)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i)
            members.push_back(create(type, 1, int16_t(x + 40 * i), y));
        // Starts at 1 because members[0] is the one the others are appended to; the vector
        // therefore lists the members in the order they joined.
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], false, false, false);
        return members;
    }
};

TEST_F(WorkOrderTest, EveryBuilderAppendsItsGoldenBlock)
{
    struct Case {
        const char* what;
        // Both parts are functions so that nothing is created before the case's turn, and so that
        // the expected rows are worked out after the order has set the other object.
        std::function<_OBJECT*()> order;  // runs the builder, answers the object whose list is read
        std::function<std::vector<Row>()> expected;
    };
    // The ordered object stands at (100, 200), the other object 500 units away at (400, 600):
    // u = (0.6, 0.8).
    _OBJECT* other = nullptr;
    // Captures the pointer by reference and reads it when called. It may only be called from an
    // expected function, since other is null or left over from the previous case until order has
    // run.
    const auto nr = [&other] { return int32_t(other->sObjNr); };
    const std::vector<Case> cases = {
        {"continue building: R = 200 + 128",
         [&] {
             // The site's column 441 is 200, above the minimum of 128, so the unit stops 200 + 128
             // = 328 units before it.
             other = create(kSite, 1, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addContinueBuilding(other, 0, unit);
             return unit;
         },
         [&] {
             // 500 - 328 = 172 units of the way remain: 100 + 0.6 * 172 = 203.2 and 200 + 0.8 *
             // 172 = 337.6, cut to (203, 337). The last jump sits in row 9, and its -8 leads back
             // to the GO in row 1.
             return join({{{GROUPCMD_CONTINUE, 100, 200, 0xc2, {0, 0, 0, 90}, 400, 600},
                           {GROUPCMD_GO, 100, 200, 0, {0, 0, 0, 90}, 203, 337}},
                          arrival(1),
                          {{GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
                           {GROUPCMD_BUILDBUILDING, -1, -1, 0x1c0, {0, 0, 0, 90}, 400, 600, -1, -1, nr()},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {-8, -1, U, U}}}});
         }},
        {"repair: K = 200",
         [&] {
             other = create(kSite, 1, 400, 600);
             // A recognisable number, so the row that searches for the damaged object can be seen
             // to carry the building's sOpsId and not the unit's.
             other->sOpsId = 4321;
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addRepairUnit(other, 0, unit);
             return unit;
         },
         [&] {
             // The reach K = 200 appears three times: negated as -200 in the search row, as 200 in
             // the GO, and as 300 = 3 * 200 / 2 beside it. The GO's own destination is (0, 0). The
             // rows with flag 0x2000, the first and the last, are the labels that the two label
             // jumps count to, 1 forwards and -1 backwards.
             return join({{{GROUPCMD_CONTINUE, 100, 200, 0x20c2, {0, 0, 0, 90}, 400, 600},
                           {GROUPCMD_SETDESTINATION_TOMOSTDAMAGEDOBJECT, 400, 600, 0x3c, {2, -200, 8, 2}, -1, -1, -1,
                            -1, -1, 0, 4321},
                           {GROUPCMD_JMP_ONSTATE_LABEL, 400, 600, 0xc, {1, -1, U, U}},
                           {GROUPCMD_GO, 100, 200, 0x403c, {0, 0, 200, 300}, 0, 0}},
                          arrival(1),
                          {{GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
                           {GROUPCMD_REPAIRUNIT, -1, -1, 0x1c0, {0, 0, 0, 90}, 400, 600},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
                           {GROUPCMD_JMP_LABEL, -1, -1, 0x4, {-1, U, U, U}},
                           {GROUPCMD_CONTINUE, 400, 600, 0x2000}}});
         }},
        {"deconstruct",
         [&] {
             other = create(kSite, 1, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addDeconstruct(0, unit, other);
             return unit;
         },
         [&] {
             // The GO stops 128 units before the building although its column 441 is 200: 400 -
             // 0.6 * 128 = 323.2 and 600 - 0.8 * 128 = 497.6, cut to (323, 497). The -8 in row 9
             // leads back to that GO, the 3 in row 7 to the closing CONTINUE.
             return join({{{GROUPCMD_CONTINUE, 100, 200, 0xc0, {0, 0, 0, 90}, 400, 600},
                           {GROUPCMD_GO, 100, 200, 0x402, {0, 0, 0, 90}, 323, 497, 100, 200, nr()}},
                          arrival(1),
                          {{GROUPCMD_DECONSTRUCT, 400, 600, 0x1c0, {0, 0, 0, 90}, 400, 600, 400, 600, nr()},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {3, 0, U, U}},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {10000, U, U, U}},
                           {GROUPCMD_JMP, -1, -1, 0x4, {-8, U, U, U}},
                           {GROUPCMD_CONTINUE}}});
         }},
        {"harvest at the field's offset (16, -8)",
         [&] {
             other = create(kField, 0, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addHarvest(unit, other, 0);
             return unit;
         },
         [&] {
             // The first row keeps the field's own position (400, 600); the GO and the EXTRACT use
             // the shifted point (400 + 16, 600 - 8) = (416, 592).
             return join({{{GROUPCMD_CONTINUE, 100, 200, 0xc2, {0, 0, 0, 90}, 400, 600, 100, 200},
                           {GROUPCMD_GO_TORESOURCE, 100, 200, 0x402, {0, 0, 0, 90}, 416, 592, 100, 200, nr(), 32}},
                          arrival(1),
                          {{GROUPCMD_EXTRACT, 416, 592, 0x140, {0, 0, 0, 90}, -1, -1, 416, 592, nr()},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {3, 0, U, U}},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {10000, U, U, U}},
                           {GROUPCMD_JMP, -1, -1, 0x4, {-8, U, U, U}},
                           {GROUPCMD_CONTINUE}}});
         }},
        {"deliver to a station",
         [&] {
             // The store's type has no request handler in the table, so no offset is added and the
             // destinations stay at (400, 600).
             other = create(kMainStore, 1, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addExtractorToStation(unit, other, 0);
             return unit;
         },
         [&] {
             const std::array<int16_t, 4> none{0, 0, 0, 90};
             // Labels are the three CONTINUE rows with flag 0x2000. After ISFIRSTINQUEUE, 1 leads
             // to the next label, in front of GO_TOEXTRACTORSTATION; 2 leads to the last one, past
             // the delivery; and the -1 after the wait of 4000 goes back to the label before the
             // queue check. Adding a labelled row between them would redirect these jumps.
             return std::vector<Row>{
                 {GROUPCMD_NOP, 100, 200},
                 {GROUPCMD_NOP, 100, 200},
                 {GROUPCMD_CONTINUE, 100, 200, 0xc2, none, 400, 600, 100, 200},
                 {GROUPCMD_ISINRANGE, -1, -1, 0x104, {500, U, U, U}, -1, -1, -1, -1, nr()},
                 {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {3, 1, U, U}},
                 {GROUPCMD_GO, 400, 600, 0, none, 400, 600, -1, -1, -1, 500},
                 {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {200, U, U, U}},
                 {GROUPCMD_QUEUEME, -1, -1, 0x100, none, -1, -1, -1, -1, nr()},
                 {GROUPCMD_CONTINUE, -1, -1, 0x2000},
                 {GROUPCMD_ISFIRSTINQUEUE, -1, -1, 0x100, none, -1, -1, -1, -1, nr()},
                 {GROUPCMD_JMP_ONSTATE_LABEL, -1, -1, 0xc, {1, 1, U, U}},
                 {GROUPCMD_JMP_ONSTATE_LABEL, -1, -1, 0xc, {2, -1, U, U}},
                 {GROUPCMD_WAIT, -1, -1, 0x104, {4000, U, U, U}},
                 {GROUPCMD_JMP_LABEL, -1, -1, 0x4, {-1, U, U, U}},
                 {GROUPCMD_CONTINUE, -1, -1, 0x2000},
                 {GROUPCMD_GO_TOEXTRACTORSTATION, 400, 600, 0x4, {1, U, U, U}, 400, 600, -1, -1, nr()},
                 {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {0, U, U, U}},
                 {GROUPCMD_DELIVERRESOURCE, -1, -1, 0x100, none, -1, -1, -1, -1, nr()},
                 {GROUPCMD_CONTINUE, -1, -1, 0x2000}};
         }},
        {"transporter to a squad of two: P is the middle of the 16-unit cell",
         [&] {
             // The units stand near the ordered point, not on it, so the test shows that the block
             // aims at the point given in the call and not at the squad.
             const std::vector<_OBJECT*> units = squad(kSoldier, 2, 390, 590);
             other = units[0];
             // At x = 108 the way to P = (408, 600) is (300, 400), so the length is 500 and the
             // direction stays (0.6, 0.8). P comes from the call's (403, 603): 403 / 16 = 25 and
             // 25 * 16 + 8 = 408; 603 / 16 = 37 and 37 * 16 + 8 = 600.
             _OBJECT* transporter = create(kCarrier, 1, 108, 200);
             CGroupCmdUtils::addTransporterToUnits(403, 603, 0, other, transporter);
             return transporter;
         },
         [&] {
             // P = (408, 600); u = (0.6, 0.8); P + 128 u = (484, 702); P + 256 u = (561, 804).
             const std::array<int16_t, 4> none{0, 0, 0, 90};
             // Counted from their own rows, the 4 after BEAMUNITSUP reaches ISLASTCOMMAND, the -8
             // returns to the first arrival wait, and the 6 skips GO_LAND and the second arrival
             // to end at CONTINUE. The 2 that closes the BEAMUNITSUP row is the number of listed
             // objects, the whole squad.
             return join({{{GROUPCMD_GO, 108, 200, 0x4c2, none, 484, 702}},
                          arrival(128, 108, 200),
                          {{GROUPCMD_BEAMUNITSUP, 408, 600, 0, none, -1, -1, -1, -1, -1, 0, 0, 2},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {4, 0, U, U}},
                           {GROUPCMD_SETDESTINATION_TOFIRSTOBJECT, -1, -1, 0x1c, {1, -2, 128, U}},
                           {GROUPCMD_GO_IMMEDIATE},
                           {GROUPCMD_JMP, -1, -1, 0x4, {-8, U, U, U}},
                           {GROUPCMD_ISLASTCOMMAND},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {6, 0, U, U}},
                           {GROUPCMD_GO_LAND, 484, 702, 0, none, 561, 804}},
                          arrival(128, 108, 200),
                          {{GROUPCMD_CONTINUE}}});
         }},
        {"unload",
         [&] {
             _OBJECT* transporter = create(kCarrier, 1, 108, 208);
             CGroupCmdUtils::addUnitsUnload(transporter);
             return transporter;
         },
         [&] {
             // Nothing here depends on a position: all three rows keep the creation point (-1, -1)
             // although the transporter stands at (108, 208).
             return std::vector<Row>{{GROUPCMD_SWITCHALTMODE, -1, -1, 0x106, {0, U, U, U}},
                                     {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {0, U, U, U}},
                                     {GROUPCMD_UNLOAD, -1, -1, 0x542}};
         }},
        {"enter a transporter at its offsets (10, 20) and x - 30",
         [&] {
             other = create(kCarrier, 1, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addEnterTransporter(unit, other, 0);
             return unit;
         },
         [&] {
             const std::array<int16_t, 4> none{0, 0, 0, 90};
             // Request 1 gives the point (400 + 10, 600 + 20) = (410, 620), and request 8 gives
             // 400 - 30 = 370. The 40 and 700 of column 346 return as the distance before
             // CASTEVENT and the wait before ENTER, so changing the type's column changes these
             // rows.
             return join({ensureMoveable(),
                          {{GROUPCMD_CONTINUE, 100, 200, 0xc2, none, 410, 620, 100, 200},
                           {GROUPCMD_ASSIGNGETROUTETIX, -1, -1, 0x804, {2, U, U, U}, 410, 620},
                           {GROUPCMD_GO, 370, 370, 0x80, none, 400, 600, -1, -1, nr()},
                           {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {40, U, U, U}},
                           {GROUPCMD_CASTEVENT, -1, -1, 0x104, {379, U, U, U}},
                           {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {0, U, U, U}},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {700, U, U, U}},
                           {GROUPCMD_ENTER, -1, -1, 0x100, none, -1, -1, -1, -1, nr()}}});
         }},
        {"enter a hub",
         [&] {
             // The same carrier type as in the transporter case, so the differences between the
             // two blocks come from the builder alone.
             other = create(kCarrier, 1, 400, 600);
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addEnterHub(unit, other, 0);
             return unit;
         },
         [&] {
             const std::array<int16_t, 4> none{0, 0, 0, 90};
             // Unlike the transporter block, this one goes to the hub's own position without the
             // (10, 20) offset, and waits for a distance of 50 that is not taken from column 346.
             return join({ensureMoveable(),
                          {{GROUPCMD_CONTINUE, 100, 200, 0xc2, none, 400, 600, 100, 200},
                           {GROUPCMD_ASSIGNGETROUTETIX, -1, -1, 0x804, {1, U, U, U}, 400, 600},
                           {GROUPCMD_GO, 100, 200, 0x80, none, 400, 600, -1, -1, nr()},
                           {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {50, U, U, U}},
                           {GROUPCMD_ENTER, -1, -1, 0x100, none, -1, -1, -1, -1, nr()}}});
         }},
        {"step down",
         [&] {
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addStepDown(unit);
             return unit;
         },
         [&] {
             // The unit moves 128 units along y, from 200 to 328, and x stays as it is.
             return std::vector<Row>{{GROUPCMD_GO, 100, 200, 0x4c6, {1, U, U, U}, 100, 328, 100, 200},
                                     {GROUPCMD_WAITFORDISTANCE, -1, -1, 0x104, {1, U, U, U}},
                                     {GROUPCMD_CONTINUE}};
         }},
        {"new targets: two tanks of party 2 within the area",
         [&] {
             // One object for each reason to be left out, beside two that match. (450, 650) is
             // about 71 units from the centre and inside the radius of 200; (900, 900) is about
             // 583 away.
             other = create(kTank, 2, 400, 600);
             create(kTank, 2, 450, 650);
             create(kSoldier, 2, 420, 600);  // another type
             create(kTank, 3, 380, 600);     // another party
             create(kTank, 2, 900, 900);     // outside
             _OBJECT* unit = create(kTank, 1, 100, 200);
             CGroupCmdUtils::addNewTargets(unit, 400, 600, 200, kTank, 2, true, 0);
             return unit;
         },
         [&] {
             const std::array<int16_t, 4> none{0, 0, 0, 90};
             // The final 2 in the first row is the number of targets listed. Row 1 leaves the
             // loop: 1 + 14 = 15 is WAITFOROTHERS. The -6 in row 6 and the -14 in row 14 both
             // return to row 0, which picks the next target.
             return join({{{GROUPCMD_ASSIGNNEXTTARGET, 100, 200, 0x1e, {200, 400, 600, U}, -1, -1, -1, -1, -1, 0, 0,
                            2},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {14, -1, U, U}},
                           {GROUPCMD_SETSECONDARYDESTINATION_TOFIRSTOBJECT, -1, -1, 0x1c, {1, -2, -128, U}},
                           {GROUPCMD_GO_ATTACKPOS, 100, 200, 0x2c2, none, 400, 600},
                           {GROUPCMD_JMP_ONSTATE, -1, -1, 0xc, {3, 0, U, U}},
                           {GROUPCMD_CUTPATH, -1, -1, 0x4, {4000, U, U, U}},
                           {GROUPCMD_JMP, -1, -1, 0x4, {-6, U, U, U}}},
                          arrival(1),
                          {{GROUPCMD_CHECKFORFOE},
                           {GROUPCMD_ATTACK, -1, -1, 0x100},
                           {GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
                           {GROUPCMD_JMP, -1, -1, 0x4, {-14, U, U, U}},
                           {GROUPCMD_WAITFOROTHERS, -1, -1, 0x100},
                           {GROUPCMD_CONTINUE}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to run before expected(), which reads the object number that the order has just set.
        _OBJECT* ordered = c.order();
        EXPECT_EQ(rowsOf(ordered), c.expected());
        // Empties the world for the next case. Leftover objects could otherwise be picked up by a
        // builder that searches an area, as the new-targets case does.
        world().deleteAllObjects();
    }
}

// Pins the rule K = max(128, column 441) and R = K + 128. The shed's 100 is below the minimum and
// gives 128 and 256, the same as the tank without the column; the site's 200 gives 200 and 328.
TEST_F(WorkOrderTest, TheApproachDistanceIsColumn441OnlyAbove128)
{
    struct Case {
        int16_t type;
        int16_t repairReach;    // K: GO p2 of a repair
        int32_t continueReach;  // R: how far before the building a continued build stops
    };
    const Case cases[] = {{kShed, 128, 256}, {kSite, 200, 328}, {kTank, 128, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Straight along y from the unit, so the direction is (0, 1) and the stopping point can be
        // read from dy alone, for example 700 - 328 = 372 for the site.
        _OBJECT* building = create(c.type, 1, 100, 700);
        _OBJECT* unit = create(kTank, 1, 100, 200);
        CGroupCmdUtils::addRepairUnit(building, 0, unit);
        const std::vector<Row> repair = rowsOf(unit);
        // Fatal on purpose: with a shorter list the indexing below would read past the end of the
        // vector.
        ASSERT_GE(repair.size(), 4u);
        EXPECT_EQ(repair[3].p[2], c.repairReach);
        // Integer arithmetic, multiplied before it is halved: 3 * 128 / 2 = 192 and 3 * 200 / 2 =
        // 300.
        EXPECT_EQ(repair[3].p[3], 3 * c.repairReach / 2);
        EXPECT_EQ(repair[1].p[1], -c.repairReach);
        // Given to the same unit without clearing anything first. Index 1 is the new block's GO
        // only because this order replaces the repair block.
        CGroupCmdUtils::addContinueBuilding(building, 0, unit);
        const std::vector<Row> build = rowsOf(unit);
        ASSERT_GE(build.size(), 2u);
        EXPECT_EQ(build[1].dy, 700 - c.continueReach);
        world().deleteAllObjects();
    }
}

// Checks that one order to a squad dissolves it and gives each member a complete block of its own,
// with the ordered object handled after the others.
TEST_F(WorkOrderTest, ASquadOfThreeHarvestsOrDeliversAsThreeSingleObjectsTheOrderedOneLast)
{
    for (const bool deliver : {false, true}) {
        SCOPED_TRACE(deliver ? "deliver" : "harvest");
        // The place answers request 1, so the order in which the members ask is the order of
        // their blocks.
        _OBJECT* place = create(kField, deliver ? 1 : 0, 900, 900);
        const std::vector<_OBJECT*> members = squad(kTank, 3);
        // An old command on the squad's list; the check on the first row below shows that the
        // order has removed it.
        CGroupCmdUtils::addWait(members[0], 5);
        // The middle member is ordered, so that being handled last can be told apart from plain
        // list order: 0, 2, 1 instead of 0, 1, 2.
        _OBJECT* ordered = members[1];
        approachers().clear();
        if (deliver)
            CGroupCmdUtils::addExtractorToStation(ordered, place, 0);
        else
            CGroupCmdUtils::addHarvest(ordered, place, 0);
        // The command that occurs once per block and names the place as its target, which makes it
        // fit for counting blocks.
        const int16_t head = deliver ? GROUPCMD_GO_TOEXTRACTORSTATION : GROUPCMD_GO_TORESOURCE;
        for (_OBJECT* member : members) {
            EXPECT_EQ(squadMembersOrSelf(member).size(), 1u) << "on its own";
            int32_t heads = 0;
            for (const Row& row : rowsOf(member))
                heads += row.code == head && row.target == place->sObjNr;
            EXPECT_EQ(heads, 1) << "its own block";
            EXPECT_EQ(rowsOf(member).front().code, deliver ? GROUPCMD_NOP : GROUPCMD_CONTINUE) << "the wait is gone";
            // The place is also remembered on each member: entry 0 holds the field, entry 2 the
            // station.
            const _REFOBJ& ref = member->extractorRefs[deliver ? 2 : 0];
            EXPECT_EQ(getRefObject(ref), place);
        }
        const std::vector<int16_t> order = {members[0]->sObjNr, members[2]->sObjNr, ordered->sObjNr};
        EXPECT_EQ(approachers(), order) << "the ordered object last";
        world().deleteAllObjects();
    }
}

// The scan of the squad ends at the first refusal. Members 4 and 5 would be accepted if asked, yet
// they stay behind with the third.
TEST_F(WorkOrderTest, ATransporterThatRefusesTheThirdOfFiveTakesOnlyTheFirstTwoAsTheirOwnSquad)
{
    _OBJECT* carrier = create(kCarrier, 1, 900, 900);
    const std::vector<_OBJECT*> members = squad(kTank, 5);
    refused().insert(members[2]->sObjNr);
    CGroupCmdUtils::addEnterTransporter(members[0], carrier, 0);
    // The accepted members are split into a squad of their own, and members[0] stays at its head.
    const std::vector<_OBJECT*> entering = squadMembersOrSelf(members[0]);
    ASSERT_EQ(entering.size(), 2u);
    EXPECT_EQ(entering[1], members[1]);
    EXPECT_EQ(rowsOf(members[0]).back().code, GROUPCMD_ENTER);
    EXPECT_EQ(rowsOf(members[1]).back().code, GROUPCMD_ENTER);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(rowsOf(members[i]).empty()) << i;
        // The split has to separate the command lists too; with a shared list the ones left behind
        // would carry out the entry as well.
        EXPECT_NE(members[i]->hCmdList, members[0]->hCmdList);
    }
    EXPECT_EQ(squadMembersOrSelf(members[2]).size(), 3u) << "the rest stays a squad";

    // Refusing the first: nothing is appended and the squad stays whole.
    world().deleteAllObjects();
    carrier = create(kCarrier, 1, 900, 900);
    const std::vector<_OBJECT*> others = squad(kTank, 3);
    // With the first member refused the accepted part is empty, so there is nothing to split off
    // and no block to append.
    refused().insert(others[0]->sObjNr);
    CGroupCmdUtils::addEnterTransporter(others[0], carrier, 0);
    EXPECT_EQ(squadMembersOrSelf(others[0]).size(), 3u);
    EXPECT_TRUE(rowsOf(others[0]).empty());
}

// The opposite of the transporter's rule: a member that may not enter a hub is skipped, and the
// ones after it are still taken.
TEST_F(WorkOrderTest, AHubPassesOverCommandersWithoutEndingItsScan)
{
    _OBJECT* hub = create(kCarrier, 1, 900, 900);
    // The medic, whose type has column 102 set, stands between the two tanks. Were it last, the
    // test could not tell skipping it from ending the scan.
    std::vector<_OBJECT*> members = {create(kTank, 1, 100, 200), create(kMedic, 1, 140, 200),
                                     create(kTank, 1, 180, 200)};
    for (size_t i = 1; i < members.size(); ++i)
        appendToCmdGroup(members[i], members[0], false, false, false);
    CGroupCmdUtils::addEnterHub(members[0], hub, 0);
    const std::vector<_OBJECT*> entering = squadMembersOrSelf(members[0]);
    ASSERT_EQ(entering.size(), 2u);
    EXPECT_EQ(entering[1], members[2]);
    EXPECT_EQ(rowsOf(members[2]).back().code, GROUPCMD_ENTER);
    EXPECT_TRUE(rowsOf(members[1]).empty()) << "the commander stays outside";
}

TEST_F(WorkOrderTest, NewTargetsWithoutAMatchingObjectAppendNothing)
{
    // Right party and right place, wrong type, so the type is the only reason why nothing matches.
    create(kSoldier, 2, 400, 600);
    _OBJECT* unit = create(kTank, 1, 100, 200);
    CGroupCmdUtils::addNewTargets(unit, 400, 600, 200, kTank, 2, false, 0);
    EXPECT_TRUE(rowsOf(unit).empty());
}

// The target marking of weapon kinds 0 and 2 against a type with column 454: the first order marks
// the target in the ordering player's record, the second on the same target makes it preferred.
TEST_F(WorkOrderTest, ASecondOrderOnTheMarkedTargetConfirmsItForThePlayerWhoGaveIt)
{
    beHost();
    layer.session().localSlot = 0;
    // -1 means that no target is marked. All records are reset, so a mark found later must come
    // from the orders below.
    for (_NETPLAYER& player : layer.session().players)
        player.sPreferredTarget = -1;
    TypeTable table = types();
    // Kind 2 is one of the two kinds that mark a target. The columns are set before load() and
    // before the gunner is created.
    table.set(kGun, 338, {2}).set(kSettingsRow, 414, {1000});
    table.load();
    _OBJECT* gunner = create(kGunner, 1, 100, 200);
    _OBJECT* target = create(kMarked, 2, 400, 600);
    // The player's record holds the host's number of the target, not the local one. This machine
    // is the host here, so both are the same.
    target->sHostObjNr = target->sObjNr;  // the host's own number
    target->sOpsId = 555;
    const int16_t marked = target->sHostObjNr;

    // The third argument names the ordering player's slot, here one that differs from the local
    // slot 0, so that a mix-up of the two records would show.
    CGroupCmdUtils::setNewTarget(gunner, target, 3);
    EXPECT_EQ(layer.session().players[3].sPreferredTarget, marked);
    EXPECT_EQ(layer.session().players[0].sPreferredTarget, -1) << "the local player's record is not used";
    ASSERT_NE(objExtOf(gunner), nullptr);
    EXPECT_EQ(objExtOf(gunner)->lWord124, 555);
    EXPECT_EQ(objExtOf(gunner)->sPreferredTargetType, kMarked);
    EXPECT_EQ(getRefObject(objExtOf(gunner)->preferredTarget), nullptr) << "only marked";

    // The local player (slot 0) orders the same target: for it this is a first order.
    CGroupCmdUtils::setNewTarget(gunner, target);
    EXPECT_EQ(layer.session().players[0].sPreferredTarget, marked);
    EXPECT_EQ(getRefObject(objExtOf(gunner)->preferredTarget), nullptr);

    // Slot 3's record already holds this target, so the order confirms it and the gunner's
    // preferredTarget is set. The order from slot 0 in between has not disturbed that record.
    CGroupCmdUtils::setNewTarget(gunner, target, 3);
    EXPECT_EQ(getRefObject(objExtOf(gunner)->preferredTarget), target) << "confirmed by slot 3's second order";
}

// Kinds 0 and 2 set the preferred target, kind 1 stores the target's position as a ground target,
// and kind 3 does neither.
TEST_F(WorkOrderTest, WeaponKindsDecideBetweenGroundTargetPreferredTargetAndNothing)
{
    struct Case {
        int32_t kind;
        bool groundTarget;
        bool preferred;
    };
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TypeTable table = types();
        table.set(kGun, 338, {c.kind}).set(kSettingsRow, 414, {1000});
        table.load();
        _OBJECT* gunner = create(kGunner, 1, 100, 200);
        // A plain tank without column 454, so kinds 0 and 2 take it as the preferred target at the
        // first order, without the marking step of the test above.
        _OBJECT* target = create(kTank, 2, 400, 600);
        CGroupCmdUtils::setNewTarget(gunner, target);
        const _OBJEXT* ext = objExtOf(gunner);
        // The extension exists even for kind 3, so the two checks below compare real fields and
        // not a missing record.
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(getRefObject(ext->preferredTarget) == target, c.preferred);
        EXPECT_EQ(ext->sGroundTargetX == 400 && ext->sGroundTargetY == 600, c.groundTarget);
        world().deleteAllObjects();
    }
}

// Building orders on the sample level's tiles, with an open route level for the probe.
class BuildOrderTest : public WorkOrderTest {
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        // The level's tile data refers to the building by name; this maps that name to the test's
        // own type, whose price and column 441 are known.
        CIdString::build(names, {{"GROUP_HU_BARRACK", kSite}});
        setObjectTypeNames(&names);
        const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
        const std::string levelPath = data.string() + "/Levels\\skirmish1";
        ASSERT_TRUE(LoadLevelData(levelPath.c_str(), map, level, actions, (data.string() + "/GFX\\").c_str()));
        rebuildLevelTiles(actions, level, &grid);
        setCurrentLevelData(&level);
        setBuildingGrid(&grid);
        // A process-wide value: it is saved here and put back in TearDown so that other tests see
        // their own map size.
        savedMapSize = g_mapPixelSize;
        // 2048 pixels match the route level opened below: 128 cells of 16 units each.
        g_mapPixelSize.width = 2048;
        g_mapPixelSize.height = 2048;
        beHost();
        // The site object: one of the type where the complex is placed.
        setComplexObjectMaker([](const TileCommandCall&, const ComplexPlacement& at, std::vector<_OBJECT*>& made) {
            made.push_back(createMainObject(objectWorld(), at.party, kSite, int16_t(at.x), int16_t(at.y)));
        });
        openRoutes(std::vector<std::string>(128, std::string(128, '.')));
        // The store gives party 1 a resource network. It must exist before the stock is set,
        // because the network is found through the store's sResNetIndex.
        store = mainStore(1);
        resNetworks().network(store->sResNetIndex)->stock = _PRICE(1000, 0, 0, 0);
    }
    // The globals point at members of this fixture, so they are set back to null before those
    // members are destroyed; the base teardown comes last.
    void TearDown() override
    {
        g_mapPixelSize = savedMapSize;
        setComplexObjectMaker(nullptr);
        setBuildingGrid(nullptr);
        setCurrentLevelData(nullptr);
        setObjectTypeNames(nullptr);
        // Takes out one free unit at a time until there is none left, so that a test that ended
        // early does not hand a free building to the next one.
        while (removePartyFreeUnit(1, kSite)) {
        }
        g_parties[1].buildingRestrictions.clear();
        resNetworks().deleteAll();
        WorkOrderTest::TearDown();
    }
    // Replaces the route level. The route server is detached first because it points at the
    // attributes of the old level, which is destroyed when routes is assigned; it is attached
    // again only once the new level is prepared.
    void openRoutes(const std::vector<std::string>& rows)
    {
        routeServer().setLevel(nullptr, nullptr);
        pathWorld().clear();
        routes = std::make_unique<AsciiLevel>(rows);
        // A clock that stands still keeps the path preparation independent of the machine's speed.
        pathWorld().setClock([] { return 0; });
        ASSERT_TRUE(pathWorld().prepath(routes->attributes(), "orders"));
        routeServer().setLevel(&pathWorld(), &routes->attributes());
    }
    // Counts living sites. A slot with lUniqueId -1 is unused, and an object marked deleted may
    // still sit in its slot until it is swept, so both are left out.
    int32_t sites()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < 512; ++i) {
            const _OBJECT* o = world().mainObject(i);
            n += o && o->lUniqueId != -1 && o->sGroup == kSite && !o->bDeleted;
        }
        return n;
    }
    // Looks the network up anew on each call instead of keeping a pointer, since the networks can
    // be deleted and set up again during a test.
    float green() { return resNetworks().network(store->sResNetIndex)->stock.fGreen; }

    CIdString names;
    CLevelMap map;
    // Holds a reference to map, so map has to be declared before it: members are built in
    // declaration order and destroyed in reverse.
    CLevelData level{map};
    CTileActionData actions;
    CBuildingGrid grid;
    MapPixelSize savedMapSize{};
    std::unique_ptr<AsciiLevel> routes;
    // Not owned: the object lives in the world, so a test that still needs green() must not empty
    // the world.
    _OBJECT* store = nullptr;
};

// The success case from end to end: placement, payment, the new site object and the command block
// all come from one call.
TEST_F(BuildOrderTest, ABuildOrderPaysCreatesTheSiteAndAppendsItsGoldenBlock)
{
    // The grass point (1024, 512) places the complex where the site stands: (1024, 544).
    _OBJECT* unit = create(kTank, 1, 1324, 944);
    _OBJECT* site = CGroupCmdUtils::addBuildBuilding(unit, 0, kSite, 1024, 512, false);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(lastBuildRefusal(), BuildRefusal::None);
    EXPECT_EQ(site->sParty, 1);
    EXPECT_EQ(int32_t(site->fSubX), 1024);
    EXPECT_EQ(int32_t(site->fSubY), 544);
    EXPECT_NE(site->lObjAttribs3 & (1u << 22), 0u) << "built by another object";
    EXPECT_FLOAT_EQ(green(), 700.0f) << "paid 300 green";
    // (e) = (1324, 944), u = (-0.6, -0.8), D = 200: the GO stops at (1144, 704).
    const std::array<int16_t, 4> none{0, 0, 0, 90};
    const int32_t s = site->sObjNr;
    // From the site back towards the unit: 1024 + 0.6 * 200 = 1144 and 544 + 0.8 * 200 = 704. The
    // GO carries the reach as 200 and 300, as the repair block does, and BUILDBUILDING names the
    // type in its first parameter and the new site as target.
    const std::vector<Row> expected =
        join({{{GROUPCMD_CONTINUE, 1324, 944, 0xc0, none, 1024, 544},
               {GROUPCMD_GO, 1324, 944, 0x3c, {0, 0, 200, 300}, 1144, 704, -1, -1, s}},
              arrival(1),
              {{GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}},
               {GROUPCMD_BUILDBUILDING, -1, -1, 0x1c4, {kSite, U, U, U}, 1024, 544, -1, -1, s},
               {GROUPCMD_WAIT, -1, -1, 0x104, {500, U, U, U}}}});
    EXPECT_EQ(rowsOf(unit), expected);
}

TEST_F(BuildOrderTest, AFormationSquadFacesTheSiteBeforeItGoes)
{
    const std::vector<_OBJECT*> members = squad(kSoldier, 2, 1236, 688);
    // A formation width on the squad's head is what brings the extra RECOMPUTEFORMATION row into
    // the block.
    if (_OBJEXT* ext = getObjExt(members[0]))
        ext->sFormationWidth = 2;
    _OBJECT* site = CGroupCmdUtils::addBuildBuilding(members[0], 0, kSite, 1024, 512, false);
    ASSERT_NE(site, nullptr);
    const std::vector<Row> rows = rowsOf(members[0]);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1].code, GROUPCMD_RECOMPUTEFORMATION);
    EXPECT_EQ(rows[1].flags, 0x80eu);
    EXPECT_EQ(rows[1].p[1], 2) << "the squad's width";
    // 256 units before the site along the way there.
    const Row& start = rows[0];
    const float bx = site->fSubX;
    const float by = site->fSubY;
    const float length = std::hypot(bx - float(start.a), by - float(start.b));
    // The commands hold whole numbers while this is computed in floats, so a difference of up to
    // one unit is accepted.
    EXPECT_NEAR(rows[1].dx, bx - 256.0f * (bx - float(start.a)) / length, 1.0f);
    EXPECT_NEAR(rows[1].dy, by - 256.0f * (by - float(start.b)) / length, 1.0f);
    // Facing the site: the angle from the start to it, turned by 270.
    const int32_t facing = (int32_t(angleBetweenPoints(bx, by, float(start.a), float(start.b))) + 270) % 360;
    EXPECT_EQ(rows[1].p[0], facing);
    EXPECT_EQ(rows[2].code, GROUPCMD_ASSIGNGETROUTETIX);
    EXPECT_EQ(rows[2].flags, 0x804u);
    EXPECT_EQ(rows[3].code, GROUPCMD_GO);
}

// Each case breaks a single condition and expects its own reason. Apart from that reason, the
// order must leave no trace: no site, no payment and no change to the unit's list.
TEST_F(BuildOrderTest, ARefusedBuildOrderChangesNothingAndSaysWhy)
{
    struct Case {
        const char* what;
        // Runs after the unit has its old order, so the comparison before and after covers the
        // refused order and not the setup.
        std::function<void()> arrange;
        int32_t x, y;
        BuildRefusal why;
    };
    const std::vector<Case> cases = {
        {"too few resources", [this] { resNetworks().network(store->sResNetIndex)->stock = _PRICE(299, 0, 0, 0); },
         1024, 512, BuildRefusal::Price},
        {"no network", [] { resNetworks().deleteAll(); }, 1024, 512, BuildRefusal::Price},
        {"a restriction elsewhere", [] { AddBuildingRestriction(g_parties[1], kSite, 200, 200); }, 1024, 512,
         BuildRefusal::Restricted},
        {"the rock ridge", [] {}, 672, 600, BuildRefusal::Ground},
        {"no path: the place is walled in",
         [this] {
             // A wall around the route cells 54 to 74, 22 to 42 (the point's cell is (64, 32)).
             std::vector<std::string> rows(128, std::string(128, '.'));
             // Draws a closed square: i runs over the rows 22 to 42, and i + 32 over the columns
             // 54 to 74. The unit at (300, 1600) is in cell (18, 100), outside the wall, so no
             // route can reach the place.
             for (int32_t i = 22; i <= 42; ++i) {
                 rows[size_t(i)][54] = rows[size_t(i)][74] = '#';
                 rows[22][size_t(i + 32)] = rows[42][size_t(i + 32)] = '#';
             }
             openRoutes(rows);
         },
         1024, 512, BuildRefusal::NoPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _OBJECT* unit = create(kTank, 1, 300, 1600);
        // Gives the unit something to lose; with an empty list the check that it keeps its orders
        // would prove little.
        CGroupCmdUtils::addWait(unit, 5);
        const std::vector<Row> before = rowsOf(unit);
        c.arrange();
        // Taken after arrange, because some cases change the stock or remove the network
        // themselves.
        const _PRICE arranged = resNetworks().getPriceOfParty(1);
        EXPECT_EQ(CGroupCmdUtils::addBuildBuilding(unit, 0, kSite, c.x, c.y, false), nullptr);
        EXPECT_EQ(lastBuildRefusal(), c.why);
        EXPECT_NE(buildRefusalText(lastBuildRefusal())[0], '\0') << "a line for the player";
        EXPECT_EQ(sites(), 0);
        EXPECT_EQ(rowsOf(unit), before) << "the unit keeps its orders";
        EXPECT_FLOAT_EQ(resNetworks().getPriceOfParty(1).fGreen, arranged.fGreen);
        // Back to the open level, the full stock and no restriction for the next case.
        g_parties[1].buildingRestrictions.clear();
        // Deleting and adding the store again gives a valid network even after the case that
        // removed it. The index is read from the store once more, since it belongs to the new
        // network.
        resNetworks().deleteAll();
        resNetworks().addObject(store);
        resNetworks().network(store->sResNetIndex)->stock = _PRICE(1000, 0, 0, 0);
        openRoutes(std::vector<std::string>(128, std::string(128, '.')));
        // Removes only this unit. Emptying the world, as other tests do, would also take away the
        // store that the next case needs.
        unit->bDeleted = 1;
        sweep();
    }
}

// With a stock of zero, only the two ways around the price can let an order through: the free flag
// and a free unit held by the party.
TEST_F(BuildOrderTest, AFreeOrderOrAHeldFreeUnitBuildsWithoutPaying)
{
    resNetworks().network(store->sResNetIndex)->stock = _PRICE(0, 0, 0, 0);
    _OBJECT* unit = create(kTank, 1, 1236, 688);
    EXPECT_NE(CGroupCmdUtils::addBuildBuilding(unit, 0, kSite, 1024, 512, true), nullptr) << "free";
    addPartyFreeUnit(1, kSite);
    // At another place than the first site, so the ground there is not already taken.
    EXPECT_NE(CGroupCmdUtils::addBuildBuilding(unit, 0, kSite, 1536, 256, false), nullptr) << "a free unit";
    // The free unit is used up by the order, so it pays for one building only.
    EXPECT_EQ(countPartyFreeUnits(1, kSite), 0);
    EXPECT_FLOAT_EQ(green(), 0.0f);
    // No free flag, no free unit and no stock are left, so the same call that worked above now
    // gives null.
    EXPECT_EQ(CGroupCmdUtils::addBuildBuilding(unit, 0, kSite, 1024, 512, false), nullptr) << "nothing left";
}

}  // namespace
