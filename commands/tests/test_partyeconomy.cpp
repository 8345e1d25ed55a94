// Party supply, the party change of an object, party colours, silos and rockets, refining,
// conversion progress and scaled durations, between a host world and a client world.
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/combat/gpeeffects.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objecttimers.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/worldmessages.h"
#include "commands/tests/hostclientworlds.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// The host's changes under test go out on this stream, so comparing its buffer length before and
// after a call shows whether that call sent something.
constexpr NetStream kS = NetStream::Scheduled;
constexpr int16_t kUnit = 1;
constexpr int16_t kStore = 9;       // a main store: storage 1000
constexpr int16_t kBuilding = 5;    // class 5, no complex
constexpr int16_t kConverter = 2;   // column 468 set: strong conversion

std::vector<uint16_t> g_requests;  // opcodes the host received from the client
// Whole messages are kept here, not just opcodes, because the refining test checks the object
// number and the clamped amount that travelled.
std::vector<NetMsg<NETMSG_CONVERTRESOURCES>> g_refineRequests;

// Stands in the host's dispatcher as a recorder: the request is noted but no rocket is bought. A
// message that netmsgRead rejects is not counted.
void onBuyRocketRequest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_BUYSILOROCKET> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_requests.push_back(NETMSG_BUYSILOROCKET);
}

void onRefineRequest(NetMsgContext& ctx)
{
    NetMsg<NETMSG_CONVERTRESOURCES> m;
    if (netmsgRead(ctx.msg, ctx.length, m))
        g_refineRequests.push_back(m);
}

// Tile-group tables in which every type has pieces: the pieces asked for are recorded.
class RecordingTgTables : public ITgAnimTables {
public:
    bool hasTable(int16_t) const override { return true; }
    // The request is recorded before null is returned, so a test can check which pieces were asked
    // for, and in what order, without real tiles. The type is ignored, so the record can't tell
    // two objects apart.
    _TILE* piece(int16_t, int32_t channel, int32_t frame) const override
    {
        asked.push_back({channel, frame});
        return nullptr;
    }
    mutable std::vector<std::pair<int32_t, int32_t>> asked;
};

// Both worlds live in one process and share globals such as g_parties and g_partyColors. A test
// therefore changes the host, overwrites or compares the shared value, and calls deliver() to let
// the client's receivers act on what was sent. Requests go the other way: useClient(), the call,
// then sendRequests(), after which the recorded messages can be checked.
class PartyEconomyTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        // The handler has to be registered first, because the number it gets is stored in column
        // 362 of the silo type below.
        const int32_t siloRequests = handlerTable().add(HandlerKind::Request, &reqHuSilo, "reqHuSilo");
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 29, {4})
            .set(kUnit, 4, {7})
            .setFloat(kUnit, 346, 30.0f)
            .set(kUnit, 348, {5000})
            .set(kConverter, 98, {3})
            .set(kConverter, 29, {2})
            .set(kConverter, 468, {1})
            .set(kStore, 96, {1})
            .set(kStore, 107, {1})
            .set(kStore, 117, {1000})
            .set(kStore, 98, {5})
            .set(kBuilding, 98, {5})
            .set(kBuilding, 29, {3})
            .set(kTypeSilo, 96, {1})
            .set(kTypeSilo, 98, {5})
            .set(kTypeSilo, 362, {siloRequests})
            .set(kTypeSiloRocket, 4, {10})
            .set(kTypeSiloRocket, 81, {100})
            .set(kTypeSiloRocket, 83, {200})
            .load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        installWorldMessages(p.client);
        // Registered under both families, so a request is recorded whichever of the two it is
        // dispatched under.
        for (NetFamily family : {NetFamily::Host, NetFamily::Client}) {
            p.host.dispatcher().setAction(family, NETMSG_BUYSILOROCKET, &onBuyRocketRequest);
            p.host.dispatcher().setAction(family, NETMSG_CONVERTRESOURCES, &onRefineRequest);
        }
        g_requests.clear();
        g_refineRequests.clear();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        grid.create(4096, 4096);
        // The global keeps a pointer to this fixture's own grid, so TearDown has to reset it
        // before the fixture is destroyed.
        setBuildingGrid(&grid);
    }
    void TearDown() override
    {
        setBuildingGrid(nullptr);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }
    // An object in the host's world with its copy in the client's world.
    _OBJECT* shared(int16_t type, int16_t party, int16_t x = 500, int16_t y = 500)
    {
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->sHostObjNr = object->sObjNr;
        netmsgWrite(p.host, kS, NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type), party, x,
                                                         y, 0});
        deliver();
        return object;
    }
    // A main store of the party in the host's world, its network holding the stock.
    CResNetwork* storeOf(int16_t party, const _PRICE& stock)
    {
        _OBJECT* store = createMainObject(hostWorld, party, kStore, int16_t(1000 * party), 1000);
        store->sHostObjNr = store->sObjNr;
        resNetworks().addObject(store);
        CResNetwork* network = resNetworks().network(store->sResNetIndex);
        network->stock = stock;
        return network;
    }
    // Puts a silo 200 to the right of where storeOf() places the party's store. The state is
    // written straight into sHandlerWord, so a loaded silo needs neither a purchase nor a timer.
    _OBJECT* siloIn(int16_t party, int16_t state)
    {
        _OBJECT* silo = createMainObject(hostWorld, party, kTypeSilo, int16_t(1000 * party + 200), 1000);
        silo->sHostObjNr = silo->sObjNr;
        silo->sHandlerWord = state;
        resNetworks().addObject(silo);
        return silo;
    }
    CResNetwork* network(int16_t party) { return resNetworks().mainOfParty(party); }
    int32_t scheduledLength() const { return p.host.buffer(kS).length; }
    // useHost() must come before the queue is processed, so that the host's actions run with the
    // host's world active. The host stays active afterwards.
    void sendRequests()
    {
        p.client.flush(NetStream::Immediate);
        useHost();
        p.host.processQueue(false);
    }

    CBuildingGrid grid;
};

TEST_F(PartyEconomyTest, SupplyChangesReachTheClientAndAChangeOfZeroSendsNothing)
{
    const int32_t before = scheduledLength();
    do_party_setSupply(3, 0);
    do_party_setSupplyBound(3, 0);
    do_party_addPowerSupply(3, 0);
    do_party_setSupply(9, 5);  // no such party
    EXPECT_EQ(scheduledLength(), before);

    do_party_setSupply(3, 5);
    // Despite its name the call adds to the supply: 0 + 5 + 2 gives the 7 checked below.
    do_party_setSupply(3, 2);
    do_party_setSupplyBound(3, -2);
    do_party_addPowerSupply(3, 7);
    EXPECT_EQ(g_parties[3].sSupply, 7);
    // The client's receivers store the values the messages carry.
    g_parties[3].sSupply = g_parties[3].sSupplyBound = g_parties[3].sPowerSupply = 99;
    // The 99s make the check real, since the host has already written the shared g_parties. Ending
    // at 7, -2 and 7 also shows that the messages carry totals: added changes would have started
    // from 99.
    deliver();
    EXPECT_EQ(g_parties[3].sSupply, 7);
    EXPECT_EQ(g_parties[3].sSupplyBound, -2);
    EXPECT_EQ(g_parties[3].sPowerSupply, 7);
}

TEST_F(PartyEconomyTest, APartyChangeMovesSupplyAndReachesTheClientOnce)
{
    _OBJECT* unit = shared(kUnit, 2);
    _OBJECT* copy = clientOf(unit->sObjNr);
    ASSERT_NE(copy, nullptr);
    g_parties[2].sSupply = 10;
    g_parties[3].sSupply = 1;

    // The same party with the disguise: only the disguise party, nothing sent.
    int32_t before = scheduledLength();
    do_obj_setParty(unit, 2, true);
    EXPECT_EQ(unit->sDisguiseParty, 2);
    EXPECT_EQ(scheduledLength(), before);
    EXPECT_EQ(g_parties[2].sSupply, 10);

    // Column 29 gives the unit a supply of 4, so party 2 falls from 10 to 6 and party 3 rises from
    // 1 to 5.
    do_obj_setParty(unit, 3, true);
    EXPECT_EQ(unit->sParty, 3);
    EXPECT_EQ(unit->sDisguiseParty, 3);
    EXPECT_EQ(g_parties[2].sSupply, 6);
    EXPECT_EQ(g_parties[3].sSupply, 5);
    // The client applies the party change to the same g_parties. A second move of 4 would leave 2
    // and 9, so the totals sent by the host have to be what remains.
    deliver();
    EXPECT_EQ(copy->sParty, 3);
    EXPECT_EQ(copy->sDisguiseParty, 3);
    // The host's supply messages won; the client's own change sent nothing back.
    EXPECT_EQ(g_parties[2].sSupply, 6);
    EXPECT_EQ(g_parties[3].sSupply, 5);
    // An empty buffer still has room for its header, so a length of exactly one header means that
    // no message is waiting.
    EXPECT_EQ(p.client.buffer(NetStream::Immediate).length, kNetMsgHeaderSize);

    // Without the disguise (sub-code 1) the disguise stays.
    do_obj_setParty(unit, 4, false);
    deliver();
    EXPECT_EQ(copy->sParty, 4);
    EXPECT_EQ(copy->sDisguiseParty, 3);

    // A party outside 0..8 does nothing.
    before = scheduledLength();
    do_obj_setParty(unit, 9, true);
    EXPECT_EQ(unit->sParty, 4);
    EXPECT_EQ(scheduledLength(), before);
}

TEST_F(PartyEconomyTest, AnObjectThatChargesNoSupplyKeepsBothPartiesSupply)
{
    _OBJECT* unit = shared(kUnit, 2);
    unit->lObjAttribs4 |= kAttr4NoSupply;
    g_parties[2].sSupply = 10;
    g_parties[5].sSupply = 1;
    // The party still changes; only the move of 4 supply is left out, which would have given 6 and
    // 5.
    do_obj_setParty(unit, 5, false);
    EXPECT_EQ(unit->sParty, 5);
    EXPECT_EQ(g_parties[2].sSupply, 10);
    EXPECT_EQ(g_parties[5].sSupply, 1);
}

TEST_F(PartyEconomyTest, ABuildingWhoseComplexDoesNotResolveStillGetsItsPiecesPlacedAgain)
{
    RecordingTgTables tables;
    CLevelMap map;
    CLevelData level{map};
    level.create(256, 256, 1);
    setTgAnimTables(&tables);
    setTgAnimLevel(&level);
    _OBJECT* building = createMainObject(hostWorld, 2, kBuilding, 128, 128);
    for (int32_t channel = 0; channel < 3; ++channel) {
        // Slots 0 to 2 hold the current frame of each channel and slots 3 to 5 the previous one.
        // The previous frame 9 matches no current frame, so the two can be told apart in the
        // record.
        building->sAnimFrames[channel] = int16_t(channel);
        building->sAnimFrames[3 + channel] = 9;
    }
    do_obj_setParty(building, 3, false);
    // Both globals point at locals of this test and must be cleared before these go out of scope.
    setTgAnimTables(nullptr);
    setTgAnimLevel(nullptr);
    // Each channel: its current and previous pieces out, the current one in.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {0, 9}, {0, 0}, {1, 1}, {1, 9},
                                                               {1, 1}, {2, 2}, {2, 9}, {2, 2}};
    EXPECT_EQ(tables.asked, expected);
    for (int32_t channel = 0; channel < 3; ++channel)
        EXPECT_EQ(building->sAnimFrames[3 + channel], channel);
}

TEST_F(PartyEconomyTest, TheClientsPartyChangeFromTheWireChecksTheParty)
{
    _OBJECT* unit = shared(kUnit, 2);
    _OBJECT* copy = clientOf(unit->sObjNr);
    // The attribute message carries a sub-code and a value but no object number, so the object has
    // to be selected on the stream first. Party 12 lies outside 0..8, and neither the party nor
    // the disguise of the copy may change.
    p.host.selectObject(kS, unit->sHostObjNr);
    netmsgWrite(p.host, kS, NetMsg<NETMSG_SETOBJECTLONG>{kLongPartyAndDisguise, 12});
    deliver();
    EXPECT_EQ(copy->sParty, 2);
    EXPECT_EQ(copy->sDisguiseParty, 0);
}

TEST_F(PartyEconomyTest, APartyColourReachesTheClientAndScalesByClass)
{
    const uint32_t saved = g_partyColors[4];
    do_party_setColor(4, 0xFF102030);
    // Clears the shared colour the host has just set, so the value found after deliver() must have
    // come from the message.
    g_partyColors[4] = 0;
    deliver();
    EXPECT_EQ(g_partyColors[4], 0xFF102030u);

    _OBJECT* unit = createMainObject(hostWorld, 4, kUnit, 100, 100);
    _OBJECT* building = createMainObject(hostWorld, 4, kBuilding, 300, 100);
    // Each colour byte is multiplied and the top byte is kept: 0x10, 0x20, 0x30 become 0x20, 0x40,
    // 0x60. With 2.5 they are 16, 32, 48 turned into 40, 80, 120, which is 0x28, 0x50, 0x78.
    EXPECT_EQ(do_obj_getPartyColor(unit), 0xFF204060u);      // class 3: factor 2.0
    EXPECT_EQ(do_obj_getPartyColor(building), 0xFF285078u);  // others: factor 2.5
    do_party_setColor(4, 0x80C0FF10);
    // 0xC0 doubled is 384 and stops at 255 instead of spilling into the next byte; 0x10 becomes
    // 0x20, and the top byte 0x80 is left alone.
    EXPECT_EQ(do_obj_getPartyColor(unit), 0x80FFFF20u);  // clamped at 255
    unit->lColor = 0x12345678;
    // A colour set on the object itself is returned unscaled and wins over the party's.
    EXPECT_EQ(do_obj_getPartyColor(unit), 0x12345678u);
    // The fixture's own TearDown resets g_parties but not g_partyColors, so the old colour is put
    // back here.
    do_party_setColor(4, saved);
}

TEST_F(PartyEconomyTest, ScaledDurations)
{
    _OBJECT* unit = createMainObject(hostWorld, 2, kUnit, 100, 100);
    TypeTable()
        .set(kUnit, 98, {3})
        .setFloat(kUnit, 4, 7.5f)
        .setFloats(524, 431, {2.0f})
        .setFloats(524, 432, {0.0f})
        .load();
    EXPECT_EQ(do_obj_getScaledDurationMs(unit), 7000) << "plain: column 4 as a whole number";
    g_parties[2].bScaleDurations = 1;
    // The scaled path keeps the fraction: 7.5 divided by the 2.0 of column 431 is 3.75 seconds.
    // Starting from the whole number 7 would give 3500.
    EXPECT_EQ(do_obj_getScaledDurationMs(unit), 3750);
    unit->lObjAttribs2 |= 1u << 9;  // column 432, which is 0: the plain duration
    EXPECT_EQ(do_obj_getScaledDurationMs(unit), 7000);
}

TEST_F(PartyEconomyTest, ARocketIsBoughtOnlyWithAnIdleSiloAndTheFullPrice)
{
    storeOf(2, _PRICE());
    _OBJECT* loaded = siloIn(2, kSiloLoaded);
    // No idle silo: nothing.
    network(2)->stock = _PRICE(300, 150, 0, 0);
    int32_t before = scheduledLength();
    do_silo_buyRocket(2);
    EXPECT_EQ(network(2)->stock, _PRICE(300, 150, 0, 0));
    EXPECT_EQ(scheduledLength(), before);

    _OBJECT* silo = siloIn(2, kSiloIdle);
    network(2)->stock = _PRICE(300, 150, 0, 0);
    EXPECT_EQ(do_party_countSilos(2), 2);
    EXPECT_EQ(do_party_countIdleSilos(2), 1);
    EXPECT_EQ(do_party_countLoadedSilos(2), 1);
    EXPECT_EQ(do_party_getLoadedSilo(2), loaded);
    EXPECT_EQ(do_party_getIdleSilo(2), silo);
    do_silo_buyRocket(2);
    // The rocket costs 200 green (column 83) and 100 red (column 81), so 300 and 150 leave 100 and
    // 50, too little for a second one.
    EXPECT_EQ(network(2)->stock, _PRICE(100, 50, 0, 0));
    EXPECT_EQ(silo->sHandlerWord, kSiloBuilding);
    EXPECT_TRUE(do_timer_isRunning(silo, 0));
    // Column 4 of the rocket type is 10 seconds, held by the timer in milliseconds.
    EXPECT_EQ(silo->timers[0].period, 10000);

    // The price no longer fits: nothing bought, nothing sent.
    silo->sHandlerWord = kSiloIdle;
    before = scheduledLength();
    do_silo_buyRocket(2);
    EXPECT_EQ(network(2)->stock, _PRICE(100, 50, 0, 0));
    EXPECT_EQ(silo->sHandlerWord, kSiloIdle);
    EXPECT_EQ(scheduledLength(), before);

    // The rocket comes ready when timer 0 runs out.
    silo->sHandlerWord = kSiloBuilding;
    // The event is handed to the silo directly, so the test need not wait for the 10000 ms to
    // pass.
    evtHuSilo(silo, 328);
    EXPECT_EQ(silo->sHandlerWord, kSiloLoaded);

    // A client always asks.
    useClient();
    // By now both silos are loaded and the stock of 100 and 50 is below the price, yet the request
    // goes out: the client does not apply these two conditions before asking.
    do_silo_buyRocket(2);
    sendRequests();
    EXPECT_EQ(g_requests, (std::vector<uint16_t>{NETMSG_BUYSILOROCKET}));
}

TEST_F(PartyEconomyTest, TheSiloStatesStopAfterThirtyTwo)
{
    storeOf(3, _PRICE());
    for (int32_t i = 0; i < 40; ++i)
        siloIn(3, int16_t(i % 2 ? kSiloIdle : kSiloLoaded));
    std::vector<int16_t> states;
    do_party_getSiloStates(3, states);
    EXPECT_EQ(states.size(), 32u);
    // The limit of 32 applies to the list of states, not to the count.
    EXPECT_EQ(do_party_countSilos(3), 40);
    for (const int16_t state : states)
        EXPECT_TRUE(state == kSiloIdle || state == kSiloLoaded) << state;
    // The vector still holds 32 states from party 3, so an empty result shows that the call clears
    // it even when the party has no silos.
    do_party_getSiloStates(4, states);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(do_party_getIdleSilo(4), nullptr);
}

TEST_F(PartyEconomyTest, RefiningTakesWhatTheStockHoldsAndANegativeAmountNothing)
{
    // green, red, blue, yellow
    CResNetwork* network = storeOf(2, _PRICE(0, 20, 0, 990));
    _OBJECT* refinery = shared(kBuilding, 2, 100, 100);  // outside the network
    // Colour 1 is red. Of the 50 asked for, only the 20 in stock are taken; yellow would reach
    // 1010 but stops at the storage of 1000, so 10 are lost. The refinery belongs to no network,
    // and the party's main one is used.
    EXPECT_TRUE(do_obj_refine(refinery, 1, 50));
    EXPECT_EQ(network->stock, _PRICE(0, 0, 0, 1000)) << "20 red taken, 20 yellow added up to the capacity";
    EXPECT_EQ(refinery->sSpecialCounters[0], 1);
    deliver();
    EXPECT_EQ(clientOf(refinery->sObjNr)->sSpecialCounters[0], 1);

    EXPECT_FALSE(do_obj_refine(refinery, 1, 50)) << "no red left";
    for (const int32_t amount : {0, -30})
        EXPECT_FALSE(do_obj_refine(refinery, 2, amount));
    // Index 3 is yellow, the colour that refining produces, so it is refused although 1000 are in
    // stock.
    EXPECT_FALSE(do_obj_refine(refinery, 3, 10));
    EXPECT_EQ(network->stock, _PRICE(0, 0, 0, 1000));

    useClient();
    _OBJECT* copy = clientOf(refinery->sObjNr);
    // On the client a true result means the request was written. The host's stock has no green,
    // and that does not hold the request back.
    EXPECT_TRUE(do_obj_refine(copy, 0, 25));
    EXPECT_FALSE(do_obj_refine(copy, 0, -25));
    EXPECT_TRUE(do_obj_refine(copy, 0, 40000));
    sendRequests();
    // Three calls but two requests: the negative amount was dropped on the client.
    ASSERT_EQ(g_refineRequests.size(), 2u);
    EXPECT_EQ(g_refineRequests[0].objNr, refinery->sObjNr);
    EXPECT_EQ(g_refineRequests[0].amount, 25);
    // 40000 cut down to a signed word would arrive as -25536, so it is clamped before sending.
    EXPECT_EQ(g_refineRequests[1].amount, 32767) << "the largest signed word, not a negative one";
}

TEST_F(PartyEconomyTest, ANetworkIsNearlyFullWithin200OfItsCapacity)
{
    CResNetwork* network = storeOf(2, _PRICE(0, 0, 0, 799));
    _OBJECT* member = hostWorld.mainObject(network->members.entries()[0].sObjNr);
    EXPECT_FALSE(do_obj_isNetworkNearlyFull(member));
    network->stock.fGreen = 800;
    // One colour is enough. Green at 800 is exactly 200 below the capacity of 1000, while yellow
    // at 799 still falls short.
    EXPECT_TRUE(do_obj_isNetworkNearlyFull(member));
    // This unit was never added to a network, which gives false rather than a failure.
    EXPECT_FALSE(do_obj_isNetworkNearlyFull(createMainObject(hostWorld, 2, kUnit, 100, 100)));
}

TEST_F(PartyEconomyTest, ConversionCodes)
{
    struct Case {
        const char* what;
        int16_t converter;
        int32_t step;      // column 346 of the converted type
        int32_t expected;  // code of the first step
        int32_t progress;  // gathered afterwards
    };
    // Thresholds: the plain unit (supply 4) 400, the strong converter (supply 2) 400.
    const Case cases[] = {
        {"a plain step", kUnit, 30, 1, 30},
        {"a strong step past half-way", kConverter, 250, 117, 250},
        {"a plain step reaching the threshold", kUnit, 500, 127, 400},
        {"a strong step reaching the threshold", kConverter, 500, 255, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 29, {4})
            .set(kUnit, 346, {c.step})
            .set(kUnit, 348, {5000})
            .set(kConverter, 98, {3})
            .set(kConverter, 29, {2})
            .set(kConverter, 468, {1})
            .load();
        _OBJECT* a = createMainObject(hostWorld, 7, c.converter, 100, 100);
        _OBJECT* b = createMainObject(hostWorld, 8, kUnit, 200, 100);
        ASSERT_TRUE(getObjExt(a));
        EXPECT_EQ(do_obj_addConversion(a, b), c.expected);
        const uint32_t value = uint32_t(gpeGetValue(a, 128));
        // The low 24 bits hold the progress, which stops at the threshold: a step of 500 leaves
        // 400.
        EXPECT_EQ(value & 0xFFFFFF, uint32_t(c.progress));
        // The top byte packs two parties, the object's own 7 in the low four bits and the other's
        // 8 in the high four: 7 + 128 = 135. That sets bit 31, so the value is compared as
        // unsigned.
        EXPECT_EQ(value >> 24, 7u + 16u * 8u) << "the other's party 8 reaches the sign bit";
        if (c.progress >= 400) {
            // Once the threshold is reached, a further step returns 2 instead of the completion
            // code.
            EXPECT_EQ(do_obj_addConversion(a, b), 2);
        }
        // Progress is kept with the object, so each case starts from fresh ones.
        hostWorld.deleteAllObjects();
    }
}

TEST_F(PartyEconomyTest, AnEndingConversionReturnsTheGroupToItsPartyOnBothSides)
{
    _OBJECT* unit = shared(kUnit, 6);
    unit->lObjAttribs4 |= (1u << 30) | (1u << 31);
    // Same packing as in the conversion test: low four bits 2, the party to return to, and high
    // four bits 6, the party the unit is with now. The progress of 123 in the low bits does not
    // affect the result.
    const int32_t value = int32_t((2u + 16u * 6u) << 24 | 123u);
    do_squad_returnParty(unit, value);
    EXPECT_EQ(unit->sParty, 2);
    EXPECT_EQ(unit->sDisguiseParty, 2);
    // Both bits set above must be cleared together with the return.
    EXPECT_EQ(unit->lObjAttribs4 & ((1u << 30) | (1u << 31)), 0u);
    deliver();
    EXPECT_EQ(clientOf(unit->sObjNr)->sParty, 2);
}

}  // namespace
