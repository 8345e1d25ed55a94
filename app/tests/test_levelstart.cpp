// Tests of the level start on the sample level: the steps in order, the placed objects with their
// opsids, a second start of the same map, refused map names, a client whose host stays silent and a
// player whose host ended the session.
#include "app/control/appgameshell.h"
#include "app/control/gamecontrol.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/leavegame.h"
#include "app/world/levelground.h"
#include "app/level/levelload.h"
#include "app/level/levelstart.h"
#include "app/scripts/scriptengineslot.h"
#include "app/frame/mainloop.h"
#include "app/startup/commandline.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/textorder.h"
#include "app/typedata/unitgfx.h"
#include "app/view/viewposition.h"
#include "app/level/networkwaits.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/typetables.h"
#include "app/tests/apptestfolder.h"
#include "behaviour/combat/damage.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "commands/session/sessionmessages.h"
#include "commands/tests/fakeshell.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/littleendian.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/tests/spritetest.h"
#include "map/level/levelcalls.h"
#include "map/savegame/savegame.h"
#include "map/savegame/savegameshell.h"
#include "gfx/engine/mintile.h"
#include "map/level/levelmap.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tile.h"
#include "map/tilegroups/tilegroups.h"
#include "movement/pathworld.h"
#include "objects/world/objectworld.h"
#include "objects/records/objext.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/placed/opsobjects.h"
#include "objects/placed/opstable.h"
#include "objects/placed/pushcircleobjects.h"
#include "objects/placed/shapeobjects.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace zq;

namespace {

bool isSubsequence(const std::vector<uint16_t>& all, const std::vector<uint16_t>& part)
{
    size_t at = 0;
    for (uint16_t opcode : all) {
        if (at < part.size() && opcode == part[at])
            ++at;
    }
    return at == part.size();
}

// The opcodes of a package's messages with their bytes (object prefixes left out unless asked for).
std::vector<std::pair<uint16_t, const uint8_t*>> messagesOf(const std::vector<uint8_t>& package,
                                                            bool withPrefixes = false)
{
    std::vector<std::pair<uint16_t, const uint8_t*>> messages;
    int32_t at = kNetMsgHeaderSize;
    while (at + 2 <= int32_t(package.size())) {
        const uint8_t* message = package.data() + at;
        const int32_t length = netmsgMessageLength(message, int32_t(package.size()) - at);
        if (length <= 0)
            break;
        const uint16_t opcode = getLE16(message);
        if ((withPrefixes || !netmsgIsObjectPrefix(opcode)) && opcode != NETMSG_PACKAGEEND)
            messages.emplace_back(opcode, message);
        at += length;
    }
    return messages;
}

// The host's side of a direct join: every package reaches the client, which answers at once.
class ToClientTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        packages.emplace_back(data, data + length);
        client->receive(data, length, -1);
        client->processQueue(false);
        return true;
    }
    CNetMsgLayer* client = nullptr;
    std::vector<std::vector<uint8_t>> packages;
};

// The client's side: its answers are queued at the host from slot 1.
class ToHostTransport final : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override { return host->receive(data, length, 1); }
    CNetMsgLayer* host = nullptr;
};

// A client joined directly into slot 1 of the program's layer, which hosts with slots 0 and 1 used.
struct DirectlyJoinedClient {
    DirectlyJoinedClient()
    {
        installSessionMessages(layer);
        installSessionMessages(netmsgLayer());
        layer.session().client = true;
        layer.session().localSlot = 1;
        back.host = &netmsgLayer();
        layer.setTransport(&back);
        out.client = &layer;
        netmsgLayer().setTransport(&out);
        NetSessionState& session = netmsgLayer().session();
        session.host = true;
        session.players[0].bSlotUsed = 1;
        session.players[1].bSlotUsed = 1;
    }
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    ToHostTransport back;
    ToClientTransport out;  // what the host sent
};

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
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().dispatcher().setLevelStarted(false);
        netmsgLayer().setTransport(nullptr);
        netmsgReset();  // what a host start left unsent
        netmsgResetImm();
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
    g_soundCalls.lastUnitVoiceMs = uint32_t(GetTimeMs()) - 100000u;
    // What the handshake of an earlier level left.
    g_readyRequestCounter = 4;
    netmsgLayer().session().levelStartPhase = 3;
    netmsgLayer().dispatcher().setLevelStarted(true);
    do_party_enableDamageNotify(false);
    const std::string log = start();
    EXPECT_TRUE(do_party_isDamageNotifyOn());
    EXPECT_EQ(g_readyRequestCounter, 0);
    EXPECT_EQ(netmsgLayer().session().levelStartPhase, 0);
    EXPECT_FALSE(netmsgLayer().dispatcher().levelStarted());
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] map name", "[levelstart] announce", "Starting map 'skirmish1'...\n",
                              "[levelstart] level state", "[levelstart] level ini", "[levelstart] triggers",
                              "[levelstart] object definitions", "[levelstart] level data", "reading level-data...",
                              "[levelstart] level grids", "[levelstart] prepathing", "[levelstart] minimap\n",
                              "[levelstart] route maps", "[levelstart] shapes", "[levelstart] object graphics",
                              "[levelstart] placed objects", "[level] 30 placed objects created",
                              "[levelstart] minimap object", "[levelstart] game script", "init & compiling AI...",
                              "[levelstart] game state", "[levelstart] sound streams", "[levelstart] input off",
                              "[levelstart] ground texture", "[levelstart] precaching", "precaching...", " mts cached - (", "[levelstart] done"}))
        << log;
    for (const char* network : {"[levelstart] clock sync", "[levelstart] network waits"})
        EXPECT_EQ(log.find(network), std::string::npos) << network;
    EXPECT_EQ(g_gameState, 30);
    EXPECT_EQ(g_mapPixelSize.width, 2048);
    EXPECT_FALSE(cui_isEnabled()) << "the level's script turns player input on";
    EXPECT_LT(g_soundCalls.unitVoiceElapsedMs(), 50000u) << "the unit voices' pause starts with the level";

    // The route map and the cost map of the 16-pixel cells, with their borders.
    CPathWorld& paths = pathWorld();
    ASSERT_EQ(paths.routeMap.getWidth(), 128);
    EXPECT_EQ(paths.costMap.getHeight(), 128);
    EXPECT_EQ(paths.routeMap.get(1, 1), 0x4FFFu);
    EXPECT_EQ(paths.costMap.get(126, 1), 0x800Fu);

    // The minimap object: type 81 at 0,0 in pool 2, drawn by DrawMap.
    ASSERT_GE(g_minimapObjectNumber, 0);
    const _OBJECT* minimap = m_world.pool2Object(g_minimapObjectNumber);
    ASSERT_NE(minimap, nullptr);
    EXPECT_EQ(minimap->sGroup, 81);
    EXPECT_EQ(int(minimap->fSubX), 0);
    EXPECT_EQ(minimap->hDraw, uint32_t(handlerTable().add(HandlerKind::Draw, &DrawMap, "DrawMap")));
    EXPECT_EQ(minimap->bSelectable, 1) << "the pointer picks the minimap";

    const struct {
        int32_t opsId;
        int16_t type;
        int16_t party;
    } placed[] = {{1, 19, 1},  {2, 1, 1},   {4, 2, 1},   {7, 4, 1},    {8, 21, 1},
                  {9, 16, 1},  {11, 19, 2}, {14, 2, 2},  {17, 489, 2}, {21, 699, 0}};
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
    EXPECT_EQ(shapeObjects().liveShapes().size(), 3u);  // the small shape, the pond's water and the pool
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
    EXPECT_NE(again.find("[level] 30 placed objects created"), std::string::npos) << again;
    EXPECT_NE(findObjectByOpsId(1), nullptr);
    EXPECT_EQ(g_gameState, 30);
}

// A save game does not keep the interface's pool-2 objects: the load makes the minimap object
// again, so a player's loaded game shows its minimap. The view stands where it was saved.
TEST_F(LevelStartTest, ALoadedGameHasItsMinimapObjectAndItsView)
{
    start();
    InstallSaveGameShell();
    InstallAppGameShell();
    g_viewX = 320;
    g_viewY = 480;
    ASSERT_TRUE(sm_saveGame("savegames\\minimap.sg", "minimap"));
    g_viewX = 0;
    g_viewY = 0;
    ASSERT_TRUE(sm_loadGame("savegames\\minimap.sg"));
    installGameShell(nullptr);
    setSaveGameShell(nullptr);
    EXPECT_EQ(g_viewX, 320);
    EXPECT_EQ(g_viewY, 480);
    int32_t minimaps = 0;
    forEachObjectPtr(&m_world.pool2Used, [&minimaps](_OBJECT* object) {
        minimaps += object->sGroup == 81 && object->hDraw == uint32_t(handlerTable().add(HandlerKind::Draw, &DrawMap, "DrawMap"));
        return 0;
    });
    EXPECT_EQ(minimaps, 1);
    ASSERT_GE(g_minimapObjectNumber, 0);
    EXPECT_EQ(m_world.pool2Object(g_minimapObjectNumber)->sGroup, 81);
}

TEST_F(LevelStartTest, TheViewStartsCentredOnTheLocalPartysPlacedObjects)
{
    const int32_t savedWidth = g_screenWidth;
    const int32_t savedHeight = g_screenHeight;
    g_screenWidth = 800;
    g_screenHeight = 600;
    // The view centres on the middle of the party's placed objects: party 1's in the west, party
    // 2's in the east (kept inside the 2048-pixel map); the level places nothing for party 3.
    const struct {
        int16_t party;
        int32_t viewX;
        int32_t viewY;
    } cases[] = {{1, 0, 664}, {2, 1248, 750}, {3, 0, 0}};
    for (const auto& c : cases) {
        g_viewX = 5000;  // where the last level's view was
        g_viewY = -70;
        test::LogCapture log;
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", c.party);
        ASSERT_TRUE(partsInOrder(log.text(), {"[levelstart] placed objects", "[levelstart] view", "[levelstart] game script",
                                         "[levelstart] done"}))
            << log.text();
        EXPECT_EQ(g_viewX, c.viewX) << "party " << c.party;
        EXPECT_EQ(g_viewY, c.viewY) << "party " << c.party;
        EXPECT_EQ(getLocalParty(), c.party);  // the level runs for it
    }
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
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
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] placed objects", "[levelstart] object states", "[levelstart] game state",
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

// After the objects' states the host sends each squad member after its squad's first, selected by
// its object prefix, the join to the first's group, so that a client's squads stand as the host's.
TEST_F(LevelStartTest, AHostAnnouncesTheSquadLinksAfterTheObjectStates)
{
    RecordingTransport transport;
    netmsgLayer().setTransport(&transport);
    netmsgLayer().session().host = true;
    start();

    std::vector<std::pair<int16_t, int16_t>> links;  // (member, first member)
    bool announced = false;
    int16_t selected = -1;
    for (const std::vector<uint8_t>& package : transport.packages) {
        for (const auto& [opcode, message] : messagesOf(package, true)) {
            if (netmsgIsObjectPrefix(opcode))
                selected = int16_t(opcode & 0x7FFF);
            else if (opcode == NETMSG_DELETEALLOBJECTS)
                announced = true;
            else if (opcode == NETMSG_ADDOBJECT && announced)
                selected = int16_t(getLE16(message + 2));
            else if (opcode == NETMSG_APPENDCMDGROUP && announced)
                links.emplace_back(selected, int16_t(getLE16(message + 2)));
        }
    }

    std::vector<std::pair<int16_t, int16_t>> expected;
    forEachObjectPtr(&m_world.mainUsed, [&](_OBJECT* object) {
        const _OBJECT* first = getFirstObjectPtr(squadListOf(object));
        if (first && first != object)
            expected.emplace_back(object->sObjNr, first->sObjNr);
        return 0;
    });
    ASSERT_TRUE(announced);
    EXPECT_GE(expected.size(), 2u) << "the sample places squads of three";
    EXPECT_EQ(links, expected);
}

TEST_F(LevelStartTest, AClientCreatesNoPlacedObjectsAndGivesUpOnASilentHost)
{
    ASSERT_TRUE(WriteSetting("MultiPlayer", "levelStartTimeout", "150"));
    SetWaitSleep([](uint32_t) {});
    netmsgLayer().session().client = true;
    const std::string log = start();
    SetWaitSleep(nullptr);
    EXPECT_EQ(log.find("[levelstart] placed objects"), std::string::npos) << log;
    EXPECT_EQ(log.find("[levelstart] prepathing"), std::string::npos) << log;
    EXPECT_EQ(findObjectByOpsId(1), nullptr);
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] route maps", "[levelstart] clock sync",
                              "[E] level start: no answer from the other players within 150 ms\n"}))
        << log;
    EXPECT_EQ(log.find("[levelstart] done"), std::string::npos);
    EXPECT_EQ(pathWorld().routeMap.getWidth(), 128) << "a client has the route map too";
}

// A host whose client never answers gives up at the time limit and leaves the game.
TEST_F(LevelStartTest, AHostGivesUpOnASilentClient)
{
    ASSERT_TRUE(WriteSetting("MultiPlayer", "levelStartTimeout", "150"));
    SetWaitSleep([](uint32_t) {});
    RecordingTransport transport;
    netmsgLayer().setTransport(&transport);
    NetSessionState& session = netmsgLayer().session();
    session.host = true;
    session.players[0].bSlotUsed = 1;
    session.players[1].bSlotUsed = 1;
    _message& bus = _message::getInstance();
    bus.dispatchAll(kGameControlChannelId);  // nobody listens: what earlier tests posted goes
    const std::string log = start();
    SetWaitSleep(nullptr);
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] placed objects", "[levelstart] clock sync",
                              "[E] level start: no answer from the other players within 150 ms\n"}))
        << log;
    EXPECT_EQ(log.find("[levelstart] object states"), std::string::npos) << log;
    EXPECT_EQ(bus.queuedCount(kGameControlChannelId), 1) << "the stop-session command";
    bus.dispatchAll(kGameControlChannelId);
}

// The start-up loader runs its game-start label once the placed objects are read.
TEST_F(LevelStartTest, TheLoaderRunsItsGameStartLabel)
{
    CScriptEngineSlot& loader = shellScripts().loader;
    loader.reset();
    loader.setDirectCode("function Load_AtGameStart() { }");
    ASSERT_TRUE(loader.compile());
    const std::string log = start();
    const std::vector<std::string> labels = loader.startedLabels();
    loader.reset();
    EXPECT_EQ(labels, std::vector<std::string>{"Load_AtGameStart"});
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] object definitions", "[levelstart] loader", "[levelstart] level data"}))
        << log;
    EXPECT_EQ(log.find("[W] level start: the loader"), std::string::npos) << log;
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
    EXPECT_TRUE(partsInOrder(printed, {"menu: load progress 1 \n", "menu: load progress 2 \n", "menu: load progress 3 \n",
                                  "menu: load progress 5 \n", "menu: load progress 4 \n", "menu: load progress 0 \n"}))
        << printed;
    EXPECT_EQ(printed.find("menu: load progress 6"), std::string::npos) << "single play is no session";
    EXPECT_NE(g_parties[1].pFowMap, nullptr);
    EXPECT_EQ(g_parties[0].pFowMap, nullptr);

    CMemRectBuffer* minimap = g_gfxEngine.minimapCells1();
    ASSERT_NE(minimap, nullptr);
    ASSERT_EQ(minimap->getWidth(), 64) << "one pixel per 32 map pixels";
    EXPECT_NE(minimap->get(10, 10), 0u) << "the ground's colour";
    CMemRectBuffer* shaded = g_gfxEngine.minimapCells2();
    ASSERT_NE(shaded, nullptr);
    ASSERT_EQ(shaded->getWidth(), 16) << "one pixel per 128 map pixels";
    EXPECT_EQ(shaded->get(3, 3) & 0x8000u, 0x8000u) << "shaded with the fog display";
}

// In the menu state each progress step draws two menu frames, and the compiled script two more;
// once the game state is entered nothing draws them.
TEST_F(LevelStartTest, TwoMenuFramesShowEachProgressStepWhileInTheMenu)
{
    static int32_t frames = 0;
    frames = 0;
    const FrameHandlers before = CurrentFrameHandlers();
    SetFrameHandlers({[](bool network) { frames += network ? 100 : 1; }, nullptr});
    g_gameState = kGameStateMenu;
    start();
    SetFrameHandlers(before);
    EXPECT_EQ(frames, 2 * 4 + 2) << "progress 1, 2, 3 and 5 and the compiled script";
}

// The object types find their tile groups in the level's tile sets, and their complex names come
// back; after leaving the game the same map is read again with its unit graphics.
TEST_F(LevelStartTest, TheTypesFindTheirTileGroupsInTheLevelsTileSets)
{
    constexpr int16_t kHar = 2;
    ASSERT_TRUE(g_itemDb.replaceCell(kHar, kIdbColTileGroups, new CIDbCellString("trees")));
    for (int32_t round = 0; round < 2; ++round) {
        const std::string log = start();
        EXPECT_TRUE(partsInOrder(log, {"reading level-data...", "[levelstart] object graphics"}))
            << "leaving the game forgets the map: " << round;
        CTileGroup* trees = findTileGroupInTables("trees", nullptr);
        ASSERT_NE(trees, nullptr) << round;
        ASSERT_NE(g_typeTables.tileGroups[kHar], nullptr) << round;
        EXPECT_EQ((*g_typeTables.tileGroups[kHar])[0], trees) << round;
        EXPECT_STREQ(g_typeTables.complexNames[19]->getName(), "Complex_GROUP_HU_EXTRACTORSTATION") << round;
        LeaveGame();
        EXPECT_EQ(g_typeTables.tileGroups[kHar], nullptr) << "leaving frees them";
    }
}

// A host and one client joined directly: the host writes the parties' supplies, synchronises the
// clocks, announces its world, waits for the client's ready answers and releases the start.
TEST_F(LevelStartTest, AHostStartsTheLevelTogetherWithItsClient)
{
    ASSERT_TRUE(WriteSetting("MultiPlayer", "levelStartTimeout", "5000"));  // a failure ends soon
    DirectlyJoinedClient joined;
    CNetMsgLayer& client = joined.layer;
    const ToClientTransport& out = joined.out;

    const std::string log = start();
    netmsgLayer().flush(NetStream::Scheduled);
    EXPECT_TRUE(partsInOrder(log, {"[levelstart] placed objects", "[levelstart] clock sync", "[levelstart] object states",
                              "[levelstart] game state", "[levelstart] clock sync", "[levelstart] network waits",
                              "   ok. All players found...\n", "[levelstart] clock sync", "[levelstart] done"}))
        << log;

    std::vector<uint16_t> sent;
    std::vector<int16_t> supplyParties;
    for (const std::vector<uint8_t>& package : out.packages) {
        for (const auto& [opcode, message] : messagesOf(package)) {
            sent.push_back(opcode);
            if (opcode == NETMSG_SETPARTYSUPPLY)
                supplyParties.push_back(int16_t(getLE16(message + 2)));
        }
    }
    const std::vector<uint16_t> handshake = {NETMSG_PING,         NETMSG_SYNCNOW,      NETMSG_DELETEALLOBJECTS,
                                             NETMSG_ADDOBJECT,    NETMSG_PING,         NETMSG_SYNCNOW,
                                             NETMSG_REQUESTREADY, NETMSG_REQUESTREADY, NETMSG_REQUESTREADY,
                                             NETMSG_STARTLEVEL,   NETMSG_PING,         NETMSG_SYNCNOW};
    EXPECT_TRUE(isSubsequence(sent, handshake)) << testing::PrintToString(sent);
    // The placed units charge their parties' supply as they are created (party 1's two workers, three
    // squad members, transporter and extractor, gunship, heavy tank and three heavy troopers, party
    // 2's workers, squad and extractor, then party 1's artillery, placed last; the buildings charge
    // none), then the level start sends every party's supply.
    EXPECT_EQ(supplyParties, (std::vector<int16_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 0, 1,
                                                   2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), NETMSG_SETPARTYSUPPLYBOUND), 9);
    EXPECT_TRUE(client.dispatcher().levelStarted());
    EXPECT_TRUE(client.session().synchronised);
    EXPECT_EQ(g_gameState, 30);
}

// A dedicated host's console shows each of its waits for the client: the players found, then the
// line of the second wait with a dot for each failed step and its end mark.
TEST_F(LevelStartTest, ADedicatedHostsConsoleShowsItGetsInSyncWithItsClientBeforeTheSecondWait)
{
    ASSERT_TRUE(WriteSetting("MultiPlayer", "levelStartTimeout", "5000"));  // a failure ends soon
    DirectlyJoinedClient joined;
    CNetMsgLayer& client = joined.layer;

    static std::string console;
    console.clear();
    SetProgressConsole([](const char* line) { console += line; });
    g_dedicatedServer = true;
    const std::string log = start();
    g_dedicatedServer = false;
    SetProgressConsole(nullptr);
    EXPECT_TRUE(partsInOrder(console, {"Starting map 'skirmish1'...\n", "Waiting for other players...\n",
                                       "   ok. All players found...\n", "Getting in sync with clients...[",
                                       "o]", "\n"}))
        << console;
    EXPECT_EQ(log.find("Getting in sync with clients..."), std::string::npos) << "a console line only";
    EXPECT_TRUE(partsInOrder(log, {"   ok. All players found...\n", "synchronizing...\n", "[levelstart] done"}))
        << log;
    EXPECT_TRUE(client.dispatcher().levelStarted());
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

    EXPECT_TRUE(partsInOrder(log.text(), {"sm_restartMap 0", "[levelstart] restart", "[level] 30 placed objects created"}))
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
    EXPECT_TRUE(cui_isEnabled()) << "the menu takes player input again";
    test::LogCapture idle;
    RestartLevelSteps(0);
    EXPECT_NE(idle.text().find("[W] sm_restartMap: no map is running"), std::string::npos);
}

// The network layer tells a player's game that the host closed the connection as game-control
// command 60 with the text "net_process_connectionClosed (-1, <player>); ". While the sample level
// runs, the text runs in its game script, whose handler stops the map: the game is left and the
// player is back in the menu.
TEST_F(LevelStartTest, APlayerToldThatItsHostEndedTheSessionLeavesTheLevelForTheMenu)
{
    InstallAppGameShell();
    ASSERT_TRUE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
    ASSERT_EQ(g_gameState, kGameStateInGame);
    ASSERT_FALSE(g_currentLevelPath.empty());
    _message& bus = _message::getInstance();
    bus.dispatchAll(kGameControlChannelId);  // nobody listens: what the start posted goes
    {
        _datastream payload(128);
        payload << int32_t(GCC_RUNSCRIPTTEXT);
        payload.writeText("net_process_connectionClosed (-1, 1); ");
        bus.post(kGameControlChannelId, payload);
    }
    test::LogCapture log;
    testing::internal::CaptureStdout();
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    // The text runs and posts the stop, which the same dispatch carries out.
    bus.dispatchAll(kGameControlChannelId);
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    installGameShell(nullptr);

    EXPECT_NE(printed.find("skirmish1: connection closed, slot -1 player 1 \n"), std::string::npos) << printed;
    EXPECT_TRUE(partsInOrder(log.text(), {"game::stopMap() called...", "processing GCC_STOPSESSION...", "LeaveGame"}))
        << log.text();
    EXPECT_EQ(g_gameState, kGameStateMenu);
    EXPECT_TRUE(g_currentLevelPath.empty());
    EXPECT_EQ(findObjectByOpsId(1), nullptr);
}

// The start of a level whose level file is no level file stops: the file is named, nothing of the
// level is left and the program stays in the menu. A restart after the file broke ends the running
// level the same way.
TEST_F(LevelStartTest, ALevelFileThatCannotServeStopsTheStartAndTheRestart)
{
    const std::string good = m_folder.read("Levels/skirmish1.lvd");
    m_folder.write("Levels/skirmish1.lvd", "no level");
    g_gameState = kGameStateMenu;
    {
        test::LogCapture log;
        EXPECT_FALSE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
        EXPECT_TRUE(partsInOrder(log.text(), {"reading level-data...", "    failed.\n", "[levelstart] stopped",
                                         "[E] the level 'Skirmish Valley' cannot start: Levels\\skirmish1.lvd: not a "
                                         "level file (it does not begin as a chunk file)\n",
                                         "LeaveGame"}))
            << log.text();
        EXPECT_EQ(log.text().find("[levelstart] level grids"), std::string::npos);
    }
    EXPECT_EQ(g_gameState, kGameStateMenu);
    EXPECT_TRUE(g_currentLevelPath.empty());
    EXPECT_FALSE(g_levelInitPhase);
    EXPECT_EQ(opsTable().count(), 0);
    EXPECT_EQ(LevelGroundWidth(), 0);

    m_folder.write("Levels/skirmish1.lvd", good);
    ASSERT_TRUE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
    ASSERT_EQ(g_gameState, kGameStateInGame);
    ASSERT_NE(findObjectByOpsId(1), nullptr);
    m_folder.write("Levels/skirmish1.act", "cut");
    g_currentMapName = "Skirmish Valley";
    test::LogCapture log;
    RestartLevelSteps(0);
    EXPECT_NE(log.text().find("[E] the level 'Skirmish Valley' cannot start: Levels\\skirmish1.act: truncated: 3 "
                              "bytes are no whole number of 18-byte records\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(g_gameState, kGameStateMenu);
    EXPECT_TRUE(g_currentLevelPath.empty());
    EXPECT_EQ(findObjectByOpsId(1), nullptr);
    EXPECT_EQ(LevelGroundWidth(), 0);
}

// Object definitions that cannot serve and a level script that does not compile stop the start as
// a level file does: the file is named with what is wrong, nothing of the level is left, the program
// stays in the menu, and the level starts again once the file is whole.
TEST_F(LevelStartTest, DamagedObjectDefinitionsOrAScriptThatDoesNotCompileStopTheStart)
{
    struct Case {
        const char* file;
        std::string damaged;  // the file's text, "+" appended to the good one
        const char* step;     // the log line of the step that fails
        std::string problem;
    };
    const Case cases[] = {
        {"Levels/skirmish1.OBD", "no definitions", "[levelstart] object definitions",
         "[E] the level 'Skirmish Valley' cannot start: Levels\\skirmish1.OBD: not an object definition file (it "
         "does not begin as a chunk file)\n"},
        {"Levels/skirmish1.OBD", "", "[levelstart] object definitions",
         "[E] the level 'Skirmish Valley' cannot start: Levels\\skirmish1.OBD: empty\n"},
        {"Levels/skirmish1.script", "+\n}\n", "init & compiling AI...",
         "[E] the level 'Skirmish Valley' cannot start: the level script cannot serve: Levels\\skirmish1.script("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string good = m_folder.read(c.file);
        m_folder.write(c.file, c.damaged.rfind("+", 0) == 0 ? good + c.damaged.substr(1) : c.damaged);
        g_gameState = kGameStateMenu;
        {
            test::LogCapture log;
            EXPECT_FALSE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
            EXPECT_TRUE(partsInOrder(log.text(), {c.step, "[levelstart] stopped", c.problem.c_str(), "LeaveGame"}))
                << log.text();
            EXPECT_EQ(log.text().find("[levelstart] game state"), std::string::npos) << log.text();
            EXPECT_EQ(log.text().find("Oops"), std::string::npos) << log.text();
        }
        EXPECT_EQ(g_gameState, kGameStateMenu);
        EXPECT_TRUE(g_currentLevelPath.empty());
        EXPECT_FALSE(g_levelInitPhase);
        EXPECT_EQ(findObjectByOpsId(1), nullptr);

        m_folder.write(c.file, good);
        ASSERT_TRUE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
        EXPECT_EQ(g_gameState, kGameStateInGame);
        EXPECT_NE(findObjectByOpsId(1), nullptr);
        LeaveGame();
        ForgetCurrentMapName();
    }
}

}  // namespace

namespace zq {
namespace {

// The sample ground's min-tiles go into the caches of an engine over the null device: every tile
// the level shows once, until no cache has room.
class GroundPrecacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gapiSetReportSink([](const std::string&) {});
        engine = std::make_unique<CGfxEngine>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(engine->init(nullptr, false, 320, 240, 0, 0, false, 32, 1), 0);
        ASSERT_TRUE(LoadLevelGround("skirmish1"));
    }
    void TearDown() override
    {
        engine.reset();  // the caches let go of their tiles
        gapiSetReportSink(nullptr);
    }
    // One cache of each min-tile kind, of that many 32-pixel slots in a row.
    void createCaches(int16_t slots)
    {
        for (int16_t kind : {GFXCACHE_NORMAL, GFXCACHE_A1555, GFXCACHE_A4444})
            engine->gfxCachesMinTileCreate(1, kind, int16_t(slots * _MINTILE::kSize), int16_t(_MINTILE::kSize));
    }

    test::GameFolder folder{true};
    std::unique_ptr<CGfxEngine> engine;
};

TEST_F(GroundPrecacheTest, EveryShownTileIsCachedOnce)
{
    createCaches(128);
    const int32_t cached = PrecacheLevelGroundMinTiles(*engine);
    EXPECT_GT(cached, 4);
    int32_t held = 0;
    for (const auto& cache : engine->minTileCaches())
        held += cache->count();
    EXPECT_EQ(held, cached);
    EXPECT_EQ(PrecacheLevelGroundMinTiles(*engine), 0) << "the tiles are cached already";
}

TEST_F(GroundPrecacheTest, ThePassStopsWhenNoCacheHasRoom)
{
    createCaches(2);
    const int32_t cached = PrecacheLevelGroundMinTiles(*engine);
    EXPECT_GE(cached, 2);
    EXPECT_LE(cached, 6);
    for (const auto& cache : engine->minTileCaches())
        EXPECT_LE(cache->count(), 2) << "nothing was pushed out";
}

// The [Texture] minTiles4444 setting is read at each level load: 1 turns the ground's 1-bit-alpha
// min-tiles into 4444 ones, 2 and 0 (and no value) leave them as they are. The sample ground is
// opaque: a tile with a 1-bit alpha is cut into its kept tile sets, which a load of the same level
// keeps and converts.
TEST_F(GroundPrecacheTest, TheMinTiles4444SettingConvertsTheGroundAtLevelLoad)
{
    const std::string settings = (folder.root() / "Brimel.ini").string();
    struct Case {
        const char* setting;
        bool converted;
    };
    for (const Case c : {Case{"1", true}, Case{"2", false}, Case{"", false}, Case{"0", false}}) {
        SCOPED_TRACE(std::string("minTiles4444=") + c.setting);
        ReleaseLevelGround();
        platform::iniWriteString(settings, "Texture", "minTiles4444", "0");
        ASSERT_TRUE(LoadLevelGround("skirmish1"));
        const int32_t alpha4 = CountLevelGroundMinTiles(MINTILE_4444);
        // A 32 x 32 tile of 1-5-5-5 pixels, half of them transparent.
        auto tile = std::make_unique<_TILE>(makeImageTile(30000, 32, 32, true));
        tile->minTileAttribs[0] = MINTILE_1555;
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        for (int32_t i = 0; i < 32 * 32; i += 2)
            pixels[i] = 0x8000 | 0x421F;
        LevelGroundMap().store(0).cutTile(*tile);
        ASSERT_NE(tile->minTileNumbers[0], kNoMinTile);
        LevelGroundMap().tiles(0).add(std::move(tile));
        ASSERT_EQ(CountLevelGroundMinTiles(MINTILE_1555), 1);

        platform::iniWriteString(settings, "Texture", "minTiles4444", c.setting);
        ASSERT_TRUE(LoadLevelGround("skirmish1"));
        EXPECT_EQ(CountLevelGroundMinTiles(MINTILE_1555), c.converted ? 0 : 1);
        EXPECT_EQ(CountLevelGroundMinTiles(MINTILE_4444), c.converted ? alpha4 + 1 : alpha4);
    }
    ReleaseLevelGround();
}

}  // namespace
}  // namespace zq
