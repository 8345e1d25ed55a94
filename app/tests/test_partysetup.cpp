// The party set-up of a level start: relations and their game messages, the parties' level
// state, fog-of-war maps sized from the map in tiles, switching parties on and off, and the level
// start that sets the parties up and hands out the starting resources.
#include "app/frame/mainloop.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/level/partysetup.h"
#include "app/tests/apptestfolder.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsgrecords.h"
#include "map/level/currentlevel.h"
#include "map/level/levelcalls.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zq;

namespace {

class PartySetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (_PARTY& party : g_parties) {
            party = _PARTY{};
            party.itemStates.assign(5, 2);
            party.itemEnabled.assign(5, false);
        }
        g_mapSize = {128, 96};
    }
    void TearDown() override
    {
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        g_mapSize = {};
        setFowMapSize(0, 0);
        g_partyRelations.reset();
        netmsgLayer().session().host = false;
    }
    static void expectFowCells(int32_t party, int32_t columns, int32_t rows)
    {
        const CFOWMap* map = partyFowMap(party);
        ASSERT_NE(map, nullptr) << party;
        EXPECT_EQ(map->getWidth(), columns) << party;
        EXPECT_EQ(map->getHeight(), rows) << party;
    }
};

TEST(FowMapUnits, SixteenUnitsPerTilePlusOneAndNothingForBadSizes)
{
    const struct {
        int32_t tiles;
        int32_t units;
    } cases[] = {{128, 2049}, {96, 1537}, {1, 17}, {0, 0}, {-4, 0}, {std::numeric_limits<int32_t>::max() / 8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FowMapUnits(c.tiles), c.units) << c.tiles;
}

TEST_F(PartySetup, RelationsAreResetWithTheWorldNeutralAndAHostSendsThem)
{
    g_partyRelations.set(3, 4, CPartyRelations::kHostile);
    netmsgLayer().session().host = true;
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    const int32_t before = buffer.length;
    CreateFowMaps();
    for (int32_t a = 0; a < kPartyRecordCount; ++a)
        for (int32_t b = 0; b < kPartyRecordCount; ++b) {
            const uint8_t expected = a == b && a != 0 ? CPartyRelations::kSelf : CPartyRelations::kNeutral;
            EXPECT_EQ(g_partyRelations.get(a, b), expected) << a << " " << b;
        }
    // Every machine resets the matrix itself: the host announces only that each party is neutral
    // towards the world (0, party, 1), one message per party.
    ASSERT_EQ(buffer.length - before, kPartyRecordCount * 8);
    for (int32_t i = 0; i < kPartyRecordCount; ++i) {
        NetMsg<NETMSG_SETPARTYRELATION> msg;
        ASSERT_TRUE(netmsgRead(buffer.bytes.data() + before + i * 8, 8, msg)) << i;
        EXPECT_EQ(msg.partyA, 0) << i;
        EXPECT_EQ(msg.partyB, int16_t(i)) << i;
        EXPECT_EQ(msg.relation, 1) << i;
    }
    EXPECT_FALSE(g_partyRelations.recording());
}

TEST_F(PartySetup, WithoutHostingNoMessageIsRecorded)
{
    const int32_t before = netmsgLayer().buffer(NetStream::Scheduled).length;
    CreateFowMaps();
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, before);
}

TEST_F(PartySetup, EnabledPartiesGetFogMapsOfTheMapSizeAndPartyZeroNone)
{
    g_parties[0].pFowMap = std::make_unique<CFOWMap>(64, 64);
    g_parties[1].bActive = 1;
    g_parties[4].bActive = 1;
    g_parties[4].pFowMap = std::make_unique<CFOWMap>(64, 64);  // an old map is replaced
    CreateFowMaps();
    // 2049 x 1537 map units in cells of 128 with a border: 18 x 14.
    expectFowCells(1, 18, 14);
    expectFowCells(4, 18, 14);
    for (int32_t party : {2, 3, 5, 6, 7, 8})
        EXPECT_EQ(partyFowMap(party), nullptr) << party;
    EXPECT_EQ(partyFowMap(0), nullptr);
    EXPECT_EQ(g_parties[0].bActive, 1);
}

TEST_F(PartySetup, PlayerPartiesStartTheLevelWithEveryTypeAllowedAndNothingCounted)
{
    g_parties[2].pObjects = std::make_unique<CLongVector>();
    g_parties[2].pObjects->push_back(9);
    g_parties[2].sRace = 3;
    g_parties[2].sMainNetwork = 5;
    g_parties[2].sSpare = 8;
    CreateFowMaps();
    for (int32_t party = 1; party < kPartyRecordCount; ++party) {
        const _PARTY& record = g_parties[party];
        ASSERT_NE(record.pObjects, nullptr) << party;
        EXPECT_TRUE(record.pObjects->empty()) << party;
        EXPECT_EQ(record.sRace, 0);
        EXPECT_EQ(record.sMainNetwork, -1);
        EXPECT_EQ(record.sSpare, 0);
        EXPECT_EQ(record.itemStates, std::vector<int16_t>(5, 0)) << party;
        EXPECT_EQ(record.itemEnabled, std::vector<bool>(5, true)) << party;
    }
    // Party 0 keeps its enabled bits; the level start forgets every party's item states.
    EXPECT_EQ(g_parties[0].itemEnabled, std::vector<bool>(5, false));
    EXPECT_EQ(g_parties[0].itemStates, std::vector<int16_t>(5, 0));
}

TEST_F(PartySetup, EnablingAndDisablingParties)
{
    EnableParty(0, true);
    EXPECT_EQ(g_parties[0].bActive, 1);
    EXPECT_EQ(partyFowMap(0), nullptr);
    EnableParty(5, true);
    expectFowCells(5, 18, 14);
    EnableParty(5, false);
    EXPECT_EQ(g_parties[5].bActive, 0);
    EXPECT_EQ(partyFowMap(5), nullptr);
    EnableParty(9, true);  // no such party
    EnableParty(-1, true);
}

TEST_F(PartySetup, AnEmptyMapGivesNoFogMaps)
{
    g_mapSize = {0, 96};
    g_parties[1].bActive = 1;
    CreateFowMaps();
    EXPECT_EQ(partyFowMap(1), nullptr);
    EnableParty(2, true);
    EXPECT_EQ(g_parties[2].bActive, 1);
    EXPECT_EQ(partyFowMap(2), nullptr);
}

TEST_F(PartySetup, TheLevelStartSetsThePartiesUpAndHandsOutTheStartingResources)
{
    CObjectWorld world;
    setObjectWorld(&world);
    const int32_t state = g_gameState;
    zq::test::GameFolder folder(true);
    // The parties are this test's matter: a level script the bare engine compiles (the sample's needs
    // the game's classes, which the start-up registers).
    folder.write("Levels/skirmish1.script", "function main()\n{\n}\n");
    g_parties[3].bActive = 1;
    StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
    // The parties that own placed objects take part: the sample level's 64 x 64 tiles.
    expectFowCells(1, 18, 18);  // the 2048-pixel map in cells of 128
    expectFowCells(2, 18, 18);
    EXPECT_EQ(partyFowMap(3), nullptr);
    // The placed objects that take part in networks joined them; each party's first network
    // holds the level's starting resources.
    EXPECT_EQ(resNetworks().getPriceOfParty(1), _PRICE(500, 200, 0, 0));
    EXPECT_EQ(resNetworks().getPriceOfParty(2), _PRICE(400, 300, 100, 0));
    EXPECT_TRUE(resNetworks().checkAll());
    LeaveGame();
    EXPECT_EQ(resNetworks().size(), 0);
    EXPECT_EQ(partyFowMap(2), nullptr);
    g_gameState = state;
    setObjectWorld(nullptr);
}

TEST_F(PartySetup, TheLevelStartInstallsTheAttributeGridAndLeavingDropsIt)
{
    CObjectWorld world;
    setObjectWorld(&world);
    const int32_t state = g_gameState;
    zq::test::GameFolder folder(true);
    // The parties are this test's matter: a level script the bare engine compiles (the sample's needs
    // the game's classes, which the start-up registers).
    folder.write("Levels/skirmish1.script", "function main()\n{\n}\n");
    StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
    CMemRectBuffer* grid = currentAttributeGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getWidth(), 128);  // the sample level's 2048 x 2048 pixels
    EXPECT_EQ(grid->getHeight(), 128);
    EXPECT_EQ(grid->get(127, 95), 0u) << "the shell's grid starts clear";
    LeaveGame();
    EXPECT_EQ(currentAttributeGrid(), nullptr);

    // A level without its files stops before it makes any grid.
    EXPECT_FALSE(StartLevelSteps("Levels\\_test.ini", "Development test", 1));
    EXPECT_EQ(currentAttributeGrid(), nullptr);
    LeaveGame();
    g_gameState = state;
    setObjectWorld(nullptr);
}

TEST_F(PartySetup, TheLevelStartGivesTheRouteServerItsGridsAndLeavingTakesThemBack)
{
    CObjectWorld world;
    setObjectWorld(&world);
    const int32_t state = g_gameState;
    zq::test::GameFolder folder(true);
    // The parties are this test's matter: a level script the bare engine compiles (the sample's needs
    // the game's classes, which the start-up registers).
    folder.write("Levels/skirmish1.script", "function main()\n{\n}\n");
    _OBJECT stale{};
    stale.sObjNr = 3;
    routeServer().queueStep(stale, 1000, RA_CMD_BREAK);
    StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
    EXPECT_TRUE(pathWorld().isReady());
    ASSERT_EQ(routeServer().routeMap(), &pathWorld().routeMap);
    EXPECT_EQ(routeServer().routeMap()->getWidth(), 128);  // the sample level is 2048 x 2048
    EXPECT_EQ(routeServer().routeMap()->getHeight(), 128);
    EXPECT_TRUE(routeServer().isEmpty()) << "no step of an earlier level is left";
    LeaveGame();
    EXPECT_EQ(routeServer().routeMap(), nullptr);
    EXPECT_FALSE(pathWorld().isReady());

    // A level without its files stops before it makes any grid: no routes.
    EXPECT_FALSE(StartLevelSteps("Levels\\_test.ini", "Development test", 1));
    EXPECT_EQ(routeServer().routeMap(), nullptr);
    LeaveGame();
    g_gameState = state;
    setObjectWorld(nullptr);
}

}  // namespace
