// The level-start handshake and its small level-start steps.
#include "app/level/networkwaits.h"

#include "app/frame/gametick.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>

namespace zq {

// Goes out as the phase of each ready request and is stepped after the send, so counting from 0
// the first request carries 0 and the second 1.
int32_t g_readyRequestCounter = 0;
std::vector<uint8_t> g_typeUsed;

namespace {

void defaultSleep(uint32_t milliseconds)
{
    platform::sleepMs(milliseconds);
}
WaitSleep g_waitSleep = defaultSleep;

// Returns as soon as dispatchOne finds nothing more to deliver, so one call can handle several
// datagrams.
void drainDatagrams()
{
    _message& bus = _message::getInstance();
    while (bus.dispatchOne(_message::kKeyedType)) {
    }
}

// The client's loop: one datagram and the due packages per round, 10 ms sleeps within the budget.
bool waitClient(bool (*done)(), bool stepClock)
{
    // The budget counts the sleeps asked for, not the clock: 500 / 10 gives 50 sleeps and 51
    // rounds, and time spent handling messages comes on top.
    int32_t budget = kClientWaitBudgetMs;
    while (!done()) {
        if (stepClock)
            UpdateGameTicks(0);
        _message::getInstance().dispatchOne(_message::kKeyedType);
        netmsgProcessQueue(true);
        // Asked again before the budget is looked at, so that a message handled in the last round
        // still counts as success.
        if (done())
            return true;
        if (budget <= 0)
            return false;
        g_waitSleep(kClientWaitSleepMs);
        budget -= kClientWaitSleepMs;
    }
    return true;
}

// One round of a clock-synchronisation wait: the game clock, the waiting datagrams and one package
// of the received queue.
void keepNetworkMoving()
{
    UpdateGameTicks(0);
    drainDatagrams();
    netmsgProcessQueue(true);
}

template <typename Done>
bool waitUntil(Done done, int32_t timeoutMs)
{
    // The limit is measured on the clock and checked after a round, so even a timeout of 0 ms
    // moves the network once.
    const int32_t start = GetTimeMs();
    while (!done()) {
        keepNetworkMoving();
        if (done())
            return true;
        if (GetTimeMs() - start > timeoutMs)
            return false;
        g_waitSleep(1);
    }
    return true;
}

}  // namespace

int32_t SessionPlayerCount()
{
    int32_t used = 0;
    for (const _NETPLAYER& player : netmsgLayer().session().players)
        used += player.bSlotUsed ? 1 : 0;
    return used;
}

void sm_resetGameClock()
{
    UpdateGameTicks(0);
    ResetGameTicks(0);
}

bool HostSyncClock(int32_t timeoutMs)
{
    CNetMsgLayer& layer = netmsgLayer();
    // Zeroed before the ping leaves, so that answers counted for an earlier synchronisation cannot
    // end this wait.
    layer.session().pingAnswers = 0;
    netmsgWrite(layer, NetStream::Immediate, NetMsg<NETMSG_PING>{});
    layer.flush(NetStream::Immediate);
    // The host's own slot is in the count and sends no answer: 4 used slots need 3 answers, and a
    // host alone passes at once.
    const int32_t others = SessionPlayerCount() - 1;
    if (!waitUntil([&layer, others] { return layer.session().pingAnswers >= others; }, timeoutMs))
        return false;
    // Reached only when every answer is in; after a timeout neither the message goes out nor the
    // clock is reset. The flush sends it before the host sets its own clock to 0.
    netmsgWrite(layer, NetStream::Immediate, NetMsg<NETMSG_SYNCNOW>{});
    layer.flush(NetStream::Immediate);
    sm_resetGameClock();
    return true;
}

bool ClientWaitClockSync(int32_t timeoutMs)
{
    CNetMsgLayer& layer = netmsgLayer();
    // Cleared first, so only a synchronisation message handled after this point ends the wait.
    layer.session().synchronised = false;
    return waitUntil([&layer] { return layer.session().synchronised; }, timeoutMs);
}

void SetWaitSleep(WaitSleep sleep)
{
    // Null puts the real sleep back, so g_waitSleep can be called without a check.
    g_waitSleep = sleep ? sleep : defaultSleep;
}

void SendRequestReady()
{
    CNetMsgLayer& layer = netmsgLayer();
    // The old answers go before the new request is sent; otherwise AllPlayersReady could be
    // satisfied by those of the previous request.
    for (_NETPLAYER& player : layer.session().players)
        player.bClientReady = 0;
    NetMsg<NETMSG_REQUESTREADY> msg;
    msg.phase = g_readyRequestCounter;
    netmsgWrite(layer, NetStream::Immediate, msg);
    netmsgFlushImm();
    ++g_readyRequestCounter;
}

bool AllPlayersReady()
{
    const NetPlayerTable& players = netmsgLayer().session().players;
    // Unused slots count as ready, so a session without clients returns true.
    for (int32_t slot = 1; slot < kNetPlayerSlots; ++slot) {
        if (players[size_t(slot)].bSlotUsed && !players[size_t(slot)].bClientReady)
            return false;
    }
    return true;
}

bool WaitForPlayersReady(int32_t timeoutMs)
{
    const int32_t start = GetTimeMs();
    while (!AllPlayersReady()) {
        drainDatagrams();
        netmsgProcessQueue(false);
        if (GetTimeMs() - start > timeoutMs)
            return false;
    }
    return true;
}

bool WaitForRequestReady()
{
    // The game clock is stepped during this wait, but not during WaitForLevelStart.
    return waitClient([] { return netmsgLayer().session().levelStartPhase >= kReadyRequestsNeeded; }, true);
}

bool WaitForLevelStart()
{
    return waitClient([] { return netmsgLayer().dispatcher().levelStarted(); }, false);
}

void EnablePartiesFromOps(std::span<const int16_t> definitionParties)
{
    // All player parties go off first, so none stays enabled from the level before. With
    // definition parties 0, 3, 3 and 12, party 3 is switched on, 12 is out of range and skipped,
    // and 0 follows below in any case.
    for (int32_t party = 1; party < kPartyRecordCount; ++party)
        enableParty(party, false);
    for (int16_t party : definitionParties) {
        if (party > 0 && party < kPartyRecordCount)
            enableParty(party, true);
    }
    enableParty(0, true);
}

void AllocTypeUsedTable()
{
    // A negative item count is taken as 0, as the cast to size_t would turn it into a huge size.
    // assign also overwrites the bytes left by an earlier level.
    g_typeUsed.assign(size_t(std::max<int16_t>(g_itemDb.itemCount, 0)), 0);
}

}  // namespace zq
