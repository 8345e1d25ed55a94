// The level-start handshake on a fake clock: the host's wait for ready players, the client's waits
// and their budgets, and the parties that take part.
#include "app/level/networkwaits.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

// Every look at the clock takes a millisecond.
int64_t g_fakeNs = 0;
// Stands in for the real counter once SetUp installs it. A wait that polls without sleeping uses
// up its budget through its own looks at the clock, about a thousand of them for 1000 ms, so no
// real time has to pass.
int64_t steppingCounter()
{
    g_fakeNs += 1000000;
    return g_fakeNs;
}

// Total of the milliseconds asked for through the sleep hook. countSleep leaves g_fakeNs alone, so
// a wait's sleeping and its clock reading are measured apart.
int32_t g_sleptMs = 0;
void countSleep(uint32_t ms)
{
    g_sleptMs += int32_t(ms);
}

class NetworkWaitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        perfCounterInit();
        // Read before the source is swapped: the fake clock then carries on from the real
        // counter's value. After the swap this call would go to steppingCounter itself.
        g_fakeNs = platform::perfCounter();
        platform::setCounterSource(steppingCounter);
        SetWaitSleep(countSleep);
        g_sleptMs = 0;
    }
    void TearDown() override
    {
        platform::setCounterSource(nullptr);
        SetWaitSleep(nullptr);
        // The session, the dispatcher's flag and the party switches outlive the fixture, so
        // whatever a test set must be undone here or the next test starts with it.
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().dispatcher().setLevelStarted(false);
        netmsgResetImm();
        for (int32_t party = 0; party < kPartyRecordCount; ++party)
            enableParty(party, false);
    }
    NetSessionState& session() { return netmsgLayer().session(); }
};

TEST_F(NetworkWaitsTest, TheHostWaitsForEveryUsedSlotButItsOwn)
{
    session().host = true;
    session().players[0].bSlotUsed = 1;  // the host's own slot never answers
    session().players[3].bSlotUsed = 1;
    session().players[5].bSlotUsed = 1;
    session().players[5].bClientReady = 1;
    session().players[3].bReady = 1;  // the lobby's ready flag answers no request

    const int32_t before = GetTimeMs();
    EXPECT_FALSE(WaitForPlayersReady(1000));
    EXPECT_GT(GetTimeMs() - before, 1000);
    EXPECT_EQ(g_sleptMs, 0);  // busy polling

    // Slot 3 was the last one missing: slot 0 is the host's own and slot 5 had answered already.
    session().players[3].bClientReady = 1;
    EXPECT_TRUE(WaitForPlayersReady(1000));

    // A new request clears every answer and counts itself.
    const int32_t counter = g_readyRequestCounter;
    SendRequestReady();
    EXPECT_EQ(g_readyRequestCounter, counter + 1);
    EXPECT_FALSE(AllPlayersReady());
    EXPECT_EQ(session().players[5].bClientReady, 0);
    EXPECT_EQ(session().players[3].bReady, 1);
}

TEST_F(NetworkWaitsTest, AClientWaitsWithinItsBudget)
{
    session().client = true;
    // Phase 1 is too early for WaitForRequestReady, so it sleeps its whole 500 ms and gives up;
    // with phase 2 below it returns at once without any sleep.
    session().levelStartPhase = 1;
    EXPECT_FALSE(WaitForRequestReady());
    EXPECT_EQ(g_sleptMs, 500);

    session().levelStartPhase = 2;
    g_sleptMs = 0;
    EXPECT_TRUE(WaitForRequestReady());
    EXPECT_EQ(g_sleptMs, 0);

    EXPECT_FALSE(WaitForLevelStart());
    // g_sleptMs was still 0 after the successful wait, so these 500 ms belong to WaitForLevelStart
    // alone.
    EXPECT_EQ(g_sleptMs, 500);
    netmsgLayer().dispatcher().setLevelStarted(true);
    EXPECT_TRUE(WaitForLevelStart());
}

TEST_F(NetworkWaitsTest, PartiesTakePartByTheirObjectDefinitionsAndParty0Always)
{
    struct Case {
        std::vector<int16_t> parties;
        std::vector<int32_t> enabled;
    };
    // No definitions still give party 0, a party named twice is enabled once, and the numbers 9
    // and -1, which name no party, are passed over.
    const Case cases[] = {{{}, {0}}, {{2, 2, 5}, {0, 2, 5}}, {{0, 9, -1}, {0}}};
    for (const Case& c : cases) {
        // Party 7 is in none of the lists. Switching it on first shows that EnablePartiesFromOps
        // also turns off parties left over from before.
        enableParty(7, true);
        EnablePartiesFromOps(c.parties);
        std::vector<int32_t> enabled;
        for (int32_t party = 0; party < kPartyRecordCount; ++party) {
            if (g_parties[party].bActive)
                enabled.push_back(party);
        }
        EXPECT_EQ(enabled, c.enabled);
    }
}

}  // namespace
