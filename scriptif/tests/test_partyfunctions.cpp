// The party script functions through the game's script engine: refused parties and races, the
// squads an opsid names shrunk to a share, which units and upgrades a party may build, supply
// points, free units and ghost buildings with what a host records for its clients.
#include "behaviour/combat/damage.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/squads/squads.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/orders/cmdgroups.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zq {
namespace {

// Runs short script texts through a CScriptIG and compares what record() collected with the party
// records, the object world and the messages queued for the network. SetUp loads a small type
// table, builds the pools and sector grids and then sizes the parties' item vectors from the item
// database, in that order. written() turns a queued stream back into opcodes and bytes without
// emptying it, so a test calls netmsgReset before it looks for new messages alone. The host and
// client flags, the message buffers, the recorder and the test units are global, which is why they
// are cleared around the tests.
constexpr int16_t kUpgrade = 10;     // class 0
constexpr int16_t kBuilding = 11;    // class 4
constexpr int16_t kGhost = 926;

// The messages of a stream of the program's layer: opcode and bytes after it.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> written(NetStream stream)
{
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    const NetMsgWriteBuffer& b = netmsgLayer().buffer(stream);
    // The buffer begins with a header that is no message, so the walk starts behind it.
    int32_t at = kNetMsgHeaderSize;
    // At least the two opcode bytes have to lie within the used length before a message is looked
    // at.
    while (at + 2 <= b.length) {
        const uint8_t* msg = b.bytes.data() + at;
        const int32_t length = netmsgMessageLength(msg, b.length - at);
        // A length of zero or less would hold the walk in place or send it backwards, so it ends
        // here and the messages found so far are returned.
        if (length <= 0)
            break;
        // The opcode is stored low byte first: 0x34 0x12 gives 0x1234. The second member holds the
        // message from its opcode on, which is the form netmsgRead is handed in the tests.
        out.push_back({uint16_t(msg[0] | (msg[1] << 8)), {msg, msg + length}});
        at += length;
    }
    return out;
}

class PartyFunctionsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // Column 98 holds the class named beside the constants: 0 for the upgrade, 4 for the
        // building. The soldier and the medic share class 3, so enabling units and enabling
        // upgrades can be told apart by row.
        test::TypeTable()
            .set(test::kSoldier, 98, {3})
            .set(test::kSoldier, 1, {300})
            .set(test::kMedic, 98, {3})
            .set(test::kMedic, 102, {1})
            .set(kUpgrade, 98, {0})
            .set(kBuilding, 98, {4})
            .set(kGhost, 98, {5})
            .load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        // The lengths come from the item database, so this has to follow the loading of the table.
        // With each item enabled at first, a bit found false later was cleared by a script.
        for (_PARTY& party : g_parties) {
            party.itemEnabled.assign(g_itemDb.items.size(), true);
            party.itemStates.assign(g_itemDb.items.size(), 0);
        }
        netmsgReset();
        scriptRecord().clear();
        scriptTestUnits().clear();
        script.commands.add("obj", cmdScriptTestUnit, false);
    }
    void TearDown() override
    {
        // The session outlives the fixture. A test that made itself host or client would otherwise
        // pass that role on to the next one, whose script calls would then queue messages.
        netmsgLayer().session().host = false;
        netmsgLayer().session().client = false;
        netmsgReset();
        scriptTestUnits().clear();
        GroupWorldTest::TearDown();
    }
    // False means that the text did not run; the tests then print script.getError().
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    // This refers to the live record, not to a copy, so a test that checks a second script's
    // values clears the record first.
    const std::vector<int32_t>& ints() { return scriptRecord().ints; }

    // A squad of n soldiers of the party led by the first, as the level's squads are.
    _OBJECT* squad(int32_t n, int16_t party = 1)
    {
        _OBJECT* head = create(test::kSoldier, party);
        // Members stand 20 apart to the right: i = 1 at x 320, i = 4 at x 380. With n of 1 or less
        // the loop adds nobody and the leader stands alone.
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(create(test::kSoldier, party, int16_t(300 + 20 * i), 400), head, false, false, false);
        return head;
    }
    // Objects marked deleted stay in the used list until a sweep, so they are left out by their
    // flag and the count holds before a sweep as well as after it.
    int32_t liveCount()
    {
        int32_t count = 0;
        forEachObjectPtr(&world().mainUsed, [&count](_OBJECT* object) {
            count += object->bDeleted ? 0 : 1;
            return 0;
        });
        return count;
    }

    // The test framework builds a new fixture for each test, so the engine is not shared between
    // tests.
    CScriptIG script;
};

TEST_F(PartyFunctionsTest, RacesOutsideTheirRangesAndPartiesAbove8ChangeNothing)
{
    // A race that differs from each one tried below, so that the last getRace shows whether a
    // refused call wrote something.
    g_parties[1].sRace = 2;
    // The highest race accepted in this test is 3, so 4 is just outside. Party 65536 would turn
    // into party 0, a valid one, if it were cut to 16 bits before the range check.
    ASSERT_TRUE(run("record(parties::setRace(9, 1)); record(parties::setRace(1, 4)); record(parties::setRace(-1, 1));"
                    "record(parties::setRace(65536, 1)); record(parties::getRace(1));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 0, 0, 2}));
    EXPECT_TRUE(written(NetStream::Scheduled).empty());
    EXPECT_TRUE(written(NetStream::Immediate).empty());

    // A host schedules the change for its clients; a client asks with an immediate message.
    netmsgLayer().session().host = true;
    scriptRecord().clear();
    ASSERT_TRUE(run("record(parties::setRace(1, 3)); record(parties::getRace(1));")) << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 3}));
    auto scheduled = written(NetStream::Scheduled);
    ASSERT_EQ(scheduled.size(), 1u);
    NetMsg<NETMSG_SETPARTYRACE> race;
    ASSERT_TRUE(netmsgRead(scheduled[0].second.data(), int32_t(scheduled[0].second.size()), race));
    EXPECT_EQ(race.party, 1);
    EXPECT_EQ(race.race, 3);
    // The host's message still lies in the scheduled stream and would spoil the client's check for
    // an empty one.
    netmsgReset();
    netmsgLayer().session().host = false;
    netmsgLayer().session().client = true;
    ASSERT_TRUE(run("parties::setRace(2, 1);")) << script.getError();
    EXPECT_TRUE(written(NetStream::Scheduled).empty());
    ASSERT_EQ(written(NetStream::Immediate).size(), 1u);
    EXPECT_EQ(written(NetStream::Immediate)[0].first, NETMSG_SETPARTYRACE);
    // Besides queueing the request, the client is expected to hold the new race in its own party
    // record.
    EXPECT_EQ(g_parties[2].sRace, 1);
}

// A host records a script's change of a relation for its clients, a pair outside the matrix not at
// all; the game's own changes (a reset, a client's copy of the host's) are recorded by nobody.
TEST_F(PartyFunctionsTest, AHostRecordsTheRelationsAScriptSetsAndNoOtherChange)
{
    beHost();
    const std::vector<uint16_t> one = {NETMSG_SETPARTYRELATION};
    // The expected opcodes add up over the rows. The second row lists the same single opcode
    // because parties 9 and -1 add nothing to what the first row queued.
    const struct {
        const char* text;
        std::vector<uint16_t> recorded;  // everything the host recorded so far
    } cases[] = {
        {"parties::setRelation(2, 7, 0);", one},
        {"parties::setRelation(2, 9, 0); parties::setRelation(-1, 2, 0);", one},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run(c.text)) << script.getError();
        EXPECT_EQ(opcodes(), c.recorded) << c.text;
    }
    // The script set the pair (2, 7) and the test reads (7, 2): a relation holds both ways, and
    // the script's 0 is kHostile.
    EXPECT_EQ(g_partyRelations.get(7, 2), CPartyRelations::kHostile);
    // Recording is on just for the length of the script's own change. Were it left on, the direct
    // reset and setRelation below would be queued too.
    EXPECT_FALSE(g_partyRelations.recording());
    g_partyRelations.reset();
    g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
    EXPECT_EQ(opcodes(), one);
    // The relation matrix is global, so the hostile pair is taken out again for the tests that
    // follow.
    g_partyRelations.reset();
}

TEST_F(PartyFunctionsTest, PartiesOutsideZeroTo8TouchNothingAndQueriesAnswerZero)
{
    // The colour setter and the rocket purchase answer 1 whatever the party.
    g_partyColors[1] = 0xFF112233;
    for (const char* party : {"9", "-1", "300"}) {
        // Each round has to start with an empty record, since the 13 answers are compared as one
        // list.
        scriptRecord().clear();
        const std::string p = party;
        ASSERT_TRUE(run("record(parties::getRace(" + p + ")); record(parties::getRelation(" + p + ", 1));"
                        "record(partyColors::getStd(" + p + ")); record(partyColors::get(" + p + "));"
                        "record(partyColors::set(" + p + ", 255)); record(parties::getIdleSilos(" + p + "));"
                        "record(parties::getLoadedSilos(" + p + ")); record(parties::buyRocket(" + p + "));"
                        "record(parties::getMaxSupplyPoints(" + p + ")); record(parties::getCapacity(" + p + "));"
                        "record(parties::setUpgrade(" + p + ", 10, 1)); record(parties::isUpgradeActive(" + p + ", 10));"
                        "record(parties::isInPeace(" + p + "));"))
            << script.getError();
        // The three ones are, in order, partyColors::set, buyRocket and isInPeace: a party out of
        // range counts as being at peace.
        EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1})) << party;
    }
    EXPECT_EQ(g_partyColors[1], 0xFF112233u);

    // Within range: the colour from its parts, the standard colour back, the peace flag.
    scriptRecord().clear();
    // The attacked flag is what ends the peace, so party 3 answers 0 below while party 4, left as
    // it was, answers 1.
    g_parties[3].lPartyFlags |= kPartyFlagAttacked;
    ASSERT_TRUE(run("record(partyColors::set(1, 255, 0, 128, 64)); record(partyColors::get(1));"
                    "record(partyColors::reset()); record(partyColors::get(1) == partyColors::getStd(1));"
                    "record(parties::isInPeace(3)); record(parties::isInPeace(4));"))
        << script.getError();
    // The parts are given as red, green, blue, alpha and packed with alpha on top: 255, 0, 128, 64
    // becomes 0x40FF0080. After the reset, party 1 has its standard colour again.
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, int32_t(0x40FF0080), 1, 1, 0, 1}));
}

TEST_F(PartyFunctionsTest, DecimateSquadsShrinksEverySquadOfThePartyToItsShare)
{
    // {factor, members left}: the visited object always stays.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"0.5", 2}, {"0.0", 1}, {"1.0", 5}, {"2.0", 5}};
    // The factor is applied to a squad of five: 0.5 gives 2.5 and leaves 2, 0.0 gives none but the
    // visited member remains, and 2.0 cannot add members, so 5 stay.
    for (const auto& [factor, left] : cases) {
        world().deleteAllObjects();
        // The opsid index is emptied with the world, so that the lookup below can name a member of
        // this round's squad and not an object of the last one.
        world().opsIds.clear();
        _OBJECT* head = squad(5);
        _OBJECT* other = squad(3, 2);
        ASSERT_EQ(do_squad_getSize(head), 5);
        // The member the opsid index names for the squad is the one visited; it always stays.
        _OBJECT* visited = world().opsIds.peek(head->sOpsId);
        ASSERT_NE(visited, nullptr);
        // The second call names party 9 with the harshest factor. If it reached a squad, the
        // counts below would be too low.
        ASSERT_TRUE(run(std::string("parties::decimateSquads(1, ") + factor + "); parties::decimateSquads(9, 0.0);"))
            << script.getError();
        sweep();
        EXPECT_FALSE(visited->bDeleted) << factor;
        // The size is asked through the visited member and not through head, because head may be
        // among the members removed and swept.
        EXPECT_EQ(do_squad_getSize(visited), left) << factor;
        EXPECT_EQ(do_squad_getSize(other), 3) << "another party's squad stays whole";
        EXPECT_EQ(liveCount(), left + 3) << factor;
    }
}

TEST_F(PartyFunctionsTest, EnableUnitsAndUpgradesSetThePartysBuildableItems)
{
    std::vector<bool>& bits = g_parties[2].itemEnabled;
    // Besides the building the list holds 500, for which the table sets no row, and -3, which is
    // no index. They do not make the call fail: it answers 1, and just the call for party 9
    // answers 0.
    ASSERT_TRUE(run("int a[]; a.add(11); a.add(500); a.add(-3); record(parties::enableUnits(2, 1, a));"
                    "record(parties::enableUnits(9, 1, a));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(bits[test::kSoldier]) << "only these: other units off";
    EXPECT_TRUE(bits[kBuilding]);
    EXPECT_TRUE(bits[kUpgrade]) << "upgrades are not units";

    // Inverted only with a fourth argument of 1; 2 counts as not inverted.
    ASSERT_TRUE(run("int u[]; u.add(10); parties::enableUpgrades(2, 1, u, 1);")) << script.getError();
    // Inverted, the list names what is switched off: upgrade 10 goes off and the upgrades it does
    // not name go on.
    EXPECT_FALSE(bits[kUpgrade]);
    EXPECT_TRUE(bits[0]) << "the other upgrades (class 0 rows) on";
    // The same list with 2 in place of 1 turns both bits round: 10 on, row 0 off.
    ASSERT_TRUE(run("int u[]; u.add(10); parties::enableUpgrades(2, 1, u, 2);")) << script.getError();
    EXPECT_TRUE(bits[kUpgrade]);
    EXPECT_FALSE(bits[0]);

    scriptRecord().clear();
    // setUpgrades switches both items on, then setUpgrade takes 10 back alone. Item 11 is the
    // building row, yet it answers active as well, so the state is kept by item and not by class.
    ASSERT_TRUE(run("int s[]; s.add(10); s.add(11); parties::setUpgrades(2, s, 1);"
                    "record(parties::isUpgradeActive(2, 10)); record(parties::setUpgrade(2, 10, 0));"
                    "record(parties::isUpgradeActive(2, 10)); record(parties::isUpgradeActive(2, 11));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1, 0, 1}));
}

TEST_F(PartyFunctionsTest, SupplyPointsFreeUnitsAndSwitches)
{
    // Spent points are the sum of the two fields, 3 + 2 = 5. Free points are the maximum less the
    // spent ones, and may be negative: with a maximum of 0 they are -5.
    g_parties[4].sSupply = 3;
    g_parties[4].sSupplyBound = 2;
    netmsgLayer().session().host = true;
    ASSERT_TRUE(run("record(parties::getSpentSupplyPoints(5)); record(parties::getSpentSupplyPoints(4));"
                    "record(parties::getFreeSupplyPoints(4)); record(parties::addUnitForFree(4, 5, 0));"
                    "record(parties::addUnitForFree(4, 5, 2)); record(parties::addUnitForFree(4, 9999, 2));"
                    "parties::enableDamageNotify(0); parties::enableWarnings(0);"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 5, -5, 1, 1, 1}));
    // A count of 2 enters type 5 twice. The count of 0 and type 9999 add no entry, although those
    // calls answer 1 too.
    EXPECT_EQ(g_parties[4].unitsForFree, (std::vector<int16_t>{5, 5}));
    const auto scheduled = written(NetStream::Scheduled);
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].first, NETMSG_ADDUNITSFORFREE);
    EXPECT_FALSE(do_party_isDamageNotifyOn());
    EXPECT_FALSE(do_party_isWarningsOn());
    // Both switches are global, so they are turned on again before the test ends.
    ASSERT_TRUE(run("parties::enableDamageNotify(1); parties::enableWarnings(1);")) << script.getError();
    EXPECT_TRUE(do_party_isDamageNotifyOn());
    EXPECT_TRUE(do_party_isWarningsOn());
}

TEST_F(PartyFunctionsTest, AGhostBuildingShowsItsTypeAndAHostAnnouncesIt)
{
    netmsgLayer().session().host = true;
    ASSERT_TRUE(run("record(game::addGhostBuilding(7, 640, 320));")) << script.getError();
    ASSERT_EQ(ints().size(), 1u);
    // Scripts carry an object as a signed integer, so the recorded value is cast back to the
    // unsigned handle before the lookup.
    _OBJECT* ghost = objectFromHandle(uint32_t(ints()[0]));
    ASSERT_NE(ghost, nullptr);
    // The object itself has the common ghost type; the building type it stands for, 7, is kept in
    // special counter 8.
    EXPECT_EQ(ghost->sGroup, kGhost);
    EXPECT_EQ(ghost->sParty, 0);
    EXPECT_EQ(ghost->sSpecialCounters[8], 7);
    // The announcement, then the ghost named as the stream's current object (the receiver's
    // current object after the announcement), so that a following message for another object
    // names that one again.
    const auto scheduled = written(NetStream::Scheduled);
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_TRUE(netmsgIsObjectPrefix(scheduled[1].first));
    NetMsg<NETMSG_ADDGHOSTBUILDING> sent;
    // The opcode in the template argument picks the record to decode into, and the read takes the
    // message from its opcode on.
    ASSERT_TRUE(netmsgRead(scheduled[0].second.data(), int32_t(scheduled[0].second.size()), sent));
    EXPECT_EQ(sent.hostObjNr, ghost->sObjNr);
    EXPECT_EQ(sent.uniqueId, ghost->lUniqueId);
    EXPECT_EQ(sent.ghostGroup, 7);
    EXPECT_EQ(sent.x, 640);
    EXPECT_EQ(sent.y, 320);
}

}  // namespace
}  // namespace zq
