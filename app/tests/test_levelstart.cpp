// Tests of the level start on the sample level: the steps in order, the placed objects with their
// opsids, a second start of the same map, refused map names and a client whose host stays silent.
#include "app/gamecontrol.h"
#include "app/itemdbloader.h"
#include "app/leavegame.h"
#include "app/levelstart.h"
#include "app/scriptengineslot.h"
#include "app/mainloop.h"
#include "app/tests/levelstartsupport.h"
#include "app/unitgfx.h"
#include "app/networkwaits.h"
#include "app/settings.h"
#include "app/startscripts.h"
#include "app/tests/apptestfolder.h"
#include "behaviour/party.h"
#include "commands/netmsg.h"
#include "commands/netmsgids.h"
#include "commands/netmsglayer.h"
#include "zqgen_lib/littleendian.h"
#include "gfx/gfxenginebrimel.h"
#include "gfx/tests/spritetest.h"
#include "map/levelcalls.h"
#include "objects/objectworld.h"
#include "objects/opsobjects.h"
#include "objects/opstable.h"
#include "objects/pushcircleobjects.h"
#include "objects/shapeobjects.h"
#include "zqgen_lib/idbhelpers.h"
#include "zqgen_lib/messagebus.h"
#include "zqgen_lib/resfinder.h"
#include "zqgen_lib/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace zq;

namespace {

bool inOrder(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
        at += part.size();
    }
    return true;
}

// Keeps the packages a layer sends.
class RecordingTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        packages.emplace_back(data, data + length);
        return true;
    }
    std::vector<std::vector<uint8_t>> packages;
};

class LevelStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        setObjectWorld(&m_world);
        m_state = g_gameState;
    }
    void TearDown() override
    {
        LeaveGame();
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        ForgetCurrentMapName();
        netmsgLayer().session().client = false;
        netmsgLayer().session().host = false;
        netmsgLayer().setTransport(nullptr);
        g_gameState = m_state;
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        test::ReleaseLevelStartResources();
    }
    std::string start()
    {
        test::LogCapture log;
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        return log.text();
    }

    CObjectWorld m_world;
    test::GameFolder m_folder{true};
    int16_t m_state = 0;
};

TEST_F(LevelStartTest, SinglePlayRunsTheStepsInOrderAndCreatesThePlacedObjects)
{
    const std::string log = start();
    EXPECT_TRUE(inOrder(log, {"[levelstart] map name", "[levelstart] announce", "Starting map 'skirmish1'...\n",
                              "[levelstart] level state", "[levelstart] level ini", "[levelstart] object definitions",
                              "[levelstart] level data", "reading level-data...", "[levelstart] level grids",
                              "[levelstart] prepathing", "[levelstart] shapes", "[levelstart] object graphics",
                              "[levelstart] placed objects", "[level] 10 placed objects created",
                              "[levelstart] game script", "init & compiling AI...", "[levelstart] game state",
                              "[levelstart] done"}))
        << log;
    EXPECT_EQ(log.find("[levelstart] network waits"), std::string::npos);
    EXPECT_EQ(g_gameState, 30);
    EXPECT_EQ(g_mapPixelSize.width, 2048);

    const struct {
        int32_t opsId;
        int16_t type;
        int16_t party;
    } placed[] = {{1, 19, 1}, {2, 1, 1}, {4, 2, 1}, {11, 19, 2}, {14, 2, 2}, {21, 699, 0}};
    for (const auto& p : placed) {
        const _OBJECT* object = findObjectByOpsId(p.opsId);
        ASSERT_NE(object, nullptr) << p.opsId;
        EXPECT_EQ(object->sGroup, p.type) << p.opsId;
        EXPECT_EQ(object->sParty, p.party) << p.opsId;
    }
    EXPECT_EQ(findObjectByOpsId(21)->sMaxEnergy, 750);
    EXPECT_EQ(findObjectByOpsId(31), nullptr) << "navigation points stay records";
    int32_t squad = 0;
    forEachObjectPtr(&m_world.partyList, [&](_OBJECT* object) {
        squad += object->sOpsId == 4 ? 1 : 0;
        return 0;
    });
    EXPECT_EQ(squad, 3) << "squad members share their leader's key";
    EXPECT_EQ(findObjectByOpsId(5), nullptr);
    EXPECT_EQ(shapeObjects().liveShapes().size(), 2u);  // the small shape and the pond's water
}

TEST_F(LevelStartTest, PushCircleObjectsStandAtTheirFirstCircle)
{
    start();
    int32_t objects = 0;
    forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* object) {
        if (object->sGroup != kPushCircleObjectType)
            return 0;
        ++objects;
        EXPECT_GE(pushCircleCount(*object), 1);
        EXPECT_LE(pushCircleCount(*object), 18);
        EXPECT_EQ(pushCircleAt(*object, 0).dx, 0);
        EXPECT_EQ(pushCircleAt(*object, 0).dy, 0);
        return 0;
    });
    EXPECT_GT(objects, 0) << "the sample level's rocks give push circles";
}

TEST_F(LevelStartTest, TheSameMapAgainKeepsGroundGraphicsAndScript)
{
    start();
    const std::string again = start();
    EXPECT_EQ(again.find("reading level-data..."), std::string::npos) << again;
    EXPECT_EQ(again.find("[levelstart] object graphics"), std::string::npos) << again;
    EXPECT_EQ(again.find("init & compiling AI..."), std::string::npos) << again;
    EXPECT_EQ(again.find("[E] sm_restartGameScript"), std::string::npos) << again;
    EXPECT_NE(again.find("[level] 10 placed objects created"), std::string::npos) << again;
    EXPECT_NE(findObjectByOpsId(1), nullptr);
    EXPECT_EQ(g_gameState, 30);
}

TEST_F(LevelStartTest, AMapNameThatLeavesTheLevelsFolderIsRefused)
{
    g_gameState = 10;
    for (const char* file : {"Levels\\..\\Brimel.ini", "Levels\\\\x.ini", "Levels\\a b.ini"}) {
        test::LogCapture log;
        StartLevelSteps(file, "x", 1);
        EXPECT_NE(log.text().find("[E] level start: the map name"), std::string::npos) << file;
        EXPECT_EQ(log.text().find("[levelstart] announce"), std::string::npos) << file;
    }
    EXPECT_EQ(g_gameState, 10);
}

TEST_F(LevelStartTest, AHostAnnouncesTheWorldAndWaitsForItsPlayers)
{
    RecordingTransport transport;
    netmsgLayer().setTransport(&transport);
    netmsgLayer().session().host = true;
    const std::string log = start();
    EXPECT_TRUE(inOrder(log, {"[levelstart] placed objects", "[levelstart] object states", "[levelstart] game state",
                              "[levelstart] network waits", "waiting for other players...\n", "[levelstart] done"}))
        << log;
    // NETMSG_DELETEALLOBJECTS (no payload) followed at once by the first NETMSG_ADDOBJECT.
    const uint8_t announcement[] = {uint8_t(NETMSG_DELETEALLOBJECTS), uint8_t(NETMSG_DELETEALLOBJECTS >> 8),
                                    uint8_t(NETMSG_ADDOBJECT), uint8_t(NETMSG_ADDOBJECT >> 8)};
    int32_t announcements = 0;
    for (const std::vector<uint8_t>& package : transport.packages) {
        if (std::search(package.begin(), package.end(), std::begin(announcement), std::end(announcement)) != package.end())
            ++announcements;
    }
    EXPECT_EQ(announcements, 1);
    EXPECT_NE(findObjectByOpsId(1), nullptr);
}

TEST_F(LevelStartTest, AClientCreatesNoPlacedObjectsAndGivesUpOnASilentHost)
{
    ASSERT_TRUE(WriteSetting("MultiPlayer", "levelStartTimeout", "150"));
    SetWaitSleep([](uint32_t) {});
    netmsgLayer().session().client = true;
    const std::string log = start();
    SetWaitSleep(nullptr);
    EXPECT_EQ(log.find("[levelstart] placed objects"), std::string::npos) << log;
    EXPECT_EQ(findObjectByOpsId(1), nullptr);
    EXPECT_TRUE(inOrder(log, {"[levelstart] network waits", "CLIENT_CODE: Waiting for request ready ...\n",
                              "[E] level start: no answer from the other players within 150 ms\n"}))
        << log;
    EXPECT_EQ(log.find("[levelstart] done"), std::string::npos);
}

// A running menu script hears each progress step of the start; each party's fog-of-war map is made
// anew for the new level; the minimap shows the ground.
TEST_F(LevelStartTest, TheMenuHearsTheProgressStepsAndTheFogMapsAreMadeAnew)
{
    ASSERT_TRUE(InitMenuScript(true));
    testing::internal::CaptureStdout();
    shellScripts().menu.engine().process(10);
    start();
    const CFOWMap* firstFog = g_parties[1].pFowMap.get();
    ASSERT_NE(firstFog, nullptr);
    LeaveGame();
    start();
    const std::string printed = testing::internal::GetCapturedStdout();
    shellScripts().menu.reset();
    EXPECT_TRUE(inOrder(printed, {"menu: load progress 1 \n", "menu: load progress 2 \n", "menu: load progress 3 \n",
                                  "menu: load progress 5 \n", "menu: load progress 0 \n"}))
        << printed;
    EXPECT_EQ(printed.find("menu: load progress 6"), std::string::npos) << "single play is no session";
    EXPECT_NE(g_parties[1].pFowMap, nullptr);
    EXPECT_EQ(g_parties[0].pFowMap, nullptr);

    CMemRectBuffer* minimap = g_gfxEngine.minimapCells1();
    ASSERT_NE(minimap, nullptr);
    ASSERT_EQ(minimap->getWidth(), 64) << "one pixel per 32 map pixels";
    EXPECT_NE(minimap->get(10, 10), 0u) << "the ground's colour";
}

// game::restartMap posts the restart; the map is made again in place: the placed objects stand at
// their places again as new objects, and the interface learns of the restart.
TEST_F(LevelStartTest, AScriptRestartsTheRunningMapInPlace)
{
    InstallLevelStartSteps();
    start();
    _OBJECT* base = findObjectByOpsId(1);
    ASSERT_NE(base, nullptr);
    base->fSubX = 600.0f;
    g_mapRestarted = false;

    _message& bus = _message::getInstance();
    bus.dispatchAll(kGameControlChannelId);  // nobody listens: what earlier tests posted goes
    CScriptEngineSlot& console = shellScripts().console;
    console.reset();
    console.setDirectCode("game::restartMap();");
    ASSERT_TRUE(console.compile());
    ASSERT_TRUE(console.runToEnd(""));
    ASSERT_EQ(bus.queuedCount(kGameControlChannelId), 1);
    test::LogCapture log;
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    bus.dispatchAll(kGameControlChannelId);
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
    setLevelStartSteps(nullptr);
    setLevelRestartSteps(nullptr);

    EXPECT_TRUE(inOrder(log.text(), {"(call) sm_restartMap 0", "[levelstart] restart", "[level] 10 placed objects created"}))
        << log.text();
    EXPECT_EQ(log.text().find("reading level-data..."), std::string::npos);
    EXPECT_TRUE(g_mapRestarted);
    const _OBJECT* again = findObjectByOpsId(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sGroup, 19);
    EXPECT_EQ(int(again->fSubX), 256);
    EXPECT_EQ(g_gameState, 30);

    LeaveGame();
    EXPECT_EQ(opsTable().count(), 0) << "leaving frees the object definitions";
    test::LogCapture idle;
    RestartLevelSteps(0);
    EXPECT_NE(idle.text().find("[W] sm_restartMap: no map is running"), std::string::npos);
}

}  // namespace
