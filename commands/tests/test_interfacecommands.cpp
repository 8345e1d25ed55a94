// Tests of the interface commands and their choice: the cursor the selection and the object under
// the mouse show in a scenario of own, hostile, neutral and allied parties; the orders a click gives
// on the host; and on a client the request each command writes instead (and which builders still
// run there).
#include "commands/input/interfacecommands.h"

#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/requestanswer.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/weapons/groundtargets.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/localparty.h"
#include "commands/tests/cmdlistview.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnit = 5;        // a commandable armed unit
constexpr int16_t kBuilder = 6;     // a unit that builds the plant
constexpr int16_t kGun = 8;         // its weapon row: reaches ground units
constexpr int16_t kHub = 11;        // an own building to enter or repair
constexpr int16_t kSlave = 12;      // column 126: the hub -> repair or enter, the odd type -> no command
constexpr int16_t kPlant = 13;      // answers request 10 with ITIF_ContinueBuilding
constexpr int16_t kWorker = 14;     // answers request 4 on the plant with ITIF_RepairUnit
constexpr int16_t kMapView = 15;    // a map view element
constexpr int16_t kCommander = 16;  // joins squads of kUnit
constexpr int16_t kFactory = 17;    // orders go to the delivery point
constexpr int16_t kOddTarget = 18;  // column 126 of the slave names no interface command for it

constexpr int16_t kLocalParty = 1;
constexpr int16_t kHostileParty = 2;
constexpr int16_t kNeutralParty = 3;
constexpr int16_t kAlliedParty = 4;

RequestAnswer workerRequests(_OBJECT*, _OBJECT* other, int32_t request, int32_t)
{
    if (request == 4 && other && other->sGroup == kPlant)
        return RequestAnswer::command(&ITIF_RepairUnit);
    return RequestAnswer::none();
}

RequestAnswer plantRequests(_OBJECT*, _OBJECT*, int32_t request, int32_t)
{
    return request == 10 ? RequestAnswer::command(&ITIF_ContinueBuilding) : RequestAnswer::none();
}

void notACommand(_OBJECT*)
{
}

int32_t handleOf(HandlerKind kind, GenericHandler function, const char* name)
{
    return handlerTable().addGeneric(kind, function, name);
}

int32_t commandHandle(InterfaceCommand* command, const char* name)
{
    return handleOf(HandlerKind::InterfaceCommand, reinterpret_cast<GenericHandler>(command), name);
}

class InterfaceCommandTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        installGameShell(&shell);
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().reset(NetStream::Immediate);
        setLocalParty(kLocalParty);
        handleOf(HandlerKind::Draw, reinterpret_cast<GenericHandler>(&DrawDestination), "fn:DrawDestination(_OBJECT*)");
        const int32_t repairOrEnterHub =
            commandHandle(&ITIF_RepairOrEnterHub, "fn:(short)ITIF_RepairOrEnterHub(_OBJECT*,int,int,long)");
        const int32_t process = handleOf(HandlerKind::Process, reinterpret_cast<GenericHandler>(&notACommand),
                                         "fn:notACommand(_OBJECT*)");
        const int32_t worker = handleOf(HandlerKind::Request, reinterpret_cast<GenericHandler>(&workerRequests),
                                        "fn:workerRequests");
        const int32_t plant = handleOf(HandlerKind::Request, reinterpret_cast<GenericHandler>(&plantRequests),
                                       "fn:plantRequests");
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 480, {1})
            .set(kUnit, 3, {kGun})
            .set(kUnit, 1, {300})
            .set(kUnit, 31, {1, 2})
            .set(kBuilder, 98, {3})
            .set(kBuilder, 480, {1})
            .set(kBuilder, 132, {kPlant})
            .set(kGun, 98, {2})
            .set(kGun, 469, {0})
            .set(kGun, 128, {0, 300})
            .set(kHub, 98, {4})
            .set(kHub, 480, {1})
            .set(kSlave, 98, {3})
            .set(kSlave, 480, {1})
            .set(kSlave, 126, {kHub, repairOrEnterHub, kOddTarget, process})
            .set(kPlant, 98, {4})
            .set(kPlant, 362, {plant})
            .set(kWorker, 98, {3})
            .set(kWorker, 480, {1})
            .set(kWorker, 362, {worker})
            .set(kMapView, 115, {5})
            .set(kCommander, 98, {3})
            .set(kCommander, 480, {1})
            .set(kCommander, 102, {1})
            .set(kCommander, 125, {kUnit})
            .set(kFactory, 98, {4})
            .set(kFactory, 480, {1})
            .set(kFactory, 101, {1})
            .set(kOddTarget, 98, {4})
            .set(kSettingsRow, 414, {1000})
            .load();
        g_partyRelations.reset();
        for (const auto& [a, b, relation] : {std::tuple{kLocalParty, kHostileParty, CPartyRelations::kHostile},
                                             std::tuple{kLocalParty, kAlliedParty, uint8_t(17)}}) {
            g_partyRelations.set(a, b, relation);
            g_partyRelations.set(b, a, relation);
        }
        shell.gameView = {0, 0, 800, 600};
        resetInterfaceState();
        cui_enable(true);
    }
    void TearDown() override
    {
        unlockAllObjects();
        cui_enable(true);
        resetInterfaceState();
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().reset(NetStream::Immediate);
        g_partyRelations.reset();
        installGameShell(nullptr);
        GroupWorldTest::TearDown();
    }

    void select(const std::vector<_OBJECT*>& objects)
    {
        unlockAllObjects();
        for (_OBJECT* object : objects)
            lockObject(object);
    }
    void mouseAt(int32_t x, int32_t y)
    {
        shell.mouseX = x;
        shell.mouseY = y;
    }
    std::vector<uint8_t> requests()
    {
        const NetMsgWriteBuffer& b = netmsgLayer().buffer(NetStream::Immediate);
        return {b.bytes.begin() + kNetMsgHeaderSize, b.bytes.begin() + b.length};
    }
    int32_t events(const _OBJECT* object, int32_t event)
    {
        int32_t n = 0;
        for (int32_t e : eventsOf(object))
            n += e == event;
        return n;
    }
    // Markers not flagged for removal.
    int32_t markers()
    {
        int32_t n = 0;
        for (const _OBJECT* marker : objectPtrsMembers(&world().markerUsed))
            n += !marker->bDeleted;
        return n;
    }
};

// The objects of the cursor scenario, by name.
struct Scenario {
    std::map<std::string, _OBJECT*> objects;
    _OBJECT* operator[](const std::string& name) const
    {
        const auto found = objects.find(name);
        return found == objects.end() ? nullptr : found->second;
    }
};

TEST_F(InterfaceCommandTest, TheCursorFollowsRelationsColumnsRequestsAndTheInputSwitch)
{
    Scenario s;
    const auto add = [&](const char* name, int16_t type, int16_t party, int16_t x, int16_t y) {
        s.objects[name] = create(type, party, x, y);
    };
    add("own", kUnit, kLocalParty, 300, 400);
    add("own2", kUnit, kLocalParty, 340, 400);
    add("enemy", kUnit, kHostileParty, 600, 400);
    add("neutral", kUnit, kNeutralParty, 600, 500);
    add("ally", kUnit, kAlliedParty, 600, 600);
    add("slave", kSlave, kLocalParty, 200, 200);
    add("hub", kHub, kLocalParty, 800, 800);
    add("odd", kOddTarget, kLocalParty, 900, 900);
    add("worker", kWorker, kLocalParty, 250, 250);
    add("plant", kPlant, kLocalParty, 700, 300);
    add("mapview", kMapView, 0, 10, 10);
    add("commander", kCommander, kLocalParty, 150, 150);
    add("busy commander", kCommander, kLocalParty, 160, 160);
    add("factory", kFactory, kLocalParty, 1000, 1000);
    add("busy unit", kUnit, kLocalParty, 120, 120);
    s["busy commander"]->lObjAttribs3 |= 0x4;
    s["busy unit"]->lObjAttribs3 |= 0x8;
    // The hub's screen rectangle: rows 100 to 199.
    _OBJECT* hub = s["hub"];
    hub->bSelectable = 1;
    hub->lScreenRect[0] = 0;
    hub->lScreenRect[1] = 100;
    hub->lScreenRect[2] = 60;
    hub->lScreenRect[3] = 199;

    struct Case {
        const char* what;
        std::vector<const char*> selected;
        const char* target;
        int32_t mouseY;
        bool inputOn;
        int16_t cursor;
        InterfaceCommand* chosen;  // null: not checked
    };
    const Case cases[] = {
        {"nothing selected, an own unit", {}, "own", 50, true, 1, &ITIF_SelectObject},
        {"nothing selected, an enemy", {}, "enemy", 50, true, 4, &ITIF_None},
        {"a unit over an enemy it can hit", {"own"}, "enemy", 50, true, 3, &ITIF_NewDestinationSelection},
        {"a unit over a neutral unit", {"own"}, "neutral", 50, true, 4, &ITIF_None},
        {"a unit over an allied unit selects it", {"own"}, "ally", 50, true, 1, &ITIF_SelectObject},
        {"a unit over open ground", {"own"}, nullptr, 50, true, 2, nullptr},
        {"two units over open ground", {"own", "own2"}, nullptr, 50, true, 2, nullptr},
        {"two units over an enemy", {"own", "own2"}, "enemy", 50, true, 3, &ITIF_NewDestinationSelection},
        {"input off", {"own"}, nullptr, 50, false, 260, nullptr},
        {"input off over an enemy", {"own"}, "enemy", 50, false, 260, nullptr},
        {"slave over the hub at half its height", {"slave"}, "hub", 150, true, 29, &ITIF_RepairOrEnterHub},
        {"slave over the hub's upper part", {"slave"}, "hub", 120, true, 29, &ITIF_RepairOrEnterHub},
        {"slave over the hub's lower half", {"slave"}, "hub", 151, true, 28, &ITIF_RepairOrEnterHub},
        {"column 126 naming no command", {"slave"}, "odd", 50, true, 4, nullptr},
        {"request 4 of the selected object", {"worker"}, "plant", 50, true, 6, &ITIF_RepairUnit},
        {"request 10 of the target", {"own"}, "plant", 50, true, 5, &ITIF_ContinueBuilding},
        {"a unit over a map view", {"own"}, "mapview", 50, true, 34, &ITIF_MapObject},
        {"a commander over a unit it leads", {"commander"}, "own", 50, true, 37, &ITIF_ActOnObject},
        {"a busy commander over a unit it leads", {"busy commander"}, "own", 50, true, 4, &ITIF_None},
        {"a busy unit still moves", {"busy unit"}, nullptr, 50, true, 2, nullptr},
        {"a factory over open ground", {"factory"}, nullptr, 50, true, 26, &ITIF_NewFactoryObjectsDestination},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<_OBJECT*> selected;
        for (const char* name : c.selected)
            selected.push_back(s[name]);
        select(selected);
        cui_enable(c.inputOn);
        mouseAt(400, c.mouseY);
        _OBJECT* target = c.target ? s[c.target] : nullptr;
        EXPECT_EQ(queryItifCursor(target), c.cursor);
        if (c.chosen) {
            EXPECT_EQ(selectItif(getFirstSelectedObject(), target), c.chosen);
        }
    }
}

// A click of a lone own unit on an own squad of its type: the cursor and the click follow their
// join check. With room the unit joins the squad (15); a full squad takes it not (33, the click does
// nothing); a commander over a squad it can lead joins it (37). (A selected squad of two or more
// chooses among the several-object commands, which offer no join.)
TEST_F(InterfaceCommandTest, AClickOnAnOwnSquadJoinsItOrSendsTheCommanderByTheirRelation)
{
    struct Case {
        const char* what;
        int32_t largest;  // column 445 of the unit type
        bool commander;   // the commander is selected instead of the lone unit
        int16_t cursor;
        size_t targetSquad;  // members of the target's squad after the click
    };
    const Case cases[] = {
        {"room", 6, false, kCursorJoin, 3},
        {"full", 2, false, kCursorNoJoin, 2},
        {"a commander", 6, true, kCursorCommanderJoin, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlockAllObjects();
        world().deleteAllObjects();
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 480, {1})
            .set(kUnit, 1, {300})
            .set(kUnit, 105, {1})
            .set(kUnit, 445, {c.largest})
            .set(kCommander, 98, {3})
            .set(kCommander, 480, {1})
            .set(kCommander, 102, {1})
            .set(kCommander, 125, {kUnit})
            .set(kSettingsRow, 414, {1000})
            .load();
        _OBJECT* lone = create(kUnit, kLocalParty, 300, 400);
        _OBJECT* b1 = create(kUnit, kLocalParty, 600, 400);
        _OBJECT* b2 = create(kUnit, kLocalParty, 640, 400);
        _OBJECT* commander = create(kCommander, kLocalParty, 200, 200);
        appendToCmdGroup(b2, b1, false, false, false);
        _OBJECT* chosen = c.commander ? commander : lone;
        select({chosen});
        mouseAt(600, 400);
        EXPECT_EQ(queryItifCursor(b1), c.cursor);
        executeItifAtMouse(b1);
        EXPECT_EQ(squadMembersOrSelf(b1).size(), c.targetSquad);
        EXPECT_EQ(squadListOf(chosen) == squadListOf(b1), c.targetSquad == 3) << "joined";
    }
}

// While the application holds the player's input (its input lock), the cursor shows 260 and a
// click orders nothing; once it lets go the same click moves the unit.
TEST_F(InterfaceCommandTest, WhileTheApplicationLocksInputAClickOrdersNothing)
{
    _OBJECT* unit = create(kUnit, kLocalParty, 300, 400);
    select({unit});
    mouseAt(600, 300);
    shell.inputLocked = true;
    EXPECT_EQ(queryItifCursor(nullptr), 260);
    executeItifAtMouse(nullptr);
    EXPECT_TRUE(listedCommands(unit).empty());
    shell.inputLocked = false;
    EXPECT_EQ(queryItifCursor(nullptr), 2);
    executeItifAtMouse(nullptr);
    EXPECT_FALSE(listedCommands(unit).empty());
}

TEST_F(InterfaceCommandTest, AMarkerUnderTheMouseRefusesBeforeTheInputSwitchIsAsked)
{
    select({create(kUnit)});
    mouseAt(500, 300);
    _OBJECT* marker = createObject(world(), 0, 0, 500, 300, 0, 0, 0, 0, 0, &world().markerUsed, &world().markerFree);
    ASSERT_NE(marker, nullptr);
    cui_enable(false);
    EXPECT_EQ(queryItifCursor(nullptr), 4);
}

TEST_F(InterfaceCommandTest, AMoveOrdersOnceAndARepeatClickWithin32UnitsGivesNoSecondOrder)
{
    _OBJECT* unit = create(kUnit, kLocalParty, 300, 400);
    select({unit});
    mouseAt(600, 300);
    // A command that acted answers 0, which the click shows as 4; the repeat answers 2.
    EXPECT_EQ(executeItifAtMouse(nullptr), 4);
    const size_t ordered = listedCommands(unit).size();
    ASSERT_GT(ordered, 0u);
    EXPECT_EQ(events(unit, 306), 1);
    EXPECT_EQ(markers(), 1);
    EXPECT_EQ(interfaceState().lastDestKey, unit->sOpsId);
    EXPECT_EQ(interfaceState().pendingMouseCommand, kMouseCmdLineDrag);

    mouseAt(620, 324);  // 31.2 units away
    EXPECT_EQ(executeItifAtMouse(nullptr), 2);
    EXPECT_EQ(listedCommands(unit).size(), ordered);
    EXPECT_EQ(events(unit, 306), 1);
    EXPECT_EQ(interfaceState().lastDestX, 620);

    mouseAt(660, 324);  // 40 units from the last destination
    EXPECT_EQ(executeItifAtMouse(nullptr), 4);
    EXPECT_EQ(events(unit, 306), 2);
    EXPECT_EQ(markers(), 1) << "the newest marker replaces the last";
}

TEST_F(InterfaceCommandTest, TwoUnitsTakeTheMultipleMoveSpreadAroundThePoint)
{
    _OBJECT* near = create(kUnit, kLocalParty, 550, 300);
    _OBJECT* far = create(kUnit, kLocalParty, 100, 100);
    select({far, near});
    mouseAt(600, 300);
    EXPECT_EQ(executeItifAtMouse(nullptr), 4);
    EXPECT_EQ(interfaceState().lastDestKey, -1) << "the multiple move keeps no selection key";
    EXPECT_EQ(interfaceState().pendingMouseCommand, kMouseCmdNone);
    EXPECT_EQ(events(near, 306), 1) << "the nearest object acknowledges";
    EXPECT_EQ(events(far, 306), 0);
    for (_OBJECT* unit : {near, far}) {
        EXPECT_TRUE(unit->timers[kGroupMoveTimer].isActive());
        bool spread = false;
        for (const _GROUPCMD* c : listedCommands(unit)) {
            if (c->sCode == GROUPCMD_GO) {
                EXPECT_GE(c->lDestX, 600 - 64);
                EXPECT_LT(c->lDestX, 600 + 64);
                EXPECT_GE(c->lDestY, 300 - 64);
                EXPECT_LT(c->lDestY, 300 + 64);
                spread = true;
            }
        }
        EXPECT_TRUE(spread);
    }
    // A repeat within 32 units of the point gives nothing, whoever is selected.
    mouseAt(610, 310);
    EXPECT_EQ(executeItifAtMouse(nullptr), 2);
}

TEST_F(InterfaceCommandTest, AnAppendedOrderNeitherAcknowledgesNorPlacesAMarker)
{
    _OBJECT* unit = create(kUnit, kLocalParty, 300, 400);
    select({unit});
    shell.modifiers = kOrderAppend;
    EXPECT_EQ(ITIF_NewDestination(nullptr, 700, 700, kItifExecute | kItifNoMarker), 0);
    EXPECT_EQ(events(unit, 306), 0);
    EXPECT_EQ(markers(), 0);
    EXPECT_GT(listedCommands(unit).size(), 0u);
}

TEST_F(InterfaceCommandTest, OnTheHostTheLineDeliveryPointAndSquadCommandsRunTheirBuilders)
{
    _OBJECT* a = create(kUnit, kLocalParty, 300, 400);
    _OBJECT* b = create(kUnit, kLocalParty, 340, 400);
    appendToCmdGroup(b, a, false, false, false);
    select({a});
    ASSERT_EQ(cui_collectSelected().size(), 2u);

    // Line: only after a line drag was armed, once.
    mouseAt(700, 400);
    EXPECT_EQ(ITIF_NewDestinationLine(nullptr, 405, 402, kItifExecute), 0);
    EXPECT_TRUE(listedCommands(a).empty());
    interfaceState().lineDrag = true;
    EXPECT_EQ(ITIF_NewDestinationLine(nullptr, 405, 402, kItifExecute), 0);
    EXPECT_FALSE(interfaceState().lineDrag);
    EXPECT_FALSE(listedCommands(a).empty());

    // Squad: another formation kind re-forms the squad where it stands.
    do_obj_stopSquad(a);
    EXPECT_EQ(ITIF_SetFormationKind(a, 3, kItifExecute), 0);
    ASSERT_NE(objExtOf(a), nullptr);
    EXPECT_EQ(objExtOf(a)->sFormationKind, 3);
    EXPECT_FALSE(listedCommands(a).empty());

    // Delivery point of a factory.
    _OBJECT* factory = create(kFactory, kLocalParty, 1000, 1000);
    select({factory});
    EXPECT_EQ(ITIF_NewFactoryObjectsDestination(nullptr, 1200, 1100, kItifExecute), 0);
    EXPECT_EQ(factory->sDestMode, kDestModeDelivery);
    EXPECT_EQ(factory->sRallyX, 1200);
    EXPECT_EQ(factory->sRallyY, 1100);
}

// One command executed on a client and on the host: the request bytes the client writes, and the
// builder the host runs (a command of the block it appends to the selected object's list).
struct RequestCase {
    const char* what;
    InterfaceCommand* command;
    const char* selected;
    const char* target;
    std::vector<uint8_t> request;  // after the opcode-less header: opcode and payload
    int16_t code;                  // a command of the host's block; 0 none appended
};

TEST_F(InterfaceCommandTest, OnAClientEachCommandWritesOnlyItsRequest)
{
    // Objects with host numbers that differ from their own.
    std::map<std::string, _OBJECT*> o;
    const auto add = [&](const char* name, int16_t type, int16_t x, int16_t y, int16_t hostNr, int32_t uid) {
        _OBJECT* object = create(type, kLocalParty, x, y);
        object->sHostObjNr = hostNr;
        object->lUniqueId = uid;  // the client copy carries the host's unique id
        o[name] = object;
    };
    add("unit", kUnit, 300, 400, 0x0111, 0x01020304);
    add("unit2", kUnit, 340, 400, 0x0112, 0x01020305);
    add("target", kHub, 800, 800, 0x0222, 0x0A0B0C0D);
    add("factory", kFactory, 1000, 1000, 0x0333, 0x11223344);
    interfaceState().pendingBuildingType = kPlant;
    shell.modifiers = 0x4;

    const std::vector<RequestCase> cases = {
        {"200 move", &ITIF_NewDestination, "unit", nullptr,
         {0xC8, 0, 3, 0, 4, 0, 0, 0, 0x23, 0x01, 0x34, 0x02}, GROUPCMD_GO},
        {"205 build", &ITIF_BuildBuilding, "unit", nullptr,
         {0xCD, 0, 3, 0, 4, 0, 0, 0, kPlant, 0, 0x23, 0x01, 0x34, 0x02}, 0},  // no site: the party cannot pay
        {"206 harvest", &ITIF_NewFountainToOccupy, "unit", "target", {0xCE, 0, 3, 0, 0x22, 0x02, 4, 0, 0, 0},
         GROUPCMD_GO_TORESOURCE},
        {"207 transporter to units", &ITIF_TransporterToUnits, "unit", "target",
         {0xCF, 0, 3, 0, 0x22, 0x02, 0x11, 0x01, 0x23, 0x01, 0x34, 0x02, 4, 0, 0, 0}, GROUPCMD_BEAMUNITSUP},
        {"208 unloading", &ITIF_TransporterUnloading, "unit", nullptr, {0xD0, 0, 3, 0, 0x23, 0x01, 0x34, 0x02},
         GROUPCMD_UNLOAD},
        {"209 to station", &ITIF_ExtractorToStation, "unit", "target",
         {0xD1, 0, 3, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A, 4, 0, 0, 0}, GROUPCMD_GO_TOEXTRACTORSTATION},
        {"210 wait", &ITIF_WaitForOthers, "unit", nullptr, {0xD2, 0, 3, 0}, GROUPCMD_WAITFOROTHERS},
        {"211 continue", &ITIF_ContinueBuilding, "unit", "target",
         {0xD3, 0, 3, 0, 4, 0, 0, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A}, GROUPCMD_BUILDBUILDING},
        {"212 deconstruct", &ITIF_DeconstructBuilding, "unit", "target",
         {0xD4, 0, 3, 0, 4, 0, 0, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A}, GROUPCMD_DECONSTRUCT},
        {"213 enter transporter", &ITIF_EnterTransporter, "unit", "target",
         {0xD5, 0, 3, 0, 4, 0, 0, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A}, 0},  // a hub without request handler takes nobody
        {"214 enter hub", &ITIF_EnterHub, "unit", "target",
         {0xD6, 0, 3, 0, 4, 0, 0, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A}, 0},
        {"215 repair", &ITIF_RepairUnit, "unit", "target",
         {0xD7, 0, 3, 0, 4, 0, 0, 0, 0x22, 0x02, 0x0D, 0x0C, 0x0B, 0x0A}, GROUPCMD_REPAIRUNIT},
        {"204 delivery point", &ITIF_NewFactoryObjectsDestination, "factory", nullptr,
         {0xCC, 0, 0x33, 0x03, 0x44, 0x33, 0x22, 0x11, 0x23, 0x01, 0x34, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         0},
    };
    for (const bool client : {true, false}) {
        for (const RequestCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (client ? " on a client" : " on the host"));
            netmsgLayer().session() = NetSessionState{};
            netmsgLayer().session().client = client;
            netmsgLayer().session().localSlot = 3;
            setLocalParty(kLocalParty);
            netmsgLayer().reset(NetStream::Immediate);
            resetInterfaceState();
            interfaceState().pendingBuildingType = kPlant;
            for (_OBJECT* unit : {o["unit"], o["unit2"]})
                do_obj_stopSquad(unit);
            select({o[c.selected]});
            EXPECT_EQ(c.command(c.target ? o[c.target] : nullptr, 0x0123, 0x0234, kItifExecute), 0);
            if (client) {
                EXPECT_EQ(requests(), c.request);
                EXPECT_TRUE(listedCommands(o["unit"]).empty());
            } else {
                EXPECT_TRUE(requests().empty());
                std::vector<int16_t> codes;
                for (const _GROUPCMD* cmd : listedCommands(o[c.selected]))
                    codes.push_back(cmd->sCode);
                if (c.code)
                    EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
                else
                    EXPECT_TRUE(codes.empty());
            }
        }
    }
    // The delivery point is set on a client as well.
    EXPECT_EQ(o["factory"]->sDestMode, kDestModeDelivery);
}

TEST_F(InterfaceCommandTest, OnAClientTheLineAndTheAttackWriteTheirRequestsAndOnlyTheTargetIsSet)
{
    netmsgLayer().session().client = true;
    netmsgLayer().session().localSlot = 3;
    setLocalParty(kLocalParty);
    shell.modifiers = 0x4;
    _OBJECT* a = create(kUnit, kLocalParty, 300, 400);
    _OBJECT* b = create(kUnit, kLocalParty, 340, 400);
    select({a, b});

    interfaceState().lineDrag = true;
    mouseAt(0x300, 0x200);
    EXPECT_EQ(ITIF_NewDestinationLine(nullptr, 0x125, 0x236, kItifExecute), 0);
    const std::vector<uint8_t> line = {0xC9, 0, 3, 0, 0x20, 0x01, 0x30, 0x02, 0x00, 0x03, 0x00, 0x02};
    EXPECT_EQ(requests(), line);
    EXPECT_TRUE(listedCommands(a).empty());

    // A weapon of kind 2 with one object selected also moves it: on a client the move request
    // (modifiers 0) follows the target, which is set on the client too.
    TypeTable()
        .set(kUnit, 98, {3})
        .set(kUnit, 480, {1})
        .set(kUnit, 3, {kGun})
        .set(kGun, 98, {2})
        .set(kGun, 469, {0})
        .set(kGun, 338, {2})
        .load();
    _OBJECT* enemy = create(kUnit, kHostileParty, 600, 400);
    select({a});
    netmsgLayer().reset(NetStream::Immediate);
    EXPECT_EQ(ITIF_NewDestinationSelection(enemy, 0x258, 0x190, kItifExecute), 0);
    const std::vector<uint8_t> move = {0xC8, 0, 3, 0, 0, 0, 0, 0, 0x58, 0x02, 0x90, 0x01};
    EXPECT_EQ(requests(), move);
    // The weapon kind 2 against a type without column 454: the target itself is preferred.
    ASSERT_NE(objExtOf(a), nullptr);
    EXPECT_EQ(objExtOf(a)->lWord124, enemy->sOpsId);
    EXPECT_TRUE(listedCommands(a).empty());
}

// A player's attack order with a ground-target weapon gives the squad one ground target at the
// target: every member scatters its shots within the radius around it, and so does a unit that joins
// the squad afterwards; a new order moves the whole squad's ground target at once.
TEST_F(InterfaceCommandTest, AnAttackWithAGroundWeaponGivesTheWholeSquadOneGroundTarget)
{
    TypeTable()
        .set(kUnit, 98, {3})
        .set(kUnit, 480, {1})
        .set(kUnit, 3, {kGun})
        .set(kGun, 98, {2})
        .set(kGun, 469, {0})
        .set(kGun, 338, {1})
        .set(kGun, 129, {0, 3000})
        .load();
    CRandom random{5};
    setRandom(&random);
    _OBJECT* a = create(kUnit, kLocalParty, 300, 400);
    _OBJECT* b = create(kUnit, kLocalParty, 340, 400);
    appendToCmdGroup(b, a, false, false, false);
    _OBJECT* late = create(kUnit, kLocalParty, 380, 400);
    _OBJECT* enemy = create(kUnit, kHostileParty, 900, 500);
    _OBJECT* second = create(kUnit, kHostileParty, 1200, 700);
    select({a});
    const auto scattersAround = [](_OBJECT* member, const std::array<int16_t, 3>& g) {
        if (!do_obj_aimAtGroundTarget(member))
            return false;
        return std::abs(member->fAim[0] - float(g[0])) <= float(g[2]) &&
               std::abs(member->fAim[1] - 2.0f * float(g[1])) <= float(g[2]);
    };

    ASSERT_EQ(ITIF_NewDestinationSelection(enemy, 900, 500, kItifExecute), 0);
    const std::array<int16_t, 3> first = groundTargetOf(a);
    EXPECT_NE(first[2], 0) << "the order sets a ground target";
    EXPECT_LT(std::hypot(float(first[0]) - objectMapX(*enemy), float(first[1]) - objectMapY(*enemy)), 1.0f);
    EXPECT_EQ(groundTargetOf(b), first) << "the squad's one record";
    EXPECT_EQ(groundTargetOf(late)[2], 0) << "not in the squad yet";
    appendToCmdGroup(late, a, false, false, false);
    for (_OBJECT* member : {a, b, late})
        EXPECT_TRUE(scattersAround(member, first)) << member->sObjNr;

    // The next order, given through the unit that joined last, retargets every member.
    select({late});
    ASSERT_EQ(ITIF_NewDestinationSelection(second, 1200, 700, kItifExecute), 0);
    const std::array<int16_t, 3> next = groundTargetOf(a);
    EXPECT_NE(next, first);
    for (_OBJECT* member : {a, b, late}) {
        EXPECT_EQ(groundTargetOf(member), next) << member->sObjNr;
        EXPECT_TRUE(scattersAround(member, next)) << member->sObjNr;
    }
    setRandom(nullptr);
}

}  // namespace
