// The world and effect messages that create or address objects, game events, research queues,
// in-game videos and the route-map debug copies, replayed from a host world into a client world.
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/effectmessages.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/worldmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "gfx/display/igvtable.h"
#include "gfx/display/igvwriter.h"
#include "map/tilegroups/tilegroups.h"
#include "movement/routeserver.h"
#include "movement/tests/asciilevel.h"
#include "objects/interface/gameevents.h"
#include "objects/placed/opstable.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zq {
namespace {

// The stream that send(), sendFor() and selectObject share. An object selection applies to
// messages on its own stream, so these must not be split over two.
constexpr NetStream kS = NetStream::Scheduled;
constexpr int16_t kUnit = 1;
// The type that ghost buildings are created with. SetUp has to load it along with kUnit, since the
// client builds its copies from the loaded types.
constexpr int16_t kGhost = 926;
// The party whose game events the client keeps. This fixture does not set it, so it has to agree
// with the party the base fixture gives the client.
constexpr int16_t kLocalParty = 1;

// Log output caught by the hook. Effects are checked through it, because each one made leaves a
// line such as "addOtao 0x0030 10 20 -1".
std::string g_log;

void collectLog(const char* text)
{
    g_log += text;
}

// Works with two object worlds, so an object and its copy are distinct and can be compared. Party
// records, relations and the video table are still shared by both sides, and tests using those
// must reset them before delivery if the host side has changed them.
class WorldObjectMessages : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        test::HostClientWorlds::SetUp();
        // The types must be loaded before a test creates a unit or the client receives one.
        test::TypeTable().set(kUnit, 98, {3}).set(kGhost, 98, {4}).load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        // Receivers are installed here for the client, as the messages in these tests travel from
        // host to client.
        installWorldMessages(p.client);
        installEffectMessages(p.client);
        gameEvents().clear();
        g_parties[2].upgradeQueue.fill(0);
        igv_init();
        // One global pointer decides which peer's video messages are in use. The client's is the
        // default here, and the mirroring test switches to the host's for its first half.
        setIgvMessages(&clientIgv);
        g_log.clear();
        setLogOutputHook(&collectLog);
        p.clientShell.logMode = 2;
    }
    // The hook and the global pointers are released before the base fixture goes down. The item
    // database is emptied last, so the types are still there while the base fixture tears down.
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        setOtaoParent(nullptr);
        gameEvents().clear();
        igv_init();
        setIgvMessages(nullptr);
        test::HostClientWorlds::TearDown();
        g_itemDb.clear();
    }

    CGameIgvMessages hostIgv{p.host};
    CGameIgvMessages clientIgv{p.client};

    template <uint16_t Op>
    void send(const NetMsg<Op>& msg)
    {
        ASSERT_TRUE(netmsgWrite(p.host, kS, msg));
    }
    // A unit in the host's world with its copy in the client's world.
    _OBJECT* sharedUnit(int16_t x, int16_t y)
    {
        // Returns the host's object; clientOf() with its sHostObjNr finds the copy. Setting
        // sHostObjNr to the object's own number is what makes that lookup and sendFor() work. The
        // delivery also runs whatever was queued before.
        _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, x, y);
        unit->sHostObjNr = unit->sObjNr;
        send(NetMsg<NETMSG_ADDOBJECT>{unit->sObjNr, unit->lUniqueId, uint16_t(kUnit), 2, x, y, 0});
        deliver();
        return unit;
    }
    template <uint16_t Op>
    void sendFor(const _OBJECT& hostObject, const NetMsg<Op>& msg)
    {
        // Object messages carry no object number, so the selection must be written first and the
        // message directly after it.
        p.host.selectObject(kS, hostObject.sHostObjNr);
        send(msg);
    }
};

TEST_F(WorldObjectMessages, AGhostBuildingIsCreatedMappedAndTakesTheFollowingMessages)
{
    send(NetMsg<NETMSG_ADDGHOSTBUILDING>{40, 777, 5, 300, 200});
    // Names no object. It must land on the ghost made just before, which shows that creating a
    // ghost also selects it for the messages that follow.
    send(NetMsg<NETMSG_LOBJ_SETOBJHEIGHT>{35});
    // Object number 9000 is out of range: nothing is made and the client logs the number.
    send(NetMsg<NETMSG_ADDGHOSTBUILDING>{9000, 778, 5, 10, 10});
    deliver();
    _OBJECT* ghost = clientOf(40);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->sGroup, kGhost);
    EXPECT_EQ(ghost->sParty, 0);
    EXPECT_EQ(ghost->lUniqueId, 777);
    EXPECT_EQ(ghost->fSubX, 300.0f);
    EXPECT_EQ(ghost->fSubY, 200.0f);
    // The height is kept both as an integer and as a float, and the message has to update the two
    // together.
    EXPECT_EQ(ghost->sHeight, 35);
    EXPECT_EQ(ghost->fHeight, 35.0f);
    EXPECT_NE(p.clientShell.log.find("hostobjnr 9000 invalid...\n"), std::string::npos) << p.clientShell.log;
}

TEST_F(WorldObjectMessages, ObjectMessagesActOnTheSelectedObject)
{
    _OBJECT* unit = sharedUnit(100, 100);
    _OBJECT* copy = clientOf(unit->sHostObjNr);
    ASSERT_NE(copy, nullptr);
    // Moves the copy from 100,100 to 640,320. The next two messages have no payload, and the
    // position must survive them.
    sendFor(*unit, NetMsg<NETMSG_NW_ADDOBJECT>{640, 320});
    sendFor(*unit, NetMsg<NETMSG_NW_DELETEOBJECT>{});
    sendFor(*unit, NetMsg<NETMSG_DELETEALLTILES>{});
    deliver();
    EXPECT_EQ(copy->fSubX, 640.0f);
    EXPECT_EQ(copy->fSubY, 320.0f);
}

TEST_F(WorldObjectMessages, GameEventsAreKeptForTheLocalPartyOnly)
{
    _OBJECT* unit = sharedUnit(100, 100);
    _OBJECT* copy = clientOf(unit->sHostObjNr);
    // The id is set on the object and entered in the client world's index, so that an event
    // carrying just the id 1234 can be resolved to this copy.
    copy->sOpsId = 1234;
    copy->sAnchorX = 12;  // the event's position is the object's map point
    copy->sAnchorY = -20;
    clientWorld.opsIds.insert(1234, copy);
    // Of the five events two are kept: this one and the one for id 1234. The others fail because
    // party 2 is not local, id 4321 belongs to no object, and party 12 does not exist.
    send(NetMsg<NETMSG_ADDGAMEEVENT>{kLocalParty, 500, 600, -1, kGameEventConstructionDone, 77});
    send(NetMsg<NETMSG_ADDGAMEEVENT>{2, 500, 600, -1, kGameEventConstructionDone, 78});
    send(NetMsg<NETMSG_ADDGAMEEVENT>{kLocalParty, -1, -1, 1234, kGameEventProductLeft, int16_t(kUnit)});
    send(NetMsg<NETMSG_ADDGAMEEVENT>{kLocalParty, -1, -1, 4321, kGameEventProductLeft, int16_t(kUnit)});
    send(NetMsg<NETMSG_ADDGAMEEVENT>{12, 1, 1, -1, 1, 1});
    deliver();
    const std::vector<_GAMEEVENT>& events = gameEvents().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].x, 500);
    EXPECT_EQ(events[0].value, 77);
    EXPECT_EQ(events[1].opsId, 1234);
    // The position lookup goes through the current object world, so the client's must be set
    // before asking.
    setObjectWorld(&clientWorld);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(getGameEventPos(events[1], x, y));
    // The object stands at 100,100 and its anchor is added: 100 + 12 = 112 and 100 - 20 = 80.
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 80);
}

TEST_F(WorldObjectMessages, ResearchQueuesFollowTheHost)
{
    for (int16_t item : {31, 32, 33})
        send(NetMsg<NETMSG_ADDUPGRADETOQUEUE>{2, item});
    // Removing the front entry moves the rest up: 31, 32, 33 becomes 32, 33. The entry for party 9
    // below has no party to go to and is skipped.
    send(NetMsg<NETMSG_REMOVEUPGRADEFROMQUEUE>{2, 31});
    send(NetMsg<NETMSG_ADDUPGRADETOQUEUE>{9, 40});
    deliver();
    EXPECT_EQ(upgradeQueueCount(g_parties[2]), 2);
    EXPECT_EQ(g_parties[2].upgradeQueue[0], 32);
    EXPECT_EQ(g_parties[2].upgradeQueue[1], 33);
}

TEST_F(WorldObjectMessages, UpgradeStatesBuildEffectsAndComplexesReachTheirOperations)
{
    _OBJECT* unit = sharedUnit(100, 100);
    // The unit's type has a complex: the build effect marks the object's control code blank.
    CIdString names;
    // Gives type kUnit the name GROUP_T. The complex is found by that name behind the prefix
    // "Complex_", hence the entry added to the table below.
    CIdString::build(names, {{"GROUP_T", kUnit}});
    setObjectTypeNames(&names);
    CTileGroups& table = g_tileGroupTables[CTileGroups::kTableCount - 1];
    table.add("Complex_GROUP_T");
    // All states start at 0, so the refused state 3 for item 70 can be seen as a 0 that did not
    // change.
    g_parties[2].itemStates.assign(g_itemDb.items.size(), 0);
    send(NetMsg<NETMSG_SETUPGRADESTATE>{2, 69, 2});
    send(NetMsg<NETMSG_SETUPGRADESTATE>{2, 70, 3});
    sendFor(*unit, NetMsg<NETMSG_ADDBUILDEFFECT>{5, 1});
    NetMsg<NETMSG_BUILDCOMPLEX> complex{20, {}, {'0', '1', 'x'}, 1, 640, 320};
    complex.complexName.set("Complex_HQ");
    send(complex);
    deliver();
    EXPECT_EQ(getItemEnableState(69, 2), 2);
    EXPECT_EQ(getItemEnableState(70, 2), 0);
    EXPECT_NE(p.clientShell.log.find("upgrade state 3 out of range"), std::string::npos) << p.clientShell.log;
    // Takes exactly two characters, so the comparison does not depend on a terminator in the
    // control code.
    EXPECT_EQ(std::string(clientOf(unit->sHostObjNr)->controlCode, 2), "  ");
    table.clear();
    // The names are a local object, so the global pointer to them is dropped before the test
    // returns.
    setObjectTypeNames(nullptr);
    resetItemEnableStates();
    g_parties[2].itemStates.clear();
}

TEST_F(WorldObjectMessages, AHostsRelationChangesReachTheClientBothWays)
{
    {
        // Recorded as a script's parties::setRelation is.
        const CPartyRelationRecording recording(g_partyRelations);
        // There is no send() here: the change gets into the host's stream through the recording,
        // which exists only inside this block. One direction is set, 2 to 7, and both are expected
        // on the client.
        g_partyRelations.setRelation(CPartyRelations::kHostile, 2, 7);
    }
    g_partyRelations.reset();  // the shared matrix: only the messages can bring the change back
    deliver();
    EXPECT_EQ(g_partyRelations.get(2, 7), CPartyRelations::kHostile);
    EXPECT_EQ(g_partyRelations.get(7, 2), CPartyRelations::kHostile);
    EXPECT_EQ(g_partyRelations.get(3, 3), CPartyRelations::kSelf);
    // The fixture does not reset the shared matrix, so the hostility must not be left for later
    // tests.
    g_partyRelations.reset();
}

TEST_F(WorldObjectMessages, EffectsTheirParentAndTheLaserImpact)
{
    _OBJECT* unit = sharedUnit(100, 100);
    send(NetMsg<NETMSG_SETOTAOPARENT>{unit->sHostObjNr});
    // Delivered separately from the -1 below, since one delivery of both would show the cleared
    // parent alone.
    deliver();
    EXPECT_EQ(otaoParent(), clientOf(unit->sHostObjNr));
    send(NetMsg<NETMSG_SETOTAOPARENT>{-1});
    deliver();
    EXPECT_EQ(otaoParent(), nullptr);

    g_log.clear();
    send(NetMsg<NETMSG_ADDOTAO>{10, 20, 0x30});
    send(NetMsg<NETMSG_ADDOTAO_PARAM>{10, 20, 0x31, 9});
    send(NetMsg<NETMSG_ADDOTAO_PARAM>{10, 20, 0x8005, 0x1234});  // a text address: never made
    // Asks for 4 effects of kind 0x32 scattered by at most 3 around 1000,2000.
    send(NetMsg<NETMSG_ADDOTAO_PARAM_MULTI>{4, 3, 1000, 2000, 0x32, 5});
    send(NetMsg<NETMSG_VISUALISELASERIMPACT>{unit->sHostObjNr, 7});
    // No object has number 77, so instead of an impact the client logs the number.
    send(NetMsg<NETMSG_VISUALISELASERIMPACT>{77, 7});
    // Taken just before delivery. The scatter must come from another generator, or drawing effects
    // would shift the random sequence of the game itself.
    const uint32_t gameRandom = currentRandom().state();
    deliver();
    EXPECT_NE(g_log.find("addOtao 0x0030 10 20 -1\n"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("addOtao 0x0031 10 20 9\n"), std::string::npos) << g_log;
    EXPECT_EQ(g_log.find("0x8005"), std::string::npos) << g_log;
    // Four effects each within 3 units of the point; the game's generator is not drawn from.
    int32_t spread = 0;
    // Walks through the matching log lines, searching on from one character past the last hit. The
    // count afterwards guards against the loop passing by finding nothing.
    for (size_t at = g_log.find("addOtao 0x0032 "); at != std::string::npos; at = g_log.find("addOtao 0x0032 ", at + 1)) {
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(g_log.c_str() + at, "addOtao 0x0032 %d %d", &x, &y), 2);
        EXPECT_LE(std::abs(x - 1000), 3);
        EXPECT_LE(std::abs(y - 2000), 3);
        ++spread;
    }
    EXPECT_EQ(spread, 4);
    EXPECT_EQ(currentRandom().state(), gameRandom);
    // The message holds no position; 100 100 comes from the client's copy of the unit.
    EXPECT_NE(g_log.find("showLaserImpact 7 100 100 "), std::string::npos) << g_log;
    EXPECT_NE(p.clientShell.log.find("hostobjnr 77 invalid...\n"), std::string::npos) << p.clientShell.log;
}

TEST_F(WorldObjectMessages, InGameVideosAreDefinedLoadedAndStarted)
{
    platform::test::TempFolder folder(true);
    p.clientShell.folder = folder.path();
    std::filesystem::create_directories(folder.path() + "/videos");
    ASSERT_TRUE(writeIgvFile(folder.path() + "/videos/intro.igv", 1, 2, 3, {}));
    // Id -1 leaves the choice to the client, which numbers its own entries from kIgvClientIdBase.
    NetMsg<NETMSG_DEFINEIGV> define{-1, {}, 3, 4, 1};
    define.fileName.set("videos\\intro.igv");
    send(define);
    NetMsg<NETMSG_DEFINEIGV> outside{-1, {}, 0, 0, 1};
    // The path climbs out of the game folder, so no entry is made and the next client id stays
    // unused.
    outside.fileName.set("..\\..\\secret.igv");
    send(outside);
    // Loading and starting each set their own state bit, which is why both are expected in the
    // entry.
    send(NetMsg<NETMSG_LOADIGV>{kIgvClientIdBase});
    send(NetMsg<NETMSG_STARTIGV>{kIgvClientIdBase});
    send(NetMsg<NETMSG_STARTIGV>{99});
    deliver();
    IgvEntry* entry = igv_find(kIgvClientIdBase);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileName, "videos\\intro.igv");
    EXPECT_EQ(entry->value, 3);
    EXPECT_EQ(entry->flags, 4);
    EXPECT_EQ(entry->state, kIgvStarted | kIgvInMemory);
    EXPECT_EQ(igv_find(kIgvClientIdBase + 1), nullptr);  // the file outside the game folder
}

TEST_F(WorldObjectMessages, HostMirrorsItsVideosOfTypes1And3AndTheClientReplaysThem)
{
    platform::test::TempFolder folder(true);
    p.clientShell.folder = folder.path();
    std::filesystem::create_directories(folder.path() + "/video");
    // The three numbers form the header, so header[1] is 320. With 40 data bytes of value 9, index
    // 39 checks the last one.
    ASSERT_TRUE(writeIgvFile(folder.path() + "/video/sample.igv", 7, 320, 200, std::vector<uint8_t>(40, 9)));

    // The host's table: two mirrored entries and one of type 2, loaded and started.
    setIgvMessages(&hostIgv);
    // With id -1 the host hands out the next number, 0 and then 1, while the explicit 300 is used
    // as given.
    EXPECT_EQ(igv_define(1, "video\\sample.igv", 11, 0x20, -1), 0);
    EXPECT_EQ(igv_define(2, "video\\sample.igv", 12, 0, -1), 1);
    EXPECT_EQ(igv_define(3, "video\\sample.igv", 13, 0, 300), 300);
    igv_load(0);
    igv_start(0);
    igv_start(1);
    // Entry 300 is started without being loaded, so on the client it must have an open file and
    // the started bit, but not the in-memory bit.
    igv_start(300);

    // The client's own table, filled only from the messages.
    igv_init();
    setIgvMessages(&clientIgv);
    deliver();
    IgvEntry* loaded = igv_find(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->type, 1);
    EXPECT_EQ(loaded->value, 11);
    EXPECT_EQ(loaded->flags, 0x20);
    EXPECT_EQ(loaded->state, kIgvStarted | kIgvInMemory);
    EXPECT_EQ(loaded->header[1], 320);
    ASSERT_NE(loaded->data(), nullptr);
    EXPECT_EQ(loaded->data()[39], 9);
    IgvEntry* streamed = igv_find(300);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->type, 3);
    EXPECT_EQ(streamed->state, kIgvStarted);
    EXPECT_NE(streamed->file, nullptr);
    EXPECT_EQ(igv_find(1), nullptr) << "type 2 stays on the host";
    EXPECT_EQ(igv_find(kIgvClientIdBase + 2), nullptr);
}

TEST_F(WorldObjectMessages, DebugMapCopiesStayInsideTheMessageAndTheMap)
{
    test::AsciiLevel level(std::vector<std::string>(8, std::string(8, '.')));
    CPathWorld paths;
    paths.setClock([] { return 0; });
    ASSERT_TRUE(paths.prepath(level.attributes(), "debug copies"));
    routeServer().setLevel(&paths, &level.attributes());
    const int32_t cells = paths.costMap.getWidth() * paths.costMap.getHeight();
    // A copy, not a pointer, because the messages change the cost map in place.
    const std::vector<uint16_t> before(paths.costMap.data(), paths.costMap.data() + cells);
    // Without a developer level the copies are ignored.
    NetMsg<NETMSG_DBG_SETADDMAP> ignored{0, 1, {}};
    putLE16(ignored.cells.data(), 0x7777);
    send(ignored);
    deliver();
    EXPECT_EQ(paths.costMap.data()[0], before[0]);
    p.clientShell.devLevel = 1;

    // The first field is an offset in bytes and the second a count of cells. Offset 6 is cell 3,
    // so two values fill cells 3 and 4, and cell 5 must keep its old cost.
    NetMsg<NETMSG_DBG_SETADDMAP> add{2 * 3, 2, {}};
    putLE16(add.cells.data(), 0x1234);
    putLE16(add.cells.data() + 2, 0x5678);
    send(add);
    // Starting at the last cell, a count of 128 writes that one cell only.
    NetMsg<NETMSG_DBG_SETROUTEMAP> last{2 * (cells - 1), 128, {}};
    putLE16(last.cells.data(), 0x0042);
    send(last);
    // Offset 2 * cells is the first position past the map and -2 is one cell before it; both are
    // skipped with a log line.
    send(NetMsg<NETMSG_DBG_SETROUTEMAP>{2 * cells, 1, {}});
    send(NetMsg<NETMSG_DBG_SETROUTEMAP>{-2, 1, {}});
    deliver();
    // The route server holds pointers to the local level and paths, so they are taken back before
    // these go out of scope.
    routeServer().setLevel(nullptr, nullptr);

    EXPECT_EQ(paths.costMap.data()[3], 0x1234);
    EXPECT_EQ(paths.costMap.data()[4], 0x5678);
    EXPECT_EQ(paths.costMap.data()[5], before[5]);
    EXPECT_EQ(paths.routeMap.data()[cells - 1], 0x0042);
    EXPECT_NE(p.clientShell.log.find("outside the map: skipped"), std::string::npos) << p.clientShell.log;
}

}  // namespace
}  // namespace zq
