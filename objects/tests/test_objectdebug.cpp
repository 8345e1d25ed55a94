// The object debug overlay and the command-queue text: nothing while the switches are off, the
// text blocks of a host and a client unit, an extractor and a factory, the opsid and switch-step
// lines, the queue's boxes, its cut and its parameters, and the speed ramp step.
#include "behaviour/developer/devvariables.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/party/party.h"
#include "commands/tests/fakeshell.h"
#include "gfx/draw/drawutils.h"
#include "gfx/tests/enginetest.h"
#include "objects/drawing/cmdqueuedebug.h"
#include "objects/drawing/objectdebug.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/commandlists.h"
#include "objects/placed/opstable.h"
#include "objects/processing/modeswitch.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zq {
namespace {

// Builds the debug texts for objects and their command queues and compares them with exact
// expected strings. Each object is prepared with distinct field values, so that a number in the
// text can be traced to the field it came from. The overlay test draws through a null graphics
// device that records its calls, while the queue tests replace text measuring with fixed cells to
// make box positions computable. The switches, the type names, the shell and the draw engine are
// global and have to be put back after use. The last test covers the arithmetic of one speed ramp
// step.
constexpr int16_t kUnit = 5;
constexpr int16_t kExtractor = 3;
constexpr int16_t kFactory = 20;
constexpr int16_t kWeapon = 8;

class ObjectDebugTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        test::TypeTable()
            .set(kExtractor, 98, {3})
            .set(kUnit, 98, {3})
            .set(kUnit, 4, {150})
            .set(kWeapon, 128, {0, 300})
            .set(kFactory, 98, {1})
            .set(kFactory, 104, {1})
            .load();
        world().createSectorGrids(4096, 4096);
        // New objects start in this state, which is why the extractor and the factory print
        // CMD_ACTIVE for both their state and their next state.
        world().initialState = 2;
        installGameShell(&shell);
        CIdString::build(typeNames, {{"GROUP_HU_EXTRACTOR", kExtractor}, {"GROUP_HU_SOLDIER", kUnit}});
        // The table and the shell are members of this fixture, so the teardown takes both global
        // pointers out again.
        setObjectTypeNames(&typeNames);
        g_devVars = DevVariables{};
    }
    void TearDown() override
    {
        g_devVars = DevVariables{};
        setObjectTypeNames(nullptr);
        installGameShell(nullptr);
        world().deleteAllObjects();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t type, int16_t x = 300, int16_t y = 400)
    {
        _OBJECT* object = createMainObject(world(), 1, type, x, y);
        // Replaces the opsid given at creation with one that follows from the object number, so
        // object 3 has 70003. The insert is needed because the debug text looks the object up by
        // this key.
        object->sOpsId = 70000 + object->sObjNr;
        world().opsIds.insert(object->sOpsId, object);
        return object;
    }
    // A command of the object's list at (x, y).
    _GROUPCMD* add(_OBJECT* object, int16_t code, int32_t x, int32_t y)
    {
        const uint32_t handle = newGroupCmd(code, x, y);
        appendCmdToList(object, handle);
        // The list works with handles; the pointer is looked up only for the caller to change the
        // command.
        return groupCmdOf(handle);
    }

    test::FakeShell shell;
    CIdString typeNames;
};

TEST_F(ObjectDebugTest, AllSwitchesOffDrawNothingAndOneSwitchDraws)
{
    auto device = std::make_unique<zqgapi_bm_null>();
    // The engine takes over the device, so this plain pointer is kept to read the recorded calls.
    // It is valid as long as engine lives.
    zqgapi_bm_null* null = device.get();
    CGfxEngine engine(std::move(device));
    ASSERT_EQ(engine.init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
    engine.setViewportFull();
    drawUtils().engine = &engine;
    _OBJECT* unit = create(kUnit);
    unit->hDraw = 1;
    unit->bSelected = 1;
    // Makes sure there is an object to draw; otherwise the empty call list below would prove
    // nothing about the switches.
    ASSERT_NE(world().drawList.nodes[unit->sObjNr], 0u) << "created objects are drawn";
    shell.mouseX = 300;
    shell.mouseY = 400;

    // Drops the calls made while the engine was set up, so that only those of the overlay are
    // counted.
    null->clearCalls();
    EXPECT_FALSE(objectDebugActive());
    objectDebugText(engine);
    EXPECT_TRUE(null->calls().empty());

    SetDevVariable(kDbgShapeTest, 2);
    EXPECT_TRUE(objectDebugActive());
    objectDebugText(engine);
    EXPECT_FALSE(null->calls().empty()) << "the marks of mode 2";
    // The engine is a local of this test, so the global pointer must not outlast it.
    drawUtils().engine = nullptr;
}

TEST_F(ObjectDebugTest, GoldenBlocksOfAHostAndAClientUnitAnExtractorAndAFactory)
{
    shell.commandNames = {{2, "CMD_ACTIVE"}, {7, "CMD_ATTACK"}};
    _OBJECT* unit = create(kUnit, 320, 410);
    unit->sWeaponType = kWeapon;
    // Half of the 300 that the weapon type holds in property 128, hence the 50 % in the text; the
    // 1 behind it is the burst index.
    unit->lReloadAccumulator = 150;
    unit->sBurstShotIndex = 1;
    unit->fWantedSpeed = 42.5f;
    unit->fGpeSpeedFactor = 1.0f;
    unit->sDriveDirectionWanted = 4;
    unit->sAimDirectionWanted = 6;
    unit->sState = 2;
    unit->sNextState = 7;
    unit->sHostObjNr = 40;
    unit->sFormationX = 2;
    unit->sFormationY = 1;
    g_parties[2].bActive = 1;
    // Party 1 owns the unit and is listed without being set here. Party 2 is listed through this
    // entry, and party 3 appears as hearing the unit although it was not made active.
    unit->partyVisibility[2] = 1;
    unit->sAlert[3] = 5;

    _OBJECT* extractor = create(kExtractor, 600, 600);
    // Takes object number 2, which is why the factory below is number 3 with opsid 70003.
    _OBJECT* resource = create(kUnit, 700, 600);
    setRefFromObject(extractor->extractorRefs[kExtractorLastResource], resource);

    _OBJECT* factory = create(kFactory, 900, 900);
    ASSERT_TRUE(addUnit2BuildList(kUnit, factory, 11, 0));
    // The same type with the same number adds to the entry instead of making a new one: the text
    // shows a single line with un:2. Its workload is 2 times the 150 of the unit type, 300 s.
    ASSERT_TRUE(addUnit2BuildList(kUnit, factory, 11, 0));

    const struct {
        const char* name;
        const _OBJECT* object;
        // An empty role means host. The client role adds two lines to the same unit: its host
        // number 40 and the client number 17 given in the role.
        ObjectDebugRole role;
        std::string text;
    } cases[] = {
        {"host unit", unit, {},
         "\\BsObjNr: 0 (PT1) (pos: 320/410);\\bsDDWanted: 4;\\bsADWanted: 6;50 % / 1"
         ";\\goid: 70000, uid: 66000, oid->getObject()->sObjNr:0;\\rspeeds: n: 42.50, gpeboost: 1.00"
         ";\\BVISIBLE FOR:1,2,;;\\BHEARABLE FOR:3,;\\BCMD_ACTIVE;\\bCMD_ATTACK;cg: fcol:2,frow:1;\\gCGA: 0x00000000;"
         "astate: 0, ddir: 28, adir: 28;animFrames: -1 -1 -1;"},
        {"client unit", unit, {true, 17},
         "\\BsObjNr: 0 (PT1) (pos: 320/410);\\BsHostObjNr: 40;\\gClientObjNrs[sHostObjNr]: 17;"
         "\\bsDDWanted: 4;\\bsADWanted: 6;50 % / 1"
         ";\\goid: 70000, uid: 66000, oid->getObject()->sObjNr:0;\\rspeeds: n: 42.50, gpeboost: 1.00"
         ";\\BVISIBLE FOR:1,2,;;\\BHEARABLE FOR:3,;\\BCMD_ACTIVE;\\bCMD_ATTACK;cg: fcol:2,frow:1;\\gCGA: 0x00000000;"
         "astate: 0, ddir: 28, adir: 28;animFrames: -1 -1 -1;"},
        {"extractor", extractor, {},
         "\\BsObjNr: 1 (PT1) (pos: 600/600);\\bsDDWanted: 28;\\bsADWanted: 28;\\gAUTOHARVEST ON"
         ";\\goid: 70001, uid: 66001, oid->getObject()->sObjNr:1;\\rspeeds: n: 0.00, gpeboost: 1.00"
         ";\\BVISIBLE FOR:1,;;\\BHEARABLE FOR:;\\BCMD_ACTIVE;\\bCMD_ACTIVE;cg: fcol:-1,frow:-1;\\gCGA: 0x00000000;"
         "astate: 0, ddir: 28, adir: 28;animFrames: -1 -1 -1;"},
        {"factory", factory, {},
         "\\BsObjNr: 3 (PT1) (pos: 900/900);\\bsDDWanted: 28;\\bsADWanted: 28"
         ";\\goid: 70003, uid: 66003, oid->getObject()->sObjNr:3;\\rspeeds: n: 0.00, gpeboost: 1.00"
         ";\\BVISIBLE FOR:1,;;\\BHEARABLE FOR:;\\BCMD_ACTIVE;\\bCMD_ACTIVE;cg: fcol:-1,frow:-1;\\gCGA: 0x00000000;"
         "astate: 0, ddir: 28, adir: 28;animFrames: -1 -1 -1;units2build:;n:11 gr:GROUP_HU_SOLDIER un:2;workload: 300 s;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(objectDebugBlock(*c.object, c.role), c.text) << c.name;
}

TEST_F(ObjectDebugTest, AKeyTheOpsIdMapLacksSaysSoAndTheMapStaysAsItWas)
{
    _OBJECT* unit = create(kUnit);
    // Changes the key without filing it, so the object is in the map only under keys it no longer
    // has.
    unit->sOpsId = 123456;
    const size_t entries = world().opsIds.size();
    const std::string text = objectDebugBlock(*unit, {});
    EXPECT_NE(text.find(";\\goid: 123456, uid: 66000;\\roid->getObject()->sObjNr: OUCH, not there !!!"), std::string::npos)
        << text;
    EXPECT_EQ(world().opsIds.size(), entries) << "the overlay drops no stale entry";
}

TEST_F(ObjectDebugTest, TheSwitchStepLineForEachStep)
{
    _OBJECT* unit = create(kUnit);
    // Indexed by step. A null entry means that the text must hold no such line at all, as for
    // steps 0 and 4.
    const char* const expected[] = {nullptr,
                                    "\\gAMS: ams_init;",
                                    "\\gAMS: ams_waittoswitch;",
                                    "\\gAMS: ams_changedirections;",
                                    nullptr,
                                    "\\gAMS: ams_waitforgroup;",
                                    "\\gAMS: ams_finishgroup;"};
    for (int32_t step = 0; step <= 6; ++step) {
        setModeSwitchStep(*unit, step);
        const std::string text = objectDebugBlock(*unit, {});
        if (expected[step])
            EXPECT_NE(text.find(expected[step]), std::string::npos) << step;
        else
            EXPECT_EQ(text.find("AMS:"), std::string::npos) << step;
    }
}

// Boxes measured as one 6 x 8 cell per character of a line.
void measureByCells(const std::string& text, int32_t& width, int32_t& height)
{
    int32_t lines = 0;
    int32_t longest = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        longest = std::max<int32_t>(longest, int32_t(end - start));
        ++lines;
        start = end + 1;
    }
    width = longest * 6;
    height = lines * 8;
}

TEST_F(ObjectDebugTest, CommandsSharingAPointGiveOneBoxEachPlaceItsOwn)
{
    _OBJECT* unit = create(kUnit);
    EXPECT_EQ(cmdQueueBoxes(unit, 0, 0, 600, measureByCells).front().text, "Commandqueue: empty");

    add(unit, GROUPCMD_GO, 500, 500);
    add(unit, GROUPCMD_WAIT, 500, 500);
    // Has no place of its own and joins the box of the commands before it, so that box holds three
    // lines.
    add(unit, GROUPCMD_NOP, -1, -1);
    std::vector<CmdQueueBox> boxes = cmdQueueBoxes(unit, 100, 50, 600, measureByCells);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].tied);
    // The second and third arguments are taken off the map point of the command: 500 - 100 = 400
    // and 500 - 50 = 450.
    EXPECT_EQ(boxes[0].fromX, 400);
    EXPECT_EQ(boxes[0].fromY, 450);
    EXPECT_EQ(boxes[0].x, 100);
    EXPECT_EQ(boxes[0].y, 100);

    add(unit, GROUPCMD_GO, 800, 500);
    boxes = cmdQueueBoxes(unit, 100, 50, 600, measureByCells);
    ASSERT_EQ(boxes.size(), 2u);
    // Three lines of 8 and a gap of 3 put the second box at 100 + 24 + 3 = 127.
    EXPECT_EQ(boxes[1].y, 100 + 3 * 8 + 3) << "below the first box";
    EXPECT_EQ(boxes[1].fromX, 700);
}

TEST_F(ObjectDebugTest, TheCurrentCommandIsBoldWithItsMembers)
{
    _OBJECT* unit = create(kUnit);
    add(unit, GROUPCMD_GO, 500, 500);
    // The current command is named by its handle; with one command in the queue, the first is the
    // current one.
    unit->hCurrentCmd = cmdListOf(unit)->hFirst;
    unit->sCmdState = 3;
    const std::vector<CmdQueueBox> boxes = cmdQueueBoxes(unit, 0, 0, 600, measureByCells);
    ASSERT_EQ(boxes.size(), 1u);
    // The leading \B marks the current command, and the 3 in brackets is sCmdState.
    EXPECT_EQ(boxes[0].text, "\\B..... GROUPCMD_GO                       [0(3)] ;");
}

TEST_F(ObjectDebugTest, ALongQueueIsCutWithThreeRowsOfDots)
{
    _OBJECT* unit = create(kUnit);
    for (int32_t i = 0; i < 200; ++i)
        add(unit, GROUPCMD_WAIT, 500, 500);
    const std::vector<CmdQueueBox> boxes = cmdQueueBoxes(unit, 0, 0, 600, measureByCells);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    EXPECT_GT(text.size(), kCmdQueueTextCut);
    // The text may run past the limit before it is cut, by less than 100 characters with the dots
    // included.
    EXPECT_LT(text.size(), kCmdQueueTextCut + 100);
    // Three rows of six dots and a semicolon make the 21 characters compared here.
    EXPECT_EQ(text.substr(text.size() - 21), "......;......;......;");
}

TEST(CmdQueueLine, FlagsNameDestinationObjectAndParameters)
{
    _GROUPCMD cmd = newGroupCmdRecord(GROUPCMD_GO, 1, 2);
    cmd.lDestX = 40;
    cmd.lDestY = 50;
    // The second parameter stays 0, so the cases below can tell a skipped parameter from a printed
    // one.
    cmd.sParams[0] = 5;
    cmd.sParams[2] = 7;
    const struct {
        uint32_t flags;
        int16_t code;
        std::string line;
    } cases[] = {
        {0, GROUPCMD_GO, "..... GROUPCMD_GO                    "},
        {0x80, GROUPCMD_GO, "..... GROUPCMD_GO                    [40,50] "},
        {kCmdParamsSet | kCmdParam3Valid, GROUPCMD_GO, "..... GROUPCMD_GO                    (5,7) "},
        {kCmdParam2Valid, GROUPCMD_GO, "..... GROUPCMD_GO                    (0) "},
        {kCmdMain | 0x40 | 0x100 | 0x800 | 0x1000, GROUPCMD_WAIT, "mvofI GROUPCMD_WAIT                  "},
        {kCmdMain, 999, "m.... ???"},
    };
    for (const auto& c : cases) {
        cmd.lFlags = c.flags;
        cmd.sCode = c.code;
        EXPECT_EQ(cmdQueueLine(cmd), c.line) << c.flags;
    }
}

TEST(RampSpeedStep, ReachingShortOfAndAtTheTarget)
{
    const struct {
        const char* name;
        float speed, target, acceleration;
        int32_t ms;
        float speedAfter, distance;
    } cases[] = {
        // 10 -> 20 at 40/s takes 0.25 s of the 1 s step: 3.75 then 15.
        {"reaches inside the step", 10.0f, 20.0f, 40.0f, 1000, 20.0f, 18.75f},
        {"short of the target", 10.0f, 20.0f, 5.0f, 1000, 15.0f, 12.5f},
        {"slowing down", 20.0f, 10.0f, 5.0f, 1000, 15.0f, 17.5f},
        {"at equal speed", 12.0f, 12.0f, 5.0f, 500, 12.0f, 6.0f},
    };
    for (const auto& c : cases) {
        float speed = c.speed;
        float x = 1.0f;
        float y = 2.0f;
        // Speed and position are changed in place. The direction 0.6, 0.8 has length 1, so the
        // distance is split by it: 18.75 in the first case moves x from 1 to 12.25 and y from 2 to
        // 17.
        rampSpeedStep(speed, c.target, c.acceleration, c.ms, x, y, 0.6f, 0.8f);
        EXPECT_FLOAT_EQ(speed, c.speedAfter) << c.name;
        EXPECT_NEAR(x, 1.0f + c.distance * 0.6f, 1e-4f) << c.name;
        EXPECT_NEAR(y, 2.0f + c.distance * 0.8f, 1e-4f) << c.name;
    }
}

}  // namespace
}  // namespace zq
