// Tests of the kill and of deconstruction on a host and a client: the kill message and flags, the
// squad's new leader, carried objects, the party supply, the opsid, the survivors' command list,
// carry cycles, and the refunds of pulled-down buildings.
#include "behaviour/combat/objectkill.h"

#include "behaviour/combat/regeneration.h"
#include "behaviour/economy/price.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/tests/killtestworlds.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/records/objext.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

// The number also names the type-table column holding the death list. The sample trooper has no
// such column, which the audible-kill test relies on.
constexpr int32_t kEventDeath = 295;

// Tests act on the host world first and call deliver() to carry its messages to the client.
// hostSent() counts what has been sent since the last delivery.
class ObjectKill : public KillWorlds {
public:
    // A squad of n troopers led by the first, all on the host and the client.
    std::vector<_OBJECT*> squad(int32_t n)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i)
            members.push_back(shared(kKillTrooper, 1, int16_t(300 + 20 * i)));
        // The leader needs a command list before the others join, because the tests below compare
        // the handle that all members share. A no-op command is enough to create one.
        appendCmdToList(members[0], newGroupCmd(GROUPCMD_NOP, 0, 0));
        // Starts at 1 because member 0 is the leader that the others are attached to.
        for (int32_t i = 1; i < n; ++i)
            appendToCmdGroup(members[size_t(i)], members[0], true, false, false);
        // Flushes the messages of the setup, so that a later hostSent() sees what the kill itself
        // produced.
        deliver();
        return members;
    }
    // The queue belongs to a process-wide singleton, so callers take a count beforehand and
    // compare against it instead of expecting an absolute number.
    int32_t queuedVoices() { return _message::getInstance().queuedCount(kVoiceChannel); }
};

TEST_F(ObjectKill, ASilentKillSendsItsFlagPlaysNoVoiceAndRemovesTheObjectOnBothSides)
{
    _OBJECT* unit = shared(kKillTrooper);
    const int32_t voices = queuedVoices();
    // Creating the unit may already have fired events; clearing them leaves the kill's own events
    // for eventsOf().
    firedEvents().clear();
    do_obj_kill(unit, 1);
    ASSERT_EQ(hostSent(NETMSG_KILLOBJECT), 1);
    // The message is the id as two little-endian bytes followed by the silent flag, here 1.
    EXPECT_EQ(hostMessages().front(), (std::vector<uint8_t>{NETMSG_KILLOBJECT, 0, 1}));
    EXPECT_EQ(queuedVoices(), voices);
    EXPECT_TRUE(unit->bDestroyed && unit->bDeleted);
    EXPECT_EQ(unit->bSelectable, 0);
    // Silence suppresses the death event but not the departure from the group, so squad
    // bookkeeping still hears about a silent kill.
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{kEventLeftGroup}) << "no death event";

    // The kill message is still waiting at this point. The copy is fetched first and its flags are
    // read after deliver(), which shows that the message caused the removal.
    _OBJECT* copy = clientOf(unit->sHostObjNr);
    deliver();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->bDestroyed && copy->bDeleted);
}

TEST_F(ObjectKill, AnAudibleKillFiresTheDeathEventPostsTheVoiceAndLetsTheBodyGoWithoutDeathList)
{
    _OBJECT* unit = shared(kKillTrooper);
    const int32_t voices = queuedVoices();
    firedEvents().clear();
    do_obj_kill(unit, 0);
    EXPECT_EQ(queuedVoices(), voices + 1);
    // The order is part of the check: the death event has to come before the object leaves its
    // group.
    EXPECT_EQ(eventsOf(unit), (std::vector<int32_t>{kEventDeath, kEventLeftGroup}));
    EXPECT_TRUE(unit->bDestroyed);
    EXPECT_TRUE(unit->bDeleted) << "no column 295: nothing to play, the body goes";
}

TEST_F(ObjectKill, TheLeaderOfThreeHandsTheLeadToTheSmallestSlotAndSurvivorsKeepTheirList)
{
    std::vector<_OBJECT*> members = squad(3);
    const uint32_t list = members[0]->hCmdList;
    // A zero handle would make the equality checks below pass without proving that a list is
    // shared.
    ASSERT_NE(list, 0u);
    ASSERT_EQ(members[2]->hCmdList, list);
    // The slots are set by hand so that list order and slot order disagree: member 1 stands at (2,
    // 1) and member 2 at (1, 0). Picking the next member in the list would choose 1, picking the
    // smallest slot chooses 2.
    members[0]->sFormationX = members[0]->sFormationY = 0;
    members[1]->sFormationX = 2;
    members[1]->sFormationY = 1;
    members[2]->sFormationX = 1;
    members[2]->sFormationY = 0;
    firedEvents().clear();
    do_obj_kill(members[0], 0);
    EXPECT_EQ(eventsOf(members[2]), std::vector<int32_t>{kEventTookLeaderSlot});
    EXPECT_TRUE(eventsOf(members[1]).empty());
    // The new leader moves from (1, 0) into the vacated (0, 0), while member 1 keeps its (2, 1).
    EXPECT_EQ(members[2]->sFormationX, 0);
    EXPECT_EQ(members[2]->sFormationY, 0);
    EXPECT_EQ(members[1]->sFormationX, 2);
    EXPECT_EQ(members[1]->hCmdList, list);
    EXPECT_EQ(members[2]->hCmdList, list);
    // An unchanged handle could still point to a freed list, so the list is also resolved through
    // the handle.
    EXPECT_NE(cmdListOf(members[1]), nullptr);
    // The dead leader gives up both handles, so nothing done to it later can reach the list or
    // squad of the survivors.
    EXPECT_EQ(members[0]->hCmdList, 0u);
    EXPECT_EQ(members[0]->hSquad, 0u);
    ASSERT_NE(squadListOf(members[1]), nullptr);
    EXPECT_EQ(squadListOf(members[1])->lObjectCnt, 2);
    // The list is shared, so its release must wait as long as a survivor still holds it.
    EXPECT_EQ(hostSent(NETMSG_FREECMDLIST), 0);

    // The last member alone frees the list.
    do_obj_kill(members[1], 1);
    do_obj_kill(members[2], 1);
    EXPECT_EQ(hostSent(NETMSG_FREECMDLIST), 1);
    EXPECT_EQ(members[2]->hCmdList, 0u);
}

TEST_F(ObjectKill, TheOpsIdPassesToTheFirstLiveMember)
{
    std::vector<_OBJECT*> members = squad(3);
    // The whole squad carries the same key, while the table maps that key to one object. The kill
    // therefore has to redirect the entry.
    const int32_t key = members[0]->sOpsId;
    ASSERT_EQ(members[2]->sOpsId, key);
    hostWorld.opsIds.insert(key, members[0]);
    // Member 1 comes first in the squad but is already marked dead, so the key must skip it and
    // land on member 2.
    members[1]->bDestroyed = 1;  // dying, still in the squad's list
    do_obj_kill(members[0], 1);
    EXPECT_EQ(hostWorld.opsIds.find(key), members[2]);
    members[1]->bDestroyed = 0;

    // Without a live member the key goes with the object.
    _OBJECT* alone = shared(kKillTrooper);
    hostWorld.opsIds.insert(alone->sOpsId, alone);
    // Read before the kill, so that the lookup afterwards does not depend on what the kill leaves
    // in the record.
    const int32_t own = alone->sOpsId;
    do_obj_kill(alone, 1);
    EXPECT_EQ(hostWorld.opsIds.find(own), nullptr);
}

TEST_F(ObjectKill, TheSupplyReturnsToTheCounterTheObjectCharged)
{
    struct Case {
        const char* name;
        int32_t opsIdBits;
        uint32_t attribs4;
        int16_t party;
        int16_t supply;
        int16_t bound;
    };
    // A trooper charges 2: the first row brings the supply from 10 to 8, the second takes the same
    // 2 off the bound counter and leaves the supply alone, and the third changes neither.
    const Case cases[] = {
        {"plain supply", 0, 0, 1, 8, 10},
        {"a replacing object's bound supply", kOpsIdBoundSupply, 0, 1, 10, 8},
        {"no supply charge", 0, kAttr4NoSupply, 1, 10, 10},
    };
    for (const Case& c : cases) {
        _OBJECT* unit = shared(kKillTrooper, c.party);
        g_parties[1].sSupply = 10;  // both worlds charged the party on creation
        g_parties[1].sSupplyBound = 10;
        // The bit is or-ed in because sOpsId also holds the object's key, which must survive.
        unit->sOpsId |= c.opsIdBits;
        unit->lObjAttribs4 |= c.attribs4;
        do_obj_kill(unit, 1);
        EXPECT_EQ(g_parties[1].sSupply, c.supply) << c.name;
        EXPECT_EQ(g_parties[1].sSupplyBound, c.bound) << c.name;
    }
    // Party 0 charges nothing.
    _OBJECT* neutral = shared(kKillTrooper, 0);
    g_parties[0].sSupply = 5;
    do_obj_kill(neutral, 1);
    EXPECT_EQ(g_parties[0].sSupply, 5);
}

TEST_F(ObjectKill, PassengersDieWithTheTransporterOnTheHostAndByTheHostsMessagesOnTheClient)
{
    // Both variants run because the silent flag must be handed on to the passengers, not just
    // applied to the transporter.
    for (const int32_t silent : {0, 1}) {
        _OBJECT* transporter = shared(kKillTransporter);
        std::vector<_OBJECT*> passengers = {shared(kKillTrooper), shared(kKillTrooper)};
        load(transporter, passengers);
        EXPECT_EQ(holderCount(passengers[0]), 1);
        deliver();
        _OBJECT* copy = clientOf(transporter->sHostObjNr);
        // The carried column is counted in the client's world, so the load is known to have been
        // mirrored before the kill.
        ASSERT_EQ(onClient([&] { return do_obj_getColCount(copy, 0); }), 2);

        firedEvents().clear();
        do_obj_kill(transporter, silent);
        // One message for the transporter and one for each of the two passengers.
        EXPECT_EQ(hostSent(NETMSG_KILLOBJECT), 3) << silent;
        for (_OBJECT* passenger : passengers) {
            EXPECT_TRUE(passenger->bDestroyed) << silent;
            const std::vector<int32_t> events = eventsOf(passenger);
            // events may hold further entries such as leaving the group, so the death events are
            // counted instead of comparing the whole list.
            EXPECT_EQ(std::count(events.begin(), events.end(), kEventDeath), silent ? 0 : 1);
            EXPECT_EQ(holderCount(passenger), 0) << "a dead holder holds nothing";
        }
        deliver();
        for (_OBJECT* passenger : passengers)
            EXPECT_TRUE(clientOf(passenger->sHostObjNr)->bDestroyed) << silent;
    }

    // A client's own kill of its copy leaves the passengers to the host.
    _OBJECT* transporter = shared(kKillTransporter);
    _OBJECT* passenger = shared(kKillTrooper);
    load(transporter, {passenger});
    deliver();
    // Switches the side on which the next calls run; do_obj_kill then acts as a client and must
    // not decide over the cargo.
    useClient();
    do_obj_kill(clientOf(transporter->sHostObjNr), 0);
    EXPECT_TRUE(clientOf(transporter->sHostObjNr)->bDestroyed);
    EXPECT_FALSE(clientOf(passenger->sHostObjNr)->bDestroyed);
    // The worlds share global state, so the host is made current again before the fixture is torn
    // down.
    useHost();
}

TEST_F(ObjectKill, ACarryCycleKillsEachObjectOnce)
{
    _OBJECT* a = shared(kKillTransporter);
    _OBJECT* b = shared(kKillTransporter);
    load(a, {b});
    load(b, {a});
    // Killing a reaches b, and b carries a again. The descent has to stop at an object already
    // being killed; without that it would not end, or a would be announced twice.
    do_obj_kill(a, 0);
    EXPECT_TRUE(a->bDestroyed);
    EXPECT_TRUE(b->bDestroyed);
    EXPECT_EQ(hostSent(NETMSG_KILLOBJECT), 2);
}

// ---- deconstruction ----------------------------------------------------------------------------

class Deconstruction : public KillWorlds {
public:
    // The store is registered with the resource networks, so that party 1 has a place where a
    // refund can be booked and measured.
    void SetUp() override
    {
        KillWorlds::SetUp();
        store = createMainObject(hostWorld, 1, kKillStore, 3000, 3000);
        resNetworks().addObject(store);
    }
    _PRICE stock() { return resNetworks().getPriceOfParty(1); }

    _OBJECT* store = nullptr;
};

TEST_F(Deconstruction, TheRefundFollowsHowFarTheBuildingWasBuilt)
{
    // Must agree with the depot's price in the test types. With 40 red and 100 blue, the factors
    // give 30 and 75 for 0.75, 20 and 50 for 0.5, and 10 and 25 for 0.25.
    const _PRICE price(0, 40, 100, 0);  // green, red, blue, yellow
    struct Case {
        const char* name;
        bool unfinished;
        int32_t age;  // ms since it was placed
        float factor;
    };
    // The limit of 60 s is inclusive: at 60000 ms the higher factor still applies and one
    // millisecond later it drops. Age has no bearing on the row for a finished building, which
    // gets 0.25 even at age 0.
    const Case cases[] = {
        {"just placed", true, 0, 0.75f},
        {"unfinished, placed exactly 60 s ago", true, 60000, 0.75f},
        {"unfinished, placed long ago", true, 60001, 0.5f},
        {"finished", false, 0, 0.25f},
    };
    for (const Case& c : cases) {
        // The clock goes back for each case, so the depot is placed at 5000 and its age is exactly
        // c.age.
        setGameTime(5000);
        _OBJECT* depot = shared(kKillDepot);
        if (c.unfinished) {
            // Despite its name, this bit makes the build ratio depend on the points received;
            // without it the building counts as complete, as the BuildRatio test shows.
            depot->lObjAttribs3 |= kAttr3Carried;
            depot->lBuildPointsReceived = 2000;
        }
        setGameTime(5000 + c.age);
        const _PRICE before = stock();
        do_obj_deconstruct(depot);
        EXPECT_EQ(_PRICE::difference(stock(), before), _PRICE::scaled(price, c.factor)) << c.name;
        EXPECT_TRUE(depot->bDestroyed) << c.name;
        EXPECT_EQ(hostSent(NETMSG_KILLOBJECT), 1) << c.name;
        // Empties the host's messages, so the next case can again expect a count of exactly one.
        deliver();
    }
}

TEST_F(Deconstruction, DeadRemovedOrTimedBuildingsAreLeftAlone)
{
    // Lambdas without captures convert to plain function pointers, which lets each row carry its
    // own preparation.
    const std::vector<std::pair<const char*, void (*)(_OBJECT&)>> cases = {
        {"dead", [](_OBJECT& o) { o.bDestroyed = 1; }},
        {"removed", [](_OBJECT& o) { o.bDeleted = 1; }},
        {"timed", [](_OBJECT& o) { o.timers[kDeathDelayTimer].start(3000, false); }},
    };
    for (const auto& [name, prepare] : cases) {
        _OBJECT* depot = shared(kKillDepot);
        prepare(*depot);
        const _PRICE before = stock();
        // Stock, energy and message count are checked together, because a refusal must come before
        // the first side effect and not halfway through.
        const int16_t energy = depot->sEnergy;
        do_obj_deconstruct(depot);
        EXPECT_EQ(stock(), before) << name;
        EXPECT_EQ(depot->sEnergy, energy) << name;
        EXPECT_EQ(hostSent(NETMSG_KILLOBJECT), 0) << name;
    }
}

TEST_F(Deconstruction, AClientOnlyAsksTheHost)
{
    _OBJECT* depot = shared(kKillDepot);
    _OBJECT* copy = clientOf(depot->sHostObjNr);
    useClient();
    do_obj_deconstruct(copy);
    // Back to the host before the checks; the request stays in the client's buffer and is not
    // delivered here.
    useHost();
    EXPECT_FALSE(copy->bDestroyed);
    const NetMsgWriteBuffer& b = p.client.buffer(NetStream::Immediate);
    // Stops the test before the raw reads below could run past what was written.
    ASSERT_GE(b.length, kNetMsgHeaderSize + 8);
    const uint8_t* msg = b.bytes.data() + kNetMsgHeaderSize;
    EXPECT_EQ(msg[0] | (msg[1] << 8), NETMSG_DECONSTRUCTBUILDING);
    EXPECT_EQ(int16_t(msg[2] | (msg[3] << 8)), depot->sHostObjNr);
    // The top byte is widened to unsigned before the shift, since shifting it by 24 as an int
    // could run into the sign bit.
    EXPECT_EQ(int32_t(msg[4] | (msg[5] << 8) | (msg[6] << 16) | (uint32_t(msg[7]) << 24)), depot->lUniqueId);
    // Two bytes of id, two of host object number and four of unique id make 8. The exact length
    // shows that the client sent nothing besides the request.
    EXPECT_EQ(b.length, kNetMsgHeaderSize + 8);
}

TEST(BuildRatio, ItIsOneUnlessBuiltByAnotherAndNeverAboveOne)
{
    // Column 4 is the build time in seconds, so 10 stands for 10000 points. Then 2500 points give
    // 0.25, and 20000 would give 2 but are capped at 1.
    test::TypeTable().set(kKillDepot, 4, {10}).load();
    _OBJECT o{};
    o.sGroup = kKillDepot;
    EXPECT_EQ(do_obj_getBuildRatio(&o), 1.0f);
    o.lObjAttribs3 |= kAttr3Carried;
    o.lBuildPointsReceived = 2500;
    EXPECT_EQ(do_obj_getBuildRatio(&o), 0.25f);
    o.lBuildPointsReceived = 20000;
    EXPECT_EQ(do_obj_getBuildRatio(&o), 1.0f);
    o.sGroup = 3;  // no build time: nothing to divide by
    EXPECT_EQ(do_obj_getBuildRatio(&o), 1.0f);
    // The item database is global and this test has no fixture to clean it, so the table is
    // dropped by hand.
    g_itemDb.clear();
}

}  // namespace
